/*
 * Converts text between UTF-8 and Windows-1251 one character at a time. Both directions share one
 * table for bytes 0x80..0xBF, while ASCII and the bytes from 0xC0 up are handled by arithmetic.
 * Encoding searches the table by value; decoding indexes it by byte.
 */
#include "Cp1251.h"

#include <array>

#include "Utf8.h"

namespace text {

namespace {

// Unicode code points of bytes 0x80..0xBF; 0 where the code page has no character.
constexpr std::array<char16_t, 64> kHighTable = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char EncodeCodePoint(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) {
    return ' ';
  }
  if (cp < 0x80) {
    return static_cast<char>(cp);
  }
  // These 64 letters keep their order in bytes 0xC0..0xFF: U+0430 becomes 0xC0 + 0x20 = 0xE0.
  if (cp >= 0x0410 && cp <= 0x044F) {
    return static_cast<char>(0xC0 + (cp - 0x0410));
  }
  for (std::size_t i = 0; i < kHighTable.size(); ++i) {
    // The index gives the byte: U+2116 is entry 57, so it becomes 0x80 + 57 = 0xB9.
    if (kHighTable[i] != 0 && kHighTable[i] == cp) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}

}  // namespace

std::string EncodeCp1251(std::string_view utf8) {
  // A malformed byte decodes as U+FFFD, which the code page lacks: '?'.
  std::string out;
  out.reserve(utf8.size());
  for (const char32_t cp : DecodeUtf8(utf8)) {
    out.push_back(EncodeCodePoint(cp));
  }
  return out;
}

char32_t Cp1251CodePoint(unsigned char byte) {
  if (byte < 0x80) {
    return byte;
  }
  if (byte >= 0xC0) {
    return 0x0410 + (byte - 0xC0);
  }
  const char16_t cp = kHighTable[byte - 0x80];
  return cp == 0 ? U'\uFFFD' : cp;
}

std::string DecodeCp1251(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the ASCII test below
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      AppendUtf8(out, Cp1251CodePoint(byte));
    }
  }
  return out;
}

}  // namespace text
