#!/usr/bin/env bash
# The journal typed as "mathtest-journal" in a Windows console (under Wine): cmd picks the
# console launcher, which waits for the journal, shows its messages before the prompt comes
# back, and returns its exit code. Usage: journal_console.sh FOLDER_OF_MATHTEST_JOURNAL
set -euo pipefail
folder=$(realpath "$1")
if ! command -v wine >/dev/null; then
  echo "SKIP: wine is not installed"
  exit 77
fi
. "$(dirname "$0")/../../scripts/wine-env"
wine_use "${WINEPREFIX:-}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'not a record\r\n' >"$work/notes.txt"
cd "$folder"
out=$(wine cmd /c "mathtest-journal --version & echo code=%errorlevel% & mathtest-journal --csv Z:$work\\out.csv Z:$work\\notes.txt & echo code=%errorlevel%" </dev/null 2>&1 | tr -d '\r' || true)
expected="mathtest-journal [0-9.]+
code=0 ?
В файле .*notes.txt нет ни одной записи результата.*
code=1 ?"
if ! [[ $out =~ ^$expected$ ]]; then
  echo "FAIL: the console said:"
  echo "$out"
  exit 1
fi
if [ -e "$work/out.csv" ]; then
  echo "FAIL: an export was written from a file with no record"
  exit 1
fi
echo "PASS: the console waits for the journal and gets its exit code"
