#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// Decodes the UTF-8 sequence that starts at `at` into `cp` and returns its length; returns 0
// when the bytes there are malformed (a stray or cut-short byte, an overlong form, a surrogate,
// a value past U+10FFFF).
std::size_t DecodeOne(std::string_view utf8, std::size_t at, char32_t& cp);

// Appends one character to UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);
std::string EncodeUtf8(char32_t cp);

// Decodes UTF-8; each malformed byte comes back as U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

bool IsValidUtf8(std::string_view bytes);

}  // namespace text
