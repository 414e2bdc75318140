#!/usr/bin/env bash
# The review tools run outside a desktop session (no runtime folder named, as over ssh or in
# CI): each writes what it is asked for and leaves nothing in the temporary folder, where Qt
# would otherwise make a runtime folder of its own and keep it.
# Usage: tools_smoke.sh FORMULA_SHEET SCREENS MAKE_ICON JOURNAL_SCREENS RESULTS_FILE
set -euo pipefail

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED_FILE PROGRAM ARGS...: runs the tool with a temporary folder of its own.
check() {
  local name=$1 expected=$2
  shift 2
  rm -rf "$work/tmp" "$work/out"
  mkdir -p "$work/tmp" "$work/out"
  local code=0
  env -u XDG_RUNTIME_DIR -u DISPLAY -u WAYLAND_DISPLAY TMPDIR="$work/tmp" \
    QT_QPA_PLATFORM=offscreen timeout 120 "$@" >"$work/log" 2>&1 || code=$?
  if [ "$code" -ne 0 ]; then
    echo "FAIL: $name ended with code $code: $(cat "$work/log")"
    failures=$((failures + 1))
  elif [ ! -s "$work/out/$expected" ]; then
    echo "FAIL: $name wrote no $expected"
    failures=$((failures + 1))
  fi
  if [ -n "$(ls -A "$work/tmp")" ]; then
    echo "FAIL: $name left in the temporary folder: $(ls -A "$work/tmp")"
    failures=$((failures + 1))
  fi
}

check formula-sheet sheet.png "$1" "$work/out/sheet.png" 1
check screens Form1.png "$2" "$work/out"
check make-icon icon-256.png "$3" "$work/out"
check journal-screens journal-tasks.png "$4" "$work/out" "$5"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the tools leave nothing in the temporary folder"
