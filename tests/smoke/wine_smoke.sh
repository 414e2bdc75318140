#!/usr/bin/env bash
# Asks the real Windows program its version under Wine, then takes one whole test in it under
# Xvfb, from a folder with a Cyrillic name: types the pupil in Cyrillic, picks variant 2,
# answers 1, 2, 3, 4, 1 from the keyboard, and checks rezultat\rez.txt byte for byte. Then
# starts it with a teacher's test file from another folder, as dropping the file on it does,
# takes that test and checks its own results file.
# Usage: wine_smoke.sh PATH_TO_MATHTEST_EXE
set -euo pipefail

root=$(realpath "$(dirname "$0")/../..")
if [ "${1:-}" != --on-display ]; then
  for tool in Xvfb xdotool setxkbmap wine iconv; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  # The test itself, on a display of its own that keeps its Russian keyboard when clients come
  # and go (Wine reads it once).
  exec bash "$root/scripts/with-xvfb" bash "$0" --on-display "$@"
fi
program=$(realpath "$2")
. "$root/scripts/wine-env"

base=${MATHTEST_WINEPREFIX:-$root/build-windows/wineprefix}
# Beside the prefix, so that its files can be shared by hard links.
work=$(mktemp -d -p "$(dirname "$base")" smoke.XXXXXX)
cleanup() {
  # The prefix's Wine server, the program and Wine's services, and the server's folder.
  bash "$root/scripts/wine-stop" "$work/prefix"
  rm -rf "$work"
}
trap cleanup EXIT

# A Wine prefix of its own, for a Wine server of its own: the shared server's desktop was
# started without a display, and every program of a server shows its windows on the desktop's
# display. Its system files are the build's prefix's, by hard links.
if [ -f "$base/system.reg" ]; then
  bash "$root/scripts/wine-prefix-link" "$base" "$work/prefix"
fi
wine_use "$work/prefix"

folder="$work/Тест 7б"
mkdir -p "$folder"
cp "$program" "$folder/mathtest.exe"

setxkbmap -layout ru

# The version is told on the output it is given, with no window.
version=$(wine "$folder/mathtest.exe" --version </dev/null 2>&1 | tr -d '\r')
if ! [[ $version =~ ^mathtest\ [0-9.]+$ ]]; then
  echo "FAIL: mathtest.exe --version printed: $version"
  exit 1
fi

(cd "$folder" && wine mathtest.exe >"$work/app.log" 2>&1) &
disown

# Searched again and again rather than with --sync: a search that meets a window Wine has just
# destroyed ends with an X error (BadWindow), which is no answer.
wait_window() {
  local deadline=$((SECONDS + 90))
  until xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: window '$1' did not appear; these are shown:"
      xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null || true
      cat "$work/app.log"
      exit 1
    fi
    sleep 0.2
  done
  sleep 0.5
}
keys() {
  xdotool key --delay 120 "$@"
  sleep 0.4
}
type_text() {
  xdotool type --delay 120 "$1"
  sleep 0.4
}

wait_window "Form1"
type_text "Петров"
keys Tab
type_text "Иван"
keys Tab
type_text "7б"
keys Tab Down Down Return
# Variant 2: option n is n - 1 Tabs from option 1, Space picks it, Enter presses "Далее".
answers=(1 2 3 4 1)
for task in 1 2 3 4 5; do
  wait_window "задание №$task вариант №2"
  for _ in $(seq 2 "${answers[$((task - 1))]}"); do
    keys Tab
  done
  keys space
  keys Return
done
wait_window "результаты"

expected="$work/expected"
printf 'фамилия  Петров   Имя Иван  klass=7бвариант=  2 \r\nправильных 2 \r\nнеправильных 3 \r\nвсего вопросов 5 \r\nОценка 2 \r\n' |
  iconv -f UTF-8 -t CP1251 >"$expected"
for _ in $(seq 100); do
  [ -s "$folder/rezultat/rez.txt" ] && break
  sleep 0.1
done
if ! cmp "$expected" "$folder/rezultat/rez.txt"; then
  echo "FAIL: the results file differs"
  od -c "$folder/rezultat/rez.txt" | head -20
  cat "$work/app.log"
  exit 1
fi
echo "PASS: a whole test under Wine left the expected record"

# The program ends with its results window; then a test file given by its Windows path.
keys alt+F4
for _ in $(seq 100); do
  xdotool search --onlyvisible --name "^результаты\$" >/dev/null 2>&1 || break
  sleep 0.1
done
mkdir -p "$work/Тесты"
printf '// Название: Проверка\n::Один:: Первый вопрос {=да ~нет}\n\n::Два:: Второй вопрос {~три =четыре}\n' \
  >"$work/Тесты/Мой тест.gift"
test_path=$(winepath -w "$work/Тесты/Мой тест.gift" 2>/dev/null)
(cd "$folder" && wine mathtest.exe "$test_path" >"$work/app.log" 2>&1) &
disown
wait_window "Form1"
type_text "Петров"
keys Tab
type_text "Иван"
keys Tab
type_text "7б"
keys Tab Down Return
wait_window "задание №1 вариант №1"
keys space Return
wait_window "задание №2 вариант №1"
keys Tab space Return
wait_window "результаты"
printf 'фамилия  Петров   Имя Иван  klass=7бвариант=  1 \r\nправильных 2 \r\nнеправильных 0 \r\nвсего вопросов 2 \r\nОценка 5 \r\n' |
  iconv -f UTF-8 -t CP1251 >"$expected"
own="$folder/rezultat/Мой тест.txt"
for _ in $(seq 100); do
  [ -s "$own" ] && break
  sleep 0.1
done
if ! cmp "$expected" "$own"; then
  echo "FAIL: the test file's results file differs"
  ls -la "$folder/rezultat"
  cat "$work/app.log"
  exit 1
fi
echo "PASS: a teacher's test file given on the command line left its record in its own file"
