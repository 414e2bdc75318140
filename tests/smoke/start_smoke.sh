#!/usr/bin/env bash
# How both programs start and end outside a desktop session: without a display they say so in
# one line and exit 2; --help and --version need no display; on a display without a session
# bus or runtime folder they print nothing and leave no bus process behind.
# Usage: start_smoke.sh PATH_TO_MATHTEST PATH_TO_MATHTEST_JOURNAL
# The display checks run as `start_smoke.sh --on-display ...` on an X server of their own.
set -euo pipefail
on_display=false
if [ "${1:-}" = --on-display ]; then
  on_display=true
  shift
fi

work=$(mktemp -d)
# Without a runtime folder named, Qt makes one of its own in the temporary folder: this one,
# removed with the rest.
mkdir "$work/tmp"
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

if "$on_display"; then
  display=$DISPLAY
  buses() { pgrep -c -f '^(dbus-launch --autolaunch|dbus-daemon .*--session|\[dbus-daemon\])' || true; }
  for program in "$1" "$2"; do
    name=$(basename "$program")
    before=$(buses)
    (cd "$work" && exec env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM \
      DISPLAY="$display" TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
      "$program" >"$work/out" 2>"$work/err") &
    pid=$!
    if ! DISPLAY="$display" timeout 60 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null; then
      fail "$name showed no window"
    fi
    sleep 1  # the accessibility and theme look-ups run once the window is shown
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    sleep 0.5
    if [ -s "$work/err" ]; then
      fail "$name printed on start: $(cat "$work/err")"
    fi
    if [ "$(buses)" -gt "$before" ]; then
      fail "$name left a bus process: $(pgrep -a dbus || true)"
    fi
  done
  if ! command -v dbus-launch >/dev/null; then
    echo "note: dbus-launch is not installed, so no bus could have been launched"
  fi
  [ "$failures" -eq 0 ] || exit 1
  exit 0
fi

# runs NAME EXPECTED_CODE ENV... -- PROGRAM ARGS...; leaves $work/out and $work/err
run() {
  local name=$1 expected=$2
  shift 2
  local vars=()
  while [ "$1" != "--" ]; do
    vars+=("$1")
    shift
  done
  shift
  local code=0
  (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u DBUS_SESSION_BUS_ADDRESS \
    -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    "${vars[@]}" \
    timeout 30 "$@" >"$work/out" 2>"$work/err") || code=$?
  if [ "$code" != "$expected" ]; then
    fail "$name: exit $code, expected $expected; stderr: $(cat "$work/err")"
  fi
}
lines() { wc -l <"$1"; }

for program in "$1" "$2"; do
  name=$(basename "$program")
  run "$name without a display" 2 -- "$program"
  if [ "$(lines "$work/err")" != 1 ] || ! grep -q "DISPLAY" "$work/err" ||
    ! grep -q "xvfb-run -a $name" "$work/err"; then
    fail "$name without a display said: $(cat "$work/err")"
  fi
  run "$name on a display that does not answer" 2 DISPLAY=:97 -- "$program"
  if [ "$(lines "$work/err")" != 1 ] || ! grep -q "could not connect to display :97" "$work/err"; then
    fail "$name on a dead display said: $(cat "$work/err")"
  fi
  run "$name --help" 0 -- "$program" --help
  if ! head -n 1 "$work/out" | grep -q "^Использование" || [ -s "$work/err" ]; then
    fail "$name --help printed: $(cat "$work/out" "$work/err")"
  fi
  run "$name --version" 0 -- "$program" --version
  if ! grep -qx "$name [0-9][0-9.]*" "$work/out"; then
    fail "$name --version printed: $(cat "$work/out" "$work/err")"
  fi
done
run "journal with an unknown option" 2 -- "$2" --pfd
if ! grep -q "^Непонятный параметр: --pfd" "$work/err" || [ -e "$work/config" ]; then
  fail "the journal took an unknown option for a file: $(cat "$work/err")"
fi

if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  bash "$(dirname "$0")/../../scripts/with-xvfb" bash "$0" --on-display "$1" "$2" ||
    failures=$((failures + 1))
else
  echo "note: no Xvfb or xdotool, the display checks are left out"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: both programs start and end cleanly outside a desktop session"
