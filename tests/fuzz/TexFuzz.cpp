// Feeds arbitrary bytes to the TeX notation's parser: it either gives a formula (a non-empty
// tree whose notation is the input) or refuses with an error that names a position inside the
// input, and its linear form can always be made. A formula it gives is written in TeX again
// and read back into the same tree (unless the braces the writer adds take it past the
// nesting the reader allows).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/TexNotation.h"
#include "content/TexWriter.h"
#include "text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const content::TexResult result = content::ParseTex(bytes);
  if (result.ok()) {
    if (result.formula.line.empty() || !result.formula.tex ||
        (text::IsValidUtf8(bytes) && result.formula.notation != bytes)) {
      std::abort();
    }
    (void)content::LinearText(result.formula);
    const content::TexResult again = content::ParseTex(content::WriteTex(result.formula));
    if (again.ok() ? again.formula.line != result.formula.line
                   : again.reason.rfind("вложенность", 0) != 0) {
      std::abort();
    }
    return 0;
  }
  if (!result.formula.line.empty()) {
    std::abort();
  }
  const std::string marker = " в позиции ";
  const std::size_t at = result.error.rfind(marker);
  if (at == std::string::npos) {
    if (result.error != "пустая формула") {
      std::abort();
    }
    return 0;
  }
  const long position = std::strtol(result.error.c_str() + at + marker.size(), nullptr, 10);
  const std::size_t characters = text::DecodeUtf8(bytes).size();
  if (position < 1 || static_cast<std::size_t>(position) > characters + 1) {
    std::abort();
  }
  return 0;
}
