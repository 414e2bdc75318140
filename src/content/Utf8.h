#pragma once

#include <string>
#include <string_view>

namespace content {

std::string EncodeUtf8(char32_t character);
// Decodes well-formed UTF-8; a malformed byte comes back as U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

}  // namespace content
