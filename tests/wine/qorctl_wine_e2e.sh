#!/usr/bin/env bash
# qorctl.exe under Wine against the simulated sensor: the simulator's pseudo-terminal
# becomes a COM port of the Wine prefix (a comN link in its dosdevices), and the Windows
# program reads, writes and streams through Wine's serial layer and ours.
#   qorctl_wine_e2e.sh WINE QORCTL_EXE SIMULATOR [NATIVE_QORCTL]
# With NATIVE_QORCTL it also times five reads at 19200 baud with wire time by both
# programs and prints their ratio. WINEPREFIX must name a prefix (wineboot -i made).
set -euo pipefail
wine=$1
exe=$2
sim=$3
native=${4:-}
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine takes the command line and the Unix file names in the locale's encoding: UTF-8,
# so that the Cyrillic names below reach the program and the disk unchanged.
export LC_ALL=C.UTF-8
work=$(mktemp -d)
com=com37
simpid=""
cleanup() {
  # Wine's server holds the pseudo-terminal as its controlling terminal once it has
  # opened the COM port: ended first, it gets no hang-up (on which it dumps its objects).
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  [ -z "$simpid" ] || kill "$simpid" 2>/dev/null || true
  [ -z "$simpid" ] || wait "$simpid" 2>/dev/null || true
  rm -f "$WINEPREFIX/dosdevices/$com"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The simulator at 19200 baud, keeping its memory in a file, asking for a password.
"$sim" --memory "$work/sensor.data" --password 4321 --baud 19200 --wire-time --seed 1 \
  >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
for _ in $(seq 100); do
  grep -q '^ready ' "$work/sim.out" && break
  sleep 0.1
done
device=$(awk '/^ready /{print $2; exit}' "$work/sim.out")
[ -n "$device" ] || { cat "$work/sim.err" >&2; fail "the simulator did not start"; }
ln -sfn "$device" "$WINEPREFIX/dosdevices/$com"

# The settings of the Windows program: a folder of its own under the work folder.
export QOR_CONFIG_DIR="$work/cfg"
w() { "$wine" "$exe" "$@"; }
q() { w "$@" --port COM37 --baud 19200; }

# The files go to a folder with Cyrillic letters under Cyrillic names, as a Russian
# user names them: each must appear under its own name.
cyr="$work/Папка Ω"
mkdir "$cyr"
read="$cyr/Резерв.data"
backups="$cyr/Резервные копии"

q status --trace "$cyr/журнал.txt" >"$work/status.txt" || fail "status exited with $?"
grep -q . "$work/status.txt" || fail "status printed nothing"
head -n 1 "$cyr/журнал.txt" | grep -q '^# qorctl ' || fail "no trace file under its Cyrillic name"

q read -o "$read" || fail "read exited with $?"
cmp "$read" "$work/sensor.data" || fail "read differs from the simulator's memory"

# A changed parameter written with the password, then read back.
w set "$read" Int_MB_Address=1 Int_OP_Address=77 -o "$work/changed.data" ||
  fail "set exited with $?"
status=0
q write "$work/changed.data" --password 1111 >"$work/wrong.txt" 2>&1 || status=$?
[ "$status" = 5 ] || fail "write with a wrong password exited with $status, expected 5"
cmp "$read" "$work/sensor.data" || fail "a refused write changed the memory"
# With a backup of the sensor's memory before the write into a Cyrillic folder, the
# password from a file (Windows has no POSIX permission bits: no warning about them).
printf '4321\r\n' >"$cyr/пароль.txt"
q write "$work/changed.data" --password-file "$cyr/пароль.txt" --backup "$backups" \
  2>"$work/write.txt" || {
  status=$?
  cat "$work/write.txt" >&2
  fail "write exited with $status"
}
! grep -q "password file" "$work/write.txt" ||
  fail "a warning about the password file's permission bits: $(cat "$work/write.txt")"
backup=("$backups"/*.data)
[ "${#backup[@]}" = 1 ] && [ -f "${backup[0]}" ] || fail "no backup in $backups"
cmp "${backup[0]}" "$read" || fail "the backup differs from the memory before the write"
grep -q "Резервные копии" "$work/write.txt" || fail "the backup's folder is misnamed in the output"
q read -o "$work/back.data" || fail "read after write exited with $?"
[ "$(w get "$work/back.data" Int_OP_Address | tr -d '\r')" = 77 ] ||
  fail "the written value did not come back"
cmp "$work/back.data" "$work/sensor.data" || fail "the simulator's memory differs from the read"

# Twenty oscilloscope frames as CSV rows.
q osc --frames 20 >"$work/osc.csv" || fail "osc exited with $?"
rows=$(grep -c . "$work/osc.csv")
[ "$rows" -ge 20 ] || fail "osc printed $rows lines, expected 20 frames"

echo "qorctl.exe under Wine: status, read, write with password and backup (Cyrillic file" \
  "names), osc --frames 20: passed"

if [ -n "$native" ]; then
  # The same reads by the native program through the same pseudo-terminal.
  mkdir -p "$work/cfg/ports"
  ln -sfn "$device" "$work/cfg/ports/COM37"
  time_reads() {
    local start end
    start=$(date +%s%N)
    for _ in 1 2 3 4 5; do "$@" read -o "$work/bench.data" >/dev/null; done
    end=$(date +%s%N)
    echo $(((end - start) / 5000000))
  }
  wine_ms=$(time_reads q)
  native_ms=$(time_reads "$native" --port COM37 --baud 19200)
  echo "read at 19200 baud with wire time, mean of 5: qorctl.exe under Wine ${wine_ms} ms," \
    "native qorctl ${native_ms} ms, ratio $(awk -v a="$wine_ms" -v b="$native_ms" \
      'BEGIN{printf "%.2f", a/b}')"
fi
