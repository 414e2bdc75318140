#include "ClassList.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "Collation.h"
#include "Summary.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

namespace {

// The words of a name, at most `most` of them: spaces, tabs, no-break spaces, commas and
// semicolons part them.
void AppendWords(std::vector<std::string_view>& words, std::string_view utf8, std::size_t most) {
  const auto gap = [utf8](std::size_t i) -> std::size_t {
    const char c = utf8[i];
    if (c == ' ' || c == '\t' || c == ',' || c == ';') {
      return 1;
    }
    return utf8.substr(i).starts_with("\xC2\xA0") ? 2 : 0;
  };
  std::size_t at = 0;
  while (at < utf8.size() && words.size() < most) {
    while (at < utf8.size() && gap(at) > 0) {
      at += gap(at);
    }
    std::size_t end = at;
    while (end < utf8.size() && gap(end) == 0) {
      ++end;
    }
    if (end > at) {
      words.push_back(utf8.substr(at, end - at));
    }
    at = end;
  }
}

// What makes a list's line and a record one pupil: the first two words of the surname and the
// first name together, folded as the search folds them.
std::string NameKey(const std::vector<std::string_view>& words) {
  std::string key;
  for (std::size_t k = 0; k < words.size() && k < 2; ++k) {
    key += (k > 0 ? "\n" : "") + FoldedText(words[k]);
  }
  return key;
}

// UTF-16 text, as Notepad saves "Юникод", with its byte order mark, as UTF-8.
std::string FromUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  char32_t high = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    const char32_t unit = bigEndian ? (a << 8 | b) : (b << 8 | a);
    if (unit >= 0xD800 && unit < 0xDC00) {
      high = unit;
      continue;
    }
    if (unit >= 0xDC00 && unit < 0xE000) {
      if (high != 0) {
        text::AppendUtf8(out, 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
      }
    } else {
      text::AppendUtf8(out, unit);
    }
    high = 0;
  }
  return out;
}

}  // namespace

ClassListCheck NotYetTaken(const Document& document, std::string_view classList,
                           const Filter& filter) {
  ClassListCheck check;
  std::string decoded;
  if (classList.starts_with("\xFF\xFE") || classList.starts_with("\xFE\xFF")) {
    decoded = FromUtf16(classList.substr(2), classList[0] == '\xFE');
    classList = decoded;
  } else if (classList.find('\0') != std::string_view::npos) {
    check.problem =
        "Это не текстовый файл (например, документ Word или таблица Excel). Сохраните список "
        "класса как текст (.txt): в каждой строке фамилия и имя ученика.";
    return check;
  }
  if (classList.starts_with("\xEF\xBB\xBF")) {
    classList.remove_prefix(3);
  }

  // The classes each pupil has a record in among the entries looked at, by their keys.
  std::unordered_map<std::string, std::set<std::string>> classesOf;
  std::vector<std::string_view> words;
  for (std::size_t i = 0; i < document.entries().size(); ++i) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord || !filter.Marks(i)) {
      continue;
    }
    const std::string surname = document.Text(e.record.surname);
    const std::string firstName = document.Text(e.record.firstName);
    words.clear();
    AppendWords(words, surname, 2);
    AppendWords(words, firstName, 2);
    classesOf[NameKey(words)].insert(ClassKey(document.Text(e.record.klass)));
  }

  const std::string wanted = ClassKey(filter.klass);
  std::map<std::string, std::string> names;  // of the classes, made when first needed
  std::size_t at = 0;
  while (at < classList.size()) {
    std::size_t end = classList.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      end = classList.size();
    }
    std::string_view raw = classList.substr(at, end - at);
    at = end + 1;
    const std::string line = text::IsValidUtf8(raw) ? std::string(raw) : text::DecodeCp1251(raw);
    // A number before the name, as in "1. Иванов Иван", "2) Ким Ли" or "3\tПетров Пётр".
    std::string_view name = line;
    name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
    const std::size_t digits = std::min(name.find_first_not_of("0123456789"), name.size());
    if (digits > 0 && (digits == name.size() ||
                       std::string_view(".) \t,;").find(name[digits]) != std::string_view::npos)) {
      name.remove_prefix(digits);
      if (name.starts_with('.') || name.starts_with(')')) {
        name.remove_prefix(1);
      }
    }
    words.clear();
    AppendWords(words, name, name.size());
    if (words.empty()) {
      continue;
    }
    ++check.listed;
    const auto taken = classesOf.find(NameKey(words));
    if (taken != classesOf.end() && (wanted.empty() || taken->second.count(wanted) > 0)) {
      continue;
    }
    // As written, the words one space apart.
    NotTaken pupil;
    for (const std::string_view word : words) {
      pupil.name += (pupil.name.empty() ? "" : " ") + std::string(word);
    }
    if (taken != classesOf.end()) {
      if (names.empty()) {
        names = ClassNames(document);
      }
      for (const std::string& key : taken->second) {
        pupil.elsewhere.push_back(names[key]);
      }
      std::stable_sort(
          pupil.elsewhere.begin(), pupil.elsewhere.end(),
          [](const std::string& a, const std::string& b) { return CompareClasses(a, b) < 0; });
    }
    check.missing.push_back(std::move(pupil));
  }
  return check;
}

}  // namespace journal
