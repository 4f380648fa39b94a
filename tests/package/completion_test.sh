#!/usr/bin/env bash
# The bash completion of qorctl, sourced as bash-completion does, against the program:
# commands, a command's options, the parameter names of a data file.
#   completion_test.sh COMPLETION_FILE QORCTL
set -uo pipefail
completion=$1
qorctl=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The completion calls the program by the name on the command line.
mkdir "$tmp/bin"
ln -s "$(realpath "$qorctl")" "$tmp/bin/qorctl"
export PATH="$tmp/bin:$PATH"
# shellcheck source=/dev/null
source "$completion"
"$tmp/bin/qorctl" new -o "$tmp/site.data" >/dev/null 2>&1 || {
  echo "FAIL: qorctl new"
  exit 1
}

failures=0
# expect "WORDS..." "EXPECTED COMPLETIONS": completes the last word of WORDS.
expect() {
  local -a words
  read -r -a words <<<"$1"
  [[ $1 == *" " ]] && words+=("")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMP_LINE=$1
  COMPREPLY=()
  _qorctl qorctl "${words[COMP_CWORD]}" "${words[COMP_CWORD - 1]}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  if [ "${got% }" != "$2" ]; then
    echo "FAIL: '$1' completes to '${got% }', expected '$2'"
    failures=$((failures + 1))
  fi
}

# The function is the one bound to qorctl.
complete -p qorctl | grep -q -- '-F _qorctl' || {
  echo "FAIL: no completion bound to qorctl"
  exit 1
}
expect "qorctl w" "write write-as"
expect "qorctl con" "convert"
expect "qorctl --ver" "--version"
expect "qorctl write --d" "--dry-run"
expect "qorctl write --pa" "--pace --password --password-file"
expect "qorctl status --p" "--pace --port"
expect "qorctl new --layout " "2.04 2.10"
expect "qorctl get $tmp/site.data Calc_Dist_M" "Calc_Dist_Max Calc_Dist_Min Calc_Dist_Mode"
expect "qorctl set $tmp/site.data Int_MB_Add" "Int_MB_Address="
expect "qorctl set -o $tmp/out.data $tmp/site.data Int_MB_Add" "Int_MB_Address="
expect "qorctl set $tmp/site.data Int_MB_Address=1" ""
expect "qorctl get $tmp/missing.data Calc_" ""
expect "qorctl read -o $tmp/si" "$tmp/site.data"
expect "qorctl site " "backup diff scan set"
expect "qorctl site d" "diff"
expect "qorctl site diff --on" "--only"

# The word list of `compgen` for the first word is the commands of qorctl's help.
cmds=$(_qorctl_commands qorctl | tr '\n' ' ')
for c in info dump get set new convert diff ports scan status read write osc write-as site; do
  [[ " $cmds" == *" $c "* ]] || {
    echo "FAIL: command $c is not completed ($cmds)"
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] && echo "ok: qorctl completion"
exit $((failures > 0))
