#pragma once

// Reads the members of a zip file, as a spreadsheet program would open an .xlsx.

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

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

// The cells of a sheet as "A1=s:text" for text and "B2=n:4" for numbers, text resolved
// through the shared strings.
inline std::map<std::string, std::string> Cells(const std::map<std::string, std::string>& book,
                                                const std::string& sheet) {
  std::vector<std::string> strings;
  const std::string& sst = book.at("xl/sharedStrings.xml");
  const std::regex si("<si><t(?: xml:space=\"preserve\")?>([^<]*)</t></si>");
  for (auto it = std::sregex_iterator(sst.begin(), sst.end(), si); it != std::sregex_iterator();
       ++it) {
    strings.push_back((*it)[1]);
  }
  std::map<std::string, std::string> cells;
  const std::string& xml = book.at(sheet);
  const std::regex c("<c r=\"([A-Z]+[0-9]+)\"([^>]*)><v>([^<]*)</v></c>");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), c); it != std::sregex_iterator();
       ++it) {
    const std::string value = (*it)[3];
    cells[(*it)[1]] = (*it)[2].str().find(" t=\"s\"") != std::string::npos
                          ? "s:" + strings.at(std::stoul(value))
                          : "n:" + value;
  }
  return cells;
}

// The number format a cell is shown in, as its style names it ("dd.mm.yyyy"); empty for a cell
// of the default style or a built-in format, "(no cell)" when the sheet has no such cell.
inline std::string NumberFormat(const std::map<std::string, std::string>& book,
                                const std::string& sheet, const std::string& cell) {
  std::smatch found;
  const std::string& xml = book.at(sheet);
  if (!std::regex_search(xml, found, std::regex("<c r=\"" + cell + "\"([^>]*)>"))) {
    return "(no cell)";
  }
  const std::string attributes = found[1];
  std::smatch style;
  if (!std::regex_search(attributes, style, std::regex(" s=\"([0-9]+)\""))) {
    return {};
  }
  // The cell's style is the s-th <xf> of <cellXfs>, whose numFmtId names the format.
  const std::string& styles = book.at("xl/styles.xml");
  const std::size_t xfs = styles.find("<cellXfs");
  std::string rest = styles.substr(xfs, styles.find("</cellXfs>", xfs) - xfs);
  const std::regex xf("<xf [^>]*numFmtId=\"([0-9]+)\"");
  auto it = std::sregex_iterator(rest.begin(), rest.end(), xf);
  for (unsigned long k = std::stoul(style[1]); k > 0 && it != std::sregex_iterator(); --k) {
    ++it;
  }
  if (it == std::sregex_iterator()) {
    return "(no style)";
  }
  const std::string id = (*it)[1];
  std::smatch code;
  if (!std::regex_search(styles, code,
                         std::regex("<numFmt numFmtId=\"" + id + "\" formatCode=\"([^\"]*)\""))) {
    return {};
  }
  std::string text = code[1];
  for (std::size_t at = text.find("&quot;"); at != std::string::npos; at = text.find("&quot;")) {
    text.replace(at, 6, "\"");
  }
  return text;
}

}  // namespace journal::testing
