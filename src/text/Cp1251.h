#pragma once

#include <string>
#include <string_view>

namespace text {

// UTF-8 to Windows-1251. A character the code page cannot hold, and each byte of malformed
// UTF-8, becomes '?'; a control character (below U+0020, and DEL) becomes a space, so a pasted
// line break or tab cannot split a line of the log.
std::string EncodeCp1251(std::string_view utf8);

// Windows-1251 to UTF-8; the one byte with no character (0x98) becomes U+FFFD.
std::string DecodeCp1251(std::string_view bytes);
// The character of one Windows-1251 byte (U+FFFD for 0x98).
char32_t Cp1251CodePoint(unsigned char byte);

}  // namespace text
