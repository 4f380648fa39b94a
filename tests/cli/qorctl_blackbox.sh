#!/usr/bin/env bash
# The built qorctl as a user runs it: a 2.04 file made, converted, edited, checked
# and compared, and errors that must leave nothing behind.
#   qorctl_blackbox.sh QORCTL GOLDEN_DIR
set -euo pipefail
qorctl=$1
golden=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# expect STATUS COMMAND...: runs the command and checks its exit status.
expect() {
  local want=$1
  shift
  local got=0
  "$@" >out.txt 2>err.txt || got=$?
  [ "$got" = "$want" ] || { cat err.txt >&2; fail "$* exited with $got, expected $want"; }
}

expect 0 "$qorctl" new --layout 2.04 -o old.data
expect 0 "$qorctl" info old.data
grep -qx 'Layout version: 02.04 (supported, older; qorctl convert makes it 02.10)' out.txt ||
  fail "info of a 2.04 file"
expect 0 "$qorctl" convert old.data -o converted.data
expect 0 "$qorctl" new -o fresh.data
expect 0 "$qorctl" diff converted.data fresh.data
[ ! -s out.txt ] || fail "a converted default file differs from a new one"

expect 0 "$qorctl" set -o edited.data converted.data Int_MB_Address=182 Int_OP_Address=234
expect 0 "$qorctl" info edited.data
diff -u "$golden/info_edited.txt" out.txt || fail "info differs from the golden output"
expect 0 "$qorctl" dump edited.data
diff -u "$golden/dump_edited.txt" out.txt || fail "dump differs from the golden output"
expect 0 "$qorctl" get edited.data Int_MB_Address Int_OP_Address
[ "$(cat out.txt)" = $'182\n234' ] || fail "get"
expect 1 "$qorctl" diff old.data edited.data
[ "$(cat out.txt)" = $'Int_MB_Address\t1\t182\nInt_OP_Address\t1\t234' ] || fail "diff"

# Errors: a message, status 2, and no output file.
expect 2 "$qorctl" set edited.data Int_MB_Address=x -o error.data
grep -qx 'qorctl: Int_MB_Address: x is not a number' err.txt || fail "message for a bad value"
# A value outside the limits (the address 247, one above the limit) or not a number is
# refused; --clamp stores the limit and says so.
expect 2 "$qorctl" set edited.data Int_MB_Address=247 -o error.data
grep -q '^qorctl: Int_MB_Address: 247 is outside the limits 1 .. 246' err.txt || fail "247 refused"
expect 2 "$qorctl" set edited.data Calc_Dist_Max=nan -o error.data
expect 0 "$qorctl" set edited.data Int_MB_Address=0xF7 --clamp -o clamped.data
grep -qx 'qorctl: Int_MB_Address: 0xF7 clamped to 246 (limits 1 .. 246)' err.txt || fail "clamp note"
expect 0 "$qorctl" get --names clamped.data Int_MB_Address
[ "$(cat out.txt)" = 'Int_MB_Address=246' ] || fail "get --names"
expect 0 "$qorctl" --version
grep -qx 'qorctl [0-9][0-9]\.[0-9][0-9]' out.txt || fail "--version"
expect 2 "$qorctl" convert edited.data -o error.data
expect 2 "$qorctl" info missing.data
expect 2 "$qorctl" bogus
[ ! -e error.data ] || fail "an output file was written on error"
[ "$(ls -A | grep -vc -e '\.txt$' -e '\.data$')" = 0 ] || fail "temporary files were left behind"
echo "qorctl black-box checks passed"
