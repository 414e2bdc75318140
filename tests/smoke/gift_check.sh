#!/usr/bin/env bash
# mathtest --check on a good file, a bad one and a missing one, with no display at all: the
# errors and the summary on standard output, the exit code 0, 1 or 2. mathtest --export-test
# writes the built-in test, which the check accepts and which is the committed example byte for
# byte; it writes over no other file. A mathtest.exe is run under Wine (in WINEPREFIX), its CR LF
# line ends read as LF.
# Usage: gift_check.sh PATH_TO_MATHTEST GOOD_TEST_FILE BUILTIN_TEST_FILE
set -euo pipefail
runner=()
# No display, no runtime folder; the temporary folder is the test's own, except under Wine,
# whose server keeps its socket there.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR
if [[ $1 == *.exe ]]; then
  if ! command -v wine >/dev/null; then
    echo "SKIP: wine is not installed"
    exit 77
  fi
  . "$(dirname "$0")/../../scripts/wine-env"
  wine_use "${WINEPREFIX:-}"
  runner=(wine)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ ${#runner[@]} -eq 0 ]; then
  export TMPDIR=$work
fi
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# check NAME EXPECTED_CODE ARGS...; leaves $work/out and $work/err
check() {
  local name=$1 expected=$2
  shift 2
  local code=0
  (cd "$work" && timeout 60 "${runner[@]}" "$program" "$@" >"$work/out" 2>"$work/err") || code=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
  if [ "$code" != "$expected" ]; then
    fail "$name: exit $code, expected $expected; out: $(cat "$work/out"); err: $(cat "$work/err")"
  fi
}

program=$(realpath "$1")
check "a good file" 0 --check "$(realpath "$2")"
if [ "$(cat "$work/out")" != "2 варианта по 3 задания, ошибок нет" ] || [ -s "$work/err" ]; then
  fail "a good file: $(cat "$work/out" "$work/err")"
fi

# Windows-1251 and CR LF, as an old editor saves: one error of each kind the lines hold.
printf '%s\r\n' '// Название: Проверка' '$CATEGORY: Вариант 1' '' \
  'Вопрос \( \fracc{1}{2} \) {=а ~б}' '' 'Вопрос {~а ~б}' '' \
  '$CATEGORY: Вариант 2' 'Вопрос {=а ~б}' | iconv -f UTF-8 -t CP1251 >"$work/плохой.gift"
check "a bad file" 1 --check "плохой.gift"
expected="плохой.gift:4:11: неизвестная команда \\fracc
плохой.gift:6:8: нет верного варианта ответа: отметьте верный знаком =
плохой.gift:8:1: в варианте 2 — 1 задание, а в других по 2 задания: во всех вариантах должно быть поровну заданий
3 ошибки"
if [ "$(cat "$work/out")" != "$expected" ] || [ -s "$work/err" ]; then
  fail "a bad file printed: $(cat "$work/out" "$work/err")"
fi

check "a missing file" 2 --check нет-такого.gift
if [ "$(cat "$work/err")" != "Не удалось проверить нет-такого.gift: файл не найден." ] ||
  [ -s "$work/out" ]; then
  fail "a missing file: $(cat "$work/out" "$work/err")"
fi
check "no file named" 2 --check
if ! grep -q "^Использование: mathtest --check ФАЙЛ" "$work/err"; then
  fail "no file named: $(cat "$work/err")"
fi
check "--help" 0 --help
if ! grep -q -- "--check ФАЙЛ" "$work/out"; then
  fail "--help says nothing of --check: $(cat "$work/out")"
fi

if ! grep -q -- "--export-test ФАЙЛ" "$work/out"; then
  fail "--help says nothing of --export-test: $(cat "$work/out")"
fi

check "export" 0 --export-test "встроенный тест.gift"
if [ "$(cat "$work/out")" != "Встроенный тест записан в встроенный тест.gift: 4 варианта по 5 заданий." ] ||
  [ -s "$work/err" ]; then
  fail "export: $(cat "$work/out" "$work/err")"
fi
if ! cmp -s "$work/встроенный тест.gift" "$3"; then
  fail "the exported test differs from $3"
fi
check "the exported test checked" 0 --check "встроенный тест.gift"
if [ "$(cat "$work/out")" != "4 варианта по 5 заданий, ошибок нет" ] || [ -s "$work/err" ]; then
  fail "the exported test checked: $(cat "$work/out" "$work/err")"
fi
check "export over itself" 0 --export-test "встроенный тест.gift"
printf 'Мой вопрос {=да ~нет}\r\n' >"$work/мой.gift"
check "export over another file" 2 --export-test мой.gift
if ! grep -q "^Встроенный тест не записан в мой.gift: такой файл уже есть" "$work/err" ||
  [ "$(cat "$work/мой.gift")" != "$(printf 'Мой вопрос {=да ~нет}\r\n')" ]; then
  fail "export over another file: $(cat "$work/out" "$work/err" "$work/мой.gift")"
fi
check "export into no folder" 2 --export-test нет-папки/тест.gift
if ! grep -q "^Встроенный тест не записан в нет-папки.тест.gift: папки, в которую он записывается, нет.$" \
  "$work/err"; then
  fail "export into no folder: $(cat "$work/err")"
fi
check "export with no file named" 2 --export-test
if ! grep -q "^Использование: mathtest --export-test ФАЙЛ" "$work/err"; then
  fail "export with no file named: $(cat "$work/err")"
fi
if [ "$(ls -A "$work" | sort | tr '\n' ' ')" != "err out встроенный тест.gift мой.gift плохой.gift " ]; then
  fail "left in the folder: $(ls -A "$work")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: mathtest --check reads good, bad and missing files, and --export-test writes the built-in test, without a display"
