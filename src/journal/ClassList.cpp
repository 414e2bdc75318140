#include "ClassList.h"

#include <set>

#include "Collation.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

}  // namespace

std::vector<std::string> NotYetTaken(const Document& document, std::string_view classList,
                                     const std::string& klass) {
  const std::string wanted = ClassKey(klass);
  std::set<std::string> taken;  // "surname\nfirst name", folded
  for (const Entry& e : document.entries()) {
    if (e.isRecord && (wanted.empty() || ClassKey(document.Text(e.record.klass)) == wanted)) {
      taken.insert(FoldedText(Trimmed(document.Text(e.record.surname))) + '\n' +
                   FoldedText(Trimmed(document.Text(e.record.firstName))));
    }
  }
  std::vector<std::string> missing;
  std::size_t at = 0;
  if (classList.starts_with("\xEF\xBB\xBF")) {
    at = 3;
  }
  while (at < classList.size()) {
    std::size_t end = classList.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      end = classList.size();
    }
    const std::string_view raw = classList.substr(at, end - at);
    at = end + 1;
    const std::string line =
        Trimmed(text::IsValidUtf8(raw) ? std::string(raw) : text::DecodeCp1251(raw));
    if (line.empty()) {
      continue;
    }
    const std::size_t gap = line.find(' ');
    const std::string surname = line.substr(0, gap);
    const std::string firstName = gap == std::string::npos ? "" : Trimmed(line.substr(gap));
    if (taken.count(FoldedText(surname) + '\n' + FoldedText(firstName)) == 0) {
      missing.push_back(line);
    }
  }
  return missing;
}

}  // namespace journal
