#!/usr/bin/env bash
# Takes one whole test in the real program under a real X server: types a Cyrillic surname,
# picks a variant, clicks the answers at their layout positions, and checks the results file
# byte for byte. Then starts it with a teacher's test file from another folder, takes that
# test from the keyboard and checks its own results file. Usage: xvfb_smoke.sh PATH_TO_MATHTEST
set -euo pipefail

if [ "${1:-}" != --on-display ]; then
  for tool in Xvfb xdotool setxkbmap iconv; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
  # The test itself, on a free display of our own.
  exec bash "$(dirname "$0")/../../scripts/with-xvfb" bash "$0" --on-display "$@"
fi
program=$2

work=$(mktemp -d)
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

cp "$program" "$work/mathtest"

export QT_QPA_PLATFORM=xcb
# A Russian keyboard, so xdotool types Cyrillic with real keys instead of remapping one key per
# character (a remapped key read late comes out as the next character, or not at all).
setxkbmap -layout ru
export XDG_DATA_HOME="$work/data"  # the spool, should a record not reach the file
# A runtime folder of the run's own, instead of the one Qt would make and leave in /tmp.
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
unset QT_SCALE_FACTOR

(cd "$work" && ./mathtest >"$work/app.log" 2>&1) &
app_pid=$!

wait_window() {
  if ! timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" >/dev/null; then
    echo "FAIL: window '$1' did not appear; these are shown:"
    xdotool search --onlyvisible --name '.' getwindowname %@ 2>/dev/null || true
    cat "$work/app.log"
    exit 1
  fi
  sleep 0.3
}
# Generous pauses: under sanitizers and a busy machine the program is slow to react.
click() {
  xdotool mousemove --sync "$1" "$2" click 1
  sleep 0.4
}
type_text() {
  xdotool type --delay 100 "$1"
  sleep 0.4
}
# Screen point of the centre of a control given in twips, inside a client area at (x0, y0).
centre() {
  echo $(($1 + ($3 + $5 / 2) / 15)) $(($2 + ($4 + $6 / 2) / 15))
}

wait_window "Form1"
f1x=137
f1y=97
click $(centre $f1x $f1y 3120 960 3255 495)
type_text "Петров"
click $(centre $f1x $f1y 3120 1800 3255 495)
type_text "Иван"
click $(centre $f1x $f1y 3120 2880 3255 495)
type_text "7б"
# A pick from the list with the keyboard: "1", then "2".
click $(centre $f1x $f1y 3120 3720 900 315)
xdotool key --delay 100 Down Down
sleep 0.5
click $(centre $f1x $f1y 4920 4320 2055 735)

# Variant 2 answered 1, 2, 3, 4, 1: options and "Далее" of each window, twips.
tx=67
ty=133
options=("480 2640 1335 855" "1320 2760 1815 735" "3840 2640 1095 495" "5400 2640 735 585"
  "0 2520 1935 735")
nexts=("2880 4080" "3360 4200" "3240 3960" "3120 4080" "3840 3960")
for task in 1 2 3 4 5; do
  wait_window "задание №$task вариант №2"
  click $(centre $tx $ty ${options[$((task - 1))]})
  click $(centre $tx $ty ${nexts[$((task - 1))]} 2055 855)
done
wait_window "результаты"

expected=$work/expected
printf 'фамилия  Петров   Имя Иван  klass=7бвариант=  2 \r\nправильных 2 \r\nнеправильных 3 \r\nвсего вопросов 5 \r\nОценка 2 \r\n' |
  iconv -f UTF-8 -t CP1251 >"$expected"
for _ in $(seq 50); do
  [ -s "$work/rezultat/rez.txt" ] && break
  sleep 0.1
done
if ! cmp "$expected" "$work/rezultat/rez.txt"; then
  echo "FAIL: the results file differs"
  od -c "$work/rezultat/rez.txt" | head -20
  exit 1
fi
echo "PASS: a whole test under Xvfb left the expected record"

kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
mkdir -p "$work/Тесты"
printf '// Название: Проверка\n::Один:: Первый вопрос {=да ~нет}\n\n::Два:: Второй вопрос {~три =четыре}\n' \
  >"$work/Тесты/Мой тест.gift"
(cd "$work" && ./mathtest "$work/Тесты/Мой тест.gift" >"$work/app.log" 2>&1) &
app_pid=$!
keys() {
  xdotool key --delay 100 "$@"
  sleep 0.4
}
wait_window "Form1"
click $(centre $f1x $f1y 3120 960 3255 495)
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
own="$work/rezultat/Мой тест.txt"
for _ in $(seq 50); do
  [ -s "$own" ] && break
  sleep 0.1
done
if ! cmp "$expected" "$own"; then
  echo "FAIL: the test file's results file differs"
  ls -la "$work/rezultat"
  cat "$work/app.log"
  exit 1
fi
echo "PASS: a teacher's test file given on the command line left its record in its own file"
