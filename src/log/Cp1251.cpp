/*
 * Converts text between UTF-8 and the one-byte Windows-1251 code page. Both directions compute the
 * letters А to я by offset and share kHighTable for bytes 0x80 to 0xBF. Neither reports an error:
 * encoding puts '?' for what it cannot represent, decoding puts U+FFFD for the byte without a
 * character.
 */
#include "Cp1251.h"

#include <array>
#include <cstdint>

namespace resultlog {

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
  // Control characters, tabs and line ends among them, become spaces, so encoded text cannot break
  // a line-based record.
  if (cp < 0x20 || cp == 0x7F) {
    return ' ';
  }
  if (cp < 0x80) {
    return static_cast<char>(cp);
  }
  // U+0410 to U+044F lie in the same order as bytes 0xC0 to 0xFF: U+0416 gives 0xC0 + 6 = 0xC6.
  if (cp >= 0x0410 && cp <= 0x044F) {
    return static_cast<char>(0xC0 + (cp - 0x0410));
  }
  for (std::size_t i = 0; i < kHighTable.size(); ++i) {
    // The test for 0 skips the unassigned slot. Ё, U+0401, is found at index 40 and gives 0x80 +
    // 40 = 0xA8.
    if (kHighTable[i] != 0 && kHighTable[i] == cp) {
      return static_cast<char>(0x80 + i);
    }
  }
  return '?';
}

// Length of the UTF-8 sequence that starts with lead, or 0 when lead cannot start one.
int SequenceLength(unsigned char lead) {
  if (lead < 0x80) {
    return 1;
  }
  // 0xC0 and 0xC1 are left out because they could only start overlong forms; above, leads past
  // 0xF4 would exceed U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    return 2;
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    return 4;
  }
  return 0;
}

}  // namespace

std::string EncodeCp1251(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    const int length = SequenceLength(lead);
    if (length == 0 || i + static_cast<std::size_t>(length) > utf8.size()) {
      out.push_back('?');
      ++i;
      continue;
    }
    // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For D0 96
    // that is 0x10, then (0x10 << 6) | 0x16 = 0x416.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    bool valid = true;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      cp = (cp << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed.
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (!valid || overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back('?');
      // Steps over the lead alone, so a good character right after it is still read.
      ++i;
      continue;
    }
    out.push_back(EncodeCodePoint(cp));
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// Expects a code point up to U+10FFFF that is no surrogate; it does not check. U+0416 takes the
// two-byte branch and gives D0 96.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | ((cp >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string DecodeCp1251(std::string_view bytes) {
  std::string out;
  // Two bytes suit Cyrillic letters; signs such as U+2116 need three, and the string then grows by
  // itself.
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else if (byte >= 0xC0) {
      AppendUtf8(out, 0x0410 + (byte - 0xC0));
    } else {
      const char16_t cp = kHighTable[byte - 0x80];
      AppendUtf8(out, cp == 0 ? U'\uFFFD' : cp);
    }
  }
  return out;
}

}  // namespace resultlog
