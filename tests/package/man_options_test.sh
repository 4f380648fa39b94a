#!/usr/bin/env bash
# Every option that a program's help prints appears in its manual page, so that a new
# option fails here until the page explains it.
#   man_options_test.sh PAGE PROGRAM [--commands]
# PAGE is the manual page as installed (roff); PROGRAM is run with --help (without a
# display, so that the utility prints its usage and ends). With --commands the help's
# usage lines "  PROGRAM COMMAND ..." name commands: each command must appear in the
# page too, and each command's own help (PROGRAM COMMAND --help) is read as well.
set -uo pipefail
page=$1 program=$2 commands=${3:-}
name=$(basename "$program")

help() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" --help 2>&1; }

# The page as a reader sees it: rendered as plain text, one paragraph a line and without
# hyphenation, so that no option is broken across lines.
text=$(groff -man -Tascii -rLL=5000n -rHY=0 -P-cbou "$page" 2>/dev/null)
if [ -z "$text" ]; then
  echo "FAIL: $page does not render"
  exit 1
fi
# What groff says about the page (lintian asks the same), and man itself.
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
if command -v man >/dev/null; then
  warnings+=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
fi
if [ -n "$warnings" ]; then
  echo "FAIL: groff warns about $page:"
  echo "$warnings"
  exit 1
fi
# A macro glued to the end of a text line ("...site.md..TP") is printed as text and its
# entry disappears, without a warning from either.
glued=$(grep -nE '[^[:space:]]\.(TP|PP|LP|IP|SH|SS|RS|RE|B|I|BI|BR|IR|RB)$' "$page" | grep -v '^[0-9]*:\.')
if [ -n "$glued" ]; then
  echo "FAIL: a macro stands at the end of a text line in $page, so its entry is lost:"
  echo "$glued"
  exit 1
fi

all_help=$(help)
missing=()
if [ "$commands" = --commands ]; then
  mapfile -t cmds < <(printf '%s\n' "$all_help" | sed -n "s/^ *$name \([a-z][-a-z]*\).*/\1/p" | sort -u)
  if [ ${#cmds[@]} -eq 0 ]; then
    echo "FAIL: $name --help names no command"
    exit 1
  fi
  for c in "${cmds[@]}"; do
    grep -qE "(^|[^-a-z])$c([^-a-z]|$)" <<<"$text" || missing+=("command $c")
    all_help+=$'\n'$(help "$c")
  done
fi

# An option: - or -- and a letter, after the start of a line, a space, a bracket, a bar
# or a comma (so that "write-as" or "1-246" is none).
mapfile -t options < <(printf '%s\n' "$all_help" | grep -oE '(^|[][ (|,])--?[a-zA-Z][-a-zA-Z0-9]*' |
  sed 's/^[][ (|,]//' | sort -u)
if [ ${#options[@]} -eq 0 ]; then
  echo "FAIL: $name --help names no option:"
  printf '%s\n' "$all_help"
  exit 1
fi
for o in "${options[@]}"; do
  grep -qE -- "(^|[^-a-zA-Z0-9])$o([^-a-zA-Z0-9]|$)" <<<"$text" || missing+=("option $o")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "FAIL: the help of $name names what its manual page $(basename "$page") does not:"
  printf '  %s\n' "${missing[@]}"
  exit 1
fi
echo "ok: ${#options[@]} options${cmds:+ and ${#cmds[@]} commands} of $name are in $(basename "$page")"
