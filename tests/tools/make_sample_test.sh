#!/usr/bin/env bash
# make-sample writes the sample the repository ships, byte for byte; asked for help, given an
# option it does not know or the wrong number of names, it writes no file at all.
# Usage: make_sample_test.sh MAKE_SAMPLE DOCS_FOLDER
set -euo pipefail

tool=$1
docs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# run_case CODE STREAM TEXT ARGS...: runs the tool in an empty folder; it must end with CODE,
# say TEXT on STREAM (out or err) and leave the folder empty.
run_case() {
  local code=$1 stream=$2 text=$3
  shift 3
  rm -rf "$work/cwd"
  mkdir "$work/cwd"
  local got=0
  (cd "$work/cwd" && "$tool" "$@" >"$work/out" 2>"$work/err") || got=$?
  local name="make-sample $*"
  [ "$got" -eq "$code" ] || fail "$name ended with code $got, not $code"
  grep -qF -- "$text" "$work/$stream" || fail "$name did not say \"$text\": $(cat "$work/$stream")"
  [ -z "$(ls -A "$work/cwd")" ] || fail "$name wrote $(ls -A "$work/cwd")"
}

run_case 0 out "Использование: make-sample ФАЙЛ" --help
run_case 0 out "-h, --help" -h
run_case 0 out "Использование: make-sample ФАЙЛ" rez.txt --help
run_case 2 err "Непонятный параметр: --output" --output
run_case 2 err "Использование: make-sample ФАЙЛ" --output
run_case 2 err "Непонятный параметр: -x" rez.txt -x
run_case 2 err "Использование: make-sample ФАЙЛ"
run_case 2 err "Использование: make-sample ФАЙЛ" one.txt two.txt

# The sample itself, as the README's journal command opens it.
"$tool" "$work/sample-rez.txt" || fail "make-sample FILE ended with code $?"
cmp -s "$work/sample-rez.txt" "$docs/sample-rez.txt" || fail "the results differ from docs/"
cmp -s "$work/sample-rez.jsonl" "$docs/sample-rez.jsonl" || fail "the attempts differ from docs/"

[ "$failures" -eq 0 ] || exit 1
echo "PASS: make-sample writes the sample and nothing else"
