/*
 * Unpacks a whole zip held in memory into a map from member name to content, using zlib for the
 * compressed members. Unzip finds the end record, follows the central directory from there, and
 * reads its numbers through Le.
 */
#pragma once

// Reads the members of a zip file, as a spreadsheet program would open an .xlsx.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>

namespace journal::testing {

// Reads a little-endian number of up to four bytes, highest byte first: 34 12 gives 0x1234. The
// caller must keep the range inside the string.
inline std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

// Each member's name and content, through the central directory; empty when it is no zip.
inline std::map<std::string, std::string> Unzip(const std::string& zip) {
  std::map<std::string, std::string> members;
  // The end record closes the file, so the search runs from the back.
  const std::size_t end = zip.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos || end + 22 > zip.size()) {
    return members;
  }
  std::size_t at = Le(zip, end + 16, 4);
  for (std::uint32_t n = Le(zip, end + 10, 2); n > 0; --n) {
    if (at + 46 > zip.size() || zip.compare(at, 4, "PK\x01\x02") != 0) {
      return {};
    }
    const std::uint32_t method = Le(zip, at + 10, 2);
    const std::uint32_t packed = Le(zip, at + 20, 4);
    const std::uint32_t size = Le(zip, at + 24, 4);
    const std::uint32_t nameSize = Le(zip, at + 28, 2);
    const std::uint32_t extra = Le(zip, at + 30, 2) + Le(zip, at + 32, 2);
    const std::uint32_t local = Le(zip, at + 42, 4);
    const std::string name = zip.substr(at + 46, nameSize);
    at += 46 + nameSize + extra;
    // The local header has its own name and extra lengths, which can differ from the directory's.
    const std::size_t data = local + 30 + Le(zip, local + 26, 2) + Le(zip, local + 28, 2);
    std::string content(size, '\0');
    if (method == 0) {
      content = zip.substr(data, size);
    } else {
      z_stream z{};
      // Negative window bits mean raw deflate data without a zlib header, as zip stores it.
      inflateInit2(&z, -MAX_WBITS);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.data() + data));
      z.avail_in = packed;
      z.next_out = reinterpret_cast<Bytef*>(content.data());
      z.avail_out = size;
      const int done = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (done != Z_STREAM_END) {
        return {};
      }
    }
    members[name] = content;
  }
  return members;
}

}  // namespace journal::testing
