#pragma once

#include <cstdint>
#include <string>

#include "platform/File.h"

namespace content {

// What "mathtest --check ФАЙЛ" prints and returns.
struct GiftCheck {
  int code = 0;  // 0 no errors, 1 errors, 2 the file could not be read
  std::string out;  // every error as "ФАЙЛ:строка:столбец: причина", then the summary
  std::string err;  // why the file could not be read
};

// A test of 4 variants of 30 tasks is some tens of kilobytes; a larger file is no test.
inline constexpr std::uint64_t kLargestTestFile = 4 << 20;

// Why a test file could not be read, in Russian: "файл не найден".
std::string WhyUnreadable(const std::string& path, const platform::Error& error);

// Reads the test file at `path` (UTF-8), a GIFT file or a published one (ReadTestBytes), and
// checks it, needing no display.
GiftCheck CheckGiftFile(const std::string& path);

}  // namespace content
