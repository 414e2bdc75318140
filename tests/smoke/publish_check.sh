#!/usr/bin/env bash
# mathtest-journal --publish writes a teacher's test as a published .mtest with no display at
# all: no option in it marked = or ~, and mathtest --check accepts it as the same test; a
# changed byte anywhere (the header, a question, an option, a key, the check) is refused by
# --check with exit 1; a test with errors is not published (exit 1, nothing written), and
# nothing is written over the test itself or a file that is not a published test. The Windows
# programs run under Wine (in WINEPREFIX), their CR LF line ends read as LF.
# Usage: publish_check.sh PATH_TO_MATHTEST PATH_TO_MATHTEST_JOURNAL EXAMPLE_TEST_FILE
set -euo pipefail
runner=()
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

# run NAME EXPECTED_CODE PROGRAM ARGS...; leaves $work/out and $work/err
run() {
  local name=$1 expected=$2 program=$3
  shift 3
  local code=0
  (cd "$work" && timeout 60 "${runner[@]}" "$program" "$@" >"$work/out" 2>"$work/err") || code=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
  if [ "$code" != "$expected" ]; then
    fail "$name: exit $code, expected $expected; out: $(cat "$work/out"); err: $(cat "$work/err")"
  fi
}

mathtest=$(realpath "$1")
journal=$(realpath "$2")
cp "$3" "$work/Корни.gift"

run "--help" 0 "$journal" --help
if ! grep -q -- "--publish ВЫХОД.mtest ФАЙЛ_ТЕСТА.gift" "$work/out"; then
  fail "--help says nothing of --publish: $(cat "$work/out")"
fi

run "publish" 0 "$journal" --publish Корни.mtest Корни.gift
if ! grep -q "^Тест опубликован в Корни.mtest: 2 варианта по 3 задания." "$work/out" ||
  [ -s "$work/err" ]; then
  fail "publish: $(cat "$work/out" "$work/err")"
fi
published=$work/Корни.mtest
if grep -q '^[[:space:]]*[=~]' "$published"; then
  fail "an option is marked = or ~: $(grep '^[[:space:]]*[=~]' "$published")"
fi
# Each right option of the GIFT file is in the published file after the neutral mark alone,
# never after = or ~.
rights=0
while IFS= read -r right; do
  text=${right#=}
  rights=$((rights + 1))
  if grep -qF -- "=$text" "$published" || grep -qF -- "~$text" "$published" ||
    ! grep -qF -- "#$text" "$published"; then
    fail "the right option $text is in the clear, or not there"
  fi
done < <(grep -oE '(^|[{ ])=[^ ~}][^~}]*' "$3" | sed -E 's/^[{ ]//; s/ +$//')
[ "$rights" -eq 6 ] || fail "$rights right options found in $3, not 6"
if ! cmp -s "$work/Корни.gift" "$3"; then
  fail "the test file was changed"
fi
run "the published test checked" 0 "$mathtest" --check Корни.mtest
if [ "$(cat "$work/out")" != "2 варианта по 3 задания, ошибок нет" ] || [ -s "$work/err" ]; then
  fail "the published test checked: $(cat "$work/out" "$work/err")"
fi

# One byte changed at a time, in each part of the file.
for part in 'соль ' '::Корень:: ' '#Да' '// ключ 1.2: ' '// проверка: '; do
  at=$(grep -obaF -- "$part" "$published" | head -1 | cut -d: -f1)
  if [ -z "$at" ]; then
    fail "no \"$part\" in the published file"
    continue
  fi
  at=$((at + ${#part} + 1)) # a byte just after it, past any multibyte character
  cp "$published" "$work/изменён.mtest"
  byte=$(od -An -tx1 -j "$at" -N1 "$published" | tr -d ' ')
  printf "\\x$(printf '%02x' $((0x$byte ^ 1)))" |
    dd of="$work/изменён.mtest" bs=1 seek="$at" conv=notrunc status=none
  if cmp -s "$published" "$work/изменён.mtest"; then
    fail "nothing changed after \"$part\""
  fi
  run "a byte changed after \"$part\"" 1 "$mathtest" --check изменён.mtest
  if [ "$(head -1 "$work/out")" != "изменён.mtest:1:1: файл теста изменён или повреждён: опубликуйте тест заново из его файла .gift" ]; then
    fail "a byte changed after \"$part\": $(cat "$work/out" "$work/err")"
  fi
done

printf '%s\r\n' '// Название: Плохой' 'Вопрос {~а ~б}' >"$work/плохой.gift"
run "a test with errors" 1 "$journal" --publish плохой.mtest плохой.gift
if ! grep -q "^плохой.gift:2:8: нет верного варианта ответа" "$work/err" ||
  ! grep -q "^Тест не опубликован: в файле плохой.gift 1 ошибка." "$work/err"; then
  fail "a test with errors: $(cat "$work/out" "$work/err")"
fi
[ -e "$work/плохой.mtest" ] && fail "a test with errors was published"

run "over the test itself" 1 "$journal" --publish Корни.gift Корни.gift
printf 'Мои заметки\r\n' >"$work/заметки.mtest"
run "over another file" 1 "$journal" --publish заметки.mtest Корни.gift
if ! grep -q "^Тест не опубликован: файл заметки.mtest уже есть" "$work/err" ||
  [ "$(cat "$work/заметки.mtest")" != "$(printf 'Мои заметки\r\n')" ]; then
  fail "over another file: $(cat "$work/err" "$work/заметки.mtest")"
fi
if ! cmp -s "$work/Корни.gift" "$3"; then
  fail "the test file was changed"
fi
run "publish with one file named" 2 "$journal" --publish Корни.mtest
left=$(ls -A "$work" | LC_ALL=C sort | tr '\n' ' ')
if [ "$left" != "err out Корни.gift Корни.mtest заметки.mtest изменён.mtest плохой.gift " ]; then
  fail "left in the folder: $left"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: mathtest-journal --publish writes the test with no key in the clear, mathtest --check reads it and refuses it changed, and nothing is written over a test or another file"
