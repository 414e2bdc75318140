#include "Collation.h"

#include <cstdint>
#include <utility>

#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

namespace {

// The next code point of UTF-8 text; malformed bytes come one by one.
char32_t Next(std::string_view utf8, std::size_t& i) {
  char32_t cp = 0;
  const std::size_t length = text::DecodeOne(utf8, i, cp);
  if (length == 0) {
    return static_cast<unsigned char>(utf8[i++]);
  }
  i += length;
  return cp;
}

char32_t Lower(char32_t c) {
  if (c >= U'A' && c <= U'Z') {
    return c + 0x20;
  }
  if (c >= 0x0410 && c <= 0x042F) {
    return c + 0x20;
  }
  if (c >= 0x0400 && c <= 0x040F) {
    return c + 0x50;
  }
  return c;
}

// Primary weight in Russian order: spaces and signs, digits, Latin, Cyrillic (ё right after
// е), then everything else.
std::uint32_t Weight(char32_t c) {
  c = Lower(c);
  if (c >= U'0' && c <= U'9') {
    return 0x1000 + (c - U'0');
  }
  if (c >= U'a' && c <= U'z') {
    return 0x2000 + (c - U'a');
  }
  if (c == 0x0451) {  // ё is е at the first level
    c = 0x0435;
  }
  if (c >= 0x0430 && c <= 0x044F) {
    return 0x3000 + (c - 0x0430);
  }
  if (c < 0x80) {
    return c;  // spaces and signs first
  }
  return 0x10000 + c;
}

}  // namespace

std::string FoldedText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = Lower(Next(text, i));
    if (c == 0x0451) {
      c = 0x0435;  // ё is found by е
    }
    text::AppendUtf8(out, c);
  }
  return out;
}

int CompareNames(std::string_view a, std::string_view b) {
  // Dictionary order, by levels: the letters (case aside, ё as е), then case (small letters
  // first), then ё after е.
  std::size_t i = 0;
  std::size_t j = 0;
  int byCase = 0;
  int byYo = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = Next(a, i);
    const char32_t cb = Next(b, j);
    const std::uint32_t wa = Weight(ca);
    const std::uint32_t wb = Weight(cb);
    if (wa != wb) {
      return wa < wb ? -1 : 1;
    }
    if (byCase == 0 && (Lower(ca) == ca) != (Lower(cb) == cb)) {
      byCase = Lower(ca) == ca ? -1 : 1;
    }
    const bool yoA = Lower(ca) == 0x0451;
    const bool yoB = Lower(cb) == 0x0451;
    if (byYo == 0 && yoA != yoB) {
      byYo = yoA ? 1 : -1;
    }
  }
  if (i < a.size() || j < b.size()) {
    return i < a.size() ? 1 : -1;
  }
  if (byCase != 0) {
    return byCase;
  }
  if (byYo != 0) {
    return byYo;
  }
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

namespace {

// A class's number (-1 when it has none) and the letter after it: "10а" is 10 and "а".
std::pair<long, std::string_view> SplitClass(std::string_view s) {
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] == ' ') {
    ++digits;
  }
  long number = -1;
  std::size_t end = digits;
  while (end < s.size() && s[end] >= '0' && s[end] <= '9' && end - digits < 9) {
    number = (number < 0 ? 0 : number * 10) + (s[end] - '0');
    ++end;
  }
  return {number, s.substr(end)};
}

}  // namespace

int CompareClasses(std::string_view a, std::string_view b) {
  const auto [na, ra] = SplitClass(a);
  const auto [nb, rb] = SplitClass(b);
  if (na != nb) {
    return na < nb ? -1 : 1;
  }
  return CompareNames(ra, rb);
}

std::string ClassKey(std::string_view klass) {
  std::string key;
  for (std::size_t i = 0; i < klass.size();) {
    char32_t c = Lower(Next(klass, i));
    if (c == U' ' || c == 0x00A0) {
      continue;
    }
    // Latin letters a class letter may be typed with instead of the Cyrillic one.
    static constexpr std::pair<char32_t, char32_t> kLookAlikes[] = {
        {U'a', 0x0430}, {U'b', 0x0432}, {U'c', 0x0441}, {U'e', 0x0435},
        {U'h', 0x043D}, {U'k', 0x043A}, {U'm', 0x043C}, {U'o', 0x043E},
        {U'p', 0x0440}, {U't', 0x0442}, {U'x', 0x0445}, {U'y', 0x0443}};
    for (const auto& [latin, cyrillic] : kLookAlikes) {
      if (c == latin) {
        c = cyrillic;
      }
    }
    if (c == 0x0451) {
      c = 0x0435;
    }
    text::AppendUtf8(key, c);
  }
  return key;
}

namespace {

// The characters of a piece of the file, in either encoding, one by one.
template <typename Each>
void ForEachCharacter(const Document& document, Span span, Each each) {
  const std::string_view raw = document.Raw(span);
  if (!span.utf8) {
    for (const char c : raw) {
      each(text::Cp1251CodePoint(static_cast<unsigned char>(c)));
    }
    return;
  }
  for (std::size_t i = 0; i < raw.size();) {
    each(Next(raw, i));
  }
}

// A name folded as FoldedText folds it with its outer spaces trimmed, read straight from the
// file's bytes.
void AppendFoldedName(std::string& out, const Document& document, Span span) {
  std::size_t spaces = 0;  // spaces held back until a letter follows them
  bool started = false;
  ForEachCharacter(document, span, [&](char32_t c) {
    if (c == U' ') {
      spaces += started ? 1 : 0;
      return;
    }
    out.append(spaces, ' ');
    spaces = 0;
    started = true;
    c = Lower(c);
    text::AppendUtf8(out, c == 0x0451 ? 0x0435 : c);
  });
}

}  // namespace

std::string PupilKey(const Document& document, const Record& record) {
  std::string key;
  AppendFoldedName(key, document, record.surname);
  key += '\n';
  AppendFoldedName(key, document, record.firstName);
  key += '\n';
  key += ClassKey(document.Text(record.klass));
  return key;
}

namespace {

void AppendBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

}  // namespace

void AppendNameKey(std::string& out, std::string_view text) {
  // The letters' weights, then the case of each letter, then where ё stands, then the text
  // itself.
  std::string byCase;
  std::string byYo;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = Next(text, i);
    AppendBigEndian(out, Weight(c), 3);
    byCase += Lower(c) == c ? '\0' : '\1';
    byYo += Lower(c) == 0x0451 ? '\1' : '\0';
  }
  out.append(3, '\0');  // a text before every longer one it begins
  out += byCase;
  out += byYo;
  out += text;
}

void AppendClassKey(std::string& out, std::string_view klass) {
  // The number, then the letter.
  const auto [number, letter] = SplitClass(klass);
  AppendBigEndian(out, static_cast<std::uint32_t>(number + 1), 4);
  AppendNameKey(out, letter);
}

}  // namespace journal
