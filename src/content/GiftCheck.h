#pragma once

#include <string>

namespace content {

// What "mathtest --check ФАЙЛ" prints and returns.
struct GiftCheck {
  int code = 0;  // 0 no errors, 1 errors, 2 the file could not be read
  std::string out;  // every error as "ФАЙЛ:строка:столбец: причина", then the summary
  std::string err;  // why the file could not be read
};

// Reads the test file at `path` (UTF-8) and checks it, needing no display.
GiftCheck CheckGiftFile(const std::string& path);

}  // namespace content
