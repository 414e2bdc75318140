#!/usr/bin/env bash
# The Windows zip's packing (scripts/windows/pack-zip) on a folder of stand-in programs: the
# example tests go into mathtest/примеры/, none beside mathtest.exe (where the program would run
# it instead of the built-in test); the built-in test as exported, the short example with a byte
# order mark and CR LF; Cyrillic names flagged UTF-8; both examples pass mathtest --check; the
# teacher's readme says where they are.
# Usage: windows_zip.sh PATH_TO_MATHTEST
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_RUNTIME_DIR
export TMPDIR=$work
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

dist=$work/dist
mkdir -p "$dist/licenses"
for f in mathtest.exe mathtest-journal.exe mathtest-journal.com ПРОЧТИ.txt licenses/LGPL-3.0-only.txt; do
  echo "stand-in for $f" >"$dist/$f"
done
python3 "$root/scripts/windows/pack-zip" "$dist" "$root/docs/builtin-test.gift" \
  "$root/docs/example-test.gift"

python3 - "$dist/mathtest-windows.zip" "$root/docs/builtin-test.gift" \
  "$root/docs/example-test.gift" "$work" <<'PY' || failures=$((failures + 1))
import sys, zipfile
zip_path, builtin, example, work = sys.argv[1:]
bad = []
with zipfile.ZipFile(zip_path) as z:
    infos = z.infolist()
    names = sorted(i.filename for i in infos)
    expected = sorted([
        "mathtest/mathtest.exe", "mathtest/mathtest-journal.exe", "mathtest/mathtest-journal.com",
        "mathtest/ПРОЧТИ.txt", "mathtest/примеры/встроенный-тест.gift",
        "mathtest/примеры/пример-теста.gift", "mathtest/licenses/LGPL-3.0-only.txt",
        "mathtest/rezultat/"])
    if names != expected:
        bad.append("entries %s, expected %s" % (names, expected))
    for i in infos:
        if not i.filename.isascii() and not i.flag_bits & 0x800:
            bad.append("%s is not flagged UTF-8" % i.filename)
        if i.filename.count("/") == 1 and i.filename.endswith(".gift"):
            bad.append("%s lies beside mathtest.exe" % i.filename)
    packed_builtin = z.read("mathtest/примеры/встроенный-тест.gift")
    packed_example = z.read("mathtest/примеры/пример-теста.gift")
    for name, data in (("встроенный-тест.gift", packed_builtin), ("пример-теста.gift", packed_example)):
        with open(work + "/" + name, "wb") as f:
            f.write(data)
if packed_builtin != open(builtin, "rb").read():
    bad.append("встроенный-тест.gift is not docs/builtin-test.gift")
if not packed_example.startswith(b"\xef\xbb\xbf"):
    bad.append("пример-теста.gift has no byte order mark")
if packed_example.count(b"\n") != packed_example.count(b"\r\n") or b"\r\n" not in packed_example:
    bad.append("пример-теста.gift has line ends other than CR LF")
if packed_example[3:].replace(b"\r\n", b"\n") != open(example, "rb").read():
    bad.append("пример-теста.gift is not docs/example-test.gift")
for b in bad:
    print("FAIL: " + b)
sys.exit(1 if bad else 0)
PY

for name in встроенный-тест.gift пример-теста.gift; do
  code=0
  out=$(cd "$work" && timeout 60 "$program" --check "$name" 2>&1) || code=$?
  if [ "$code" != 0 ]; then
    fail "$name packed: --check exit $code: $out"
  fi
done
if ! grep -q '^  примеры\\ ' "$root/src/test-app/windows/readme-ru.txt" ||
  ! grep -q 'скопируйте его из папки примеры' "$root/src/test-app/windows/readme-ru.txt"; then
  fail "ПРОЧТИ.txt does not say where the examples are and how to run one"
fi

[ "$failures" -eq 0 ] || exit 1
echo "PASS: the Windows zip holds the example tests in mathtest/примеры/, none beside the program"
