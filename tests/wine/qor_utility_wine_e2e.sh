#!/usr/bin/env bash
# The installed qor-utility.exe under Wine on a virtual X display, with Qt's Windows
# platform plugin, against the simulated sensor on a COM port of the Wine prefix (its
# pseudo-terminal linked as com37 in dosdevices), as a user works it: the launcher
# appears, the configuration window reads the sensor (Ctrl+R) and reports, the
# oscilloscope streams (Start, Stop), and closing the launcher ends the program, which
# writes its settings to %APPDATA%\QOR\Utility.reg. Once in English, once in Russian,
# with a screenshot of each window into SHOTS.
#   qor_utility_wine_e2e.sh WINE EXE SIMULATOR SHOTS [NATIVE_UTILITY]
# With NATIVE_UTILITY (the Linux build) the same read runs natively first; its number
# of requests is the one the Windows program must make, and the times of both (start
# to launcher, Ctrl+R to the report) are printed. WINEPREFIX must name a prefix.
set -euo pipefail
wine=$1
exe=$2
sim=$3
shots=$4
native=${5:-}
: "${WINEPREFIX:?WINEPREFIX names the Wine prefix}"
export WINEDEBUG=${WINEDEBUG:--all}
export LC_ALL=C.UTF-8
work=$(mktemp -d)
rm -rf "$shots"
mkdir -p "$shots"
com=com37
pids=()
cleanup() {
  "$(dirname "$wine")/wineserver" -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -f "$WINEPREFIX/dosdevices/$com"
  [ -n "${QOR_E2E_KEEP:-}" ] || rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  [ -z "${DISPLAY:-}" ] || import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
# until SECONDS COMMAND...: COMMAND again (every 0.1 s) until it succeeds; fails after SECONDS.
until_true() {
  local deadline=$(($(date +%s) + $1))
  shift
  until "$@"; do
    [ "$(date +%s)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# The virtual display, on a free number.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_true 20 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=:$(cat "$work/display")

# The program's windows: the visible top-level X windows of its class.
windows() { xdotool search --onlyvisible --class "$class" 2>/dev/null | sort || true; }
# new_window SECONDS ACTION...: does ACTION; win is the window that it opens.
new_window() {
  local seconds=$1
  shift
  windows >"$work/before"
  "$@"
  until_true "$seconds" opened || return 1
  win=$(cat "$work/opened")
}
opened() {
  windows | comm -13 "$work/before" - >"$work/opened"
  [ "$(wc -l <"$work/opened")" -eq 1 ]
}
gone() { ! windows | grep -qx "$1"; }
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
requests() { grep -c '^ *[0-9.]* <- ' "$work/sim.out" || true; }
osc_requests() { grep -c '<- [0-9A-F][0-9A-F] 64 ' "$work/sim.out" || true; }
back_to_normal() { tail -n +"$(($1 + 1))" "$work/sim.out" | grep -q '<- 01 06 00 07 02 00 '; }
at_least() { [ "$("$1")" -ge "$2" ]; }

start_sim() {
  "$sim" --baud 19200 --wire-time --verbose --seed 1 >"$work/sim.out" 2>"$work/sim.err" &
  simpid=$!
  pids+=($simpid)
  until_true 10 grep -q '^ready ' "$work/sim.out" || fail "the simulator did not start"
  device=$(awk '/^ready /{print $2; exit}' "$work/sim.out")
}
stop_sim() {
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
}
start_app() { # TAG
  "${cmd[@]}" >"$work/$1.out" 2>&1 &
  app=$!
  pids+=($app)
}
settings() { # LANG: the settings file's start: the language, COM37, the launcher at 0,0
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\QOR\\Utility]\r\n"GenLang"=dword:%08x\r\n"GenCOMPort"="COM37"\r\n' "$1"
}

# One session: LANG (0 English, 1 Russian), KIND (wine or native). Sets launch_s, read_s
# and read_requests.
session() {
  local lang=$1 kind=$2 tag=$2-$([ "$1" = 0 ] && echo en || echo ru)
  start_sim
  if [ "$kind" = wine ]; then
    class=qor-utility.exe
    appdata=$("$wine" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
    cfg=$("$wine" winepath -u "$appdata" 2>/dev/null | tr -d '\r' || true)
    [ -n "$cfg" ] || cfg="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming"
    cfg=$cfg/QOR
    ln -sfn "$device" "$WINEPREFIX/dosdevices/$com"
    cmd=("$wine" "$exe")
  else
    class=qor-utility
    cfg=$work/native-cfg
    mkdir -p "$cfg/ports"
    ln -sfn "$device" "$cfg/ports/COM37"
    cmd=(env QOR_CONFIG_DIR="$cfg" QT_QPA_PLATFORM=xcb "$native")
  fi
  mkdir -p "$cfg"
  settings "$lang" >"$cfg/Utility.reg"
  local t0
  t0=$(now)
  new_window 60 start_app "$tag" || fail "$tag: no launcher"
  local launcher=$win
  launch_s=$(since "$t0")
  import -window root "$shots/$tag-launcher.png"

  # The configuration window, and a read of the sensor.
  new_window 30 click "$launcher" 85 200 || fail "$tag: no configuration window"
  local conf=$win
  # The keys go to the active window: a click on an empty spot of the tree makes it so.
  click "$conf" 100 400
  local before t1 lines
  before=$(requests)
  lines=$(wc -l <"$work/sim.out")
  t1=$(now)
  # The read's window opens at once; the read has ended when the sensor is put back to
  # normal operation (its mode register, 7, set to 0x0200).
  new_window 30 xdotool key ctrl+r || fail "$tag: the read showed no window"
  local report=$win
  until_true 120 back_to_normal "$lines" || fail "$tag: the read did not end"
  read_s=$(since "$t1")
  read_requests=$(($(requests) - before))
  [ "$read_requests" -ge 10 ] || fail "$tag: the read made $read_requests requests"
  [ -z "${expect_requests:-}" ] || [ "$read_requests" -eq "$expect_requests" ] ||
    fail "$tag: the read made $read_requests requests, the native one $expect_requests"
  # Its report is drawn after the last reply: the screenshot waits a moment for it.
  sleep 1
  import -window root "$shots/$tag-configuration.png"
  # Its button (OK now), at the middle of the bottom.
  eval "$(xdotool getwindowgeometry --shell "$report")"
  click "$report" $((WIDTH / 2)) $((HEIGHT - 28))
  until_true 20 gone "$report" || fail "$tag: the report did not close"

  # The oscilloscope: Start, 20 frames, Stop.
  new_window 30 click "$launcher" 85 70 || fail "$tag: no oscilloscope window"
  local osc=$win
  local frames
  frames=$(osc_requests)
  click "$osc" 68 67
  until_true 60 at_least osc_requests $((frames + 20)) || fail "$tag: the oscilloscope did not stream"
  import -window root "$shots/$tag-oscilloscope.png"
  click "$osc" 68 107

  # Closing the launcher ends the program, which writes its settings.
  if [ "$kind" = wine ]; then
    click "$launcher" 165 5
    xdotool key alt+F4
    local status=0
    until_true 30 eval '! kill -0 $app 2>/dev/null' || fail "$tag: the program did not end"
    wait "$app" || status=$?
    [ "$status" -eq 0 ] || fail "$tag: the program ended with $status"
    grep -q '"GenLeft"' "$cfg/Utility.reg" || fail "$tag: the settings were not written at the end"
  else
    kill "$app"
    wait "$app" 2>/dev/null || true
  fi
  stop_sim
  echo "$tag: launcher after ${launch_s} s, read ${read_s} s ($read_requests requests)"
}

expect_requests=""
if [ -n "$native" ]; then
  session 0 native
  native_launch=$launch_s native_read=$read_s
  expect_requests=$read_requests
fi
session 0 wine
wine_launch=$launch_s wine_read=$read_s
session 1 wine
if [ -n "$native" ]; then
  awk -v wl="$wine_launch" -v nl="$native_launch" -v wr="$wine_read" -v nr="$native_read" 'BEGIN {
    printf "start to launcher: Wine %.2f s, native %.2f s; configuration read: Wine %.2f s, native %.2f s (ratio %.2f)\n", wl, nl, wr, nr, wr / nr }'
fi
echo "qor-utility.exe under Wine: launcher, read, oscilloscope and end in both languages: OK"
