/*
 * Selects, sorts, counts and exports the entries of a results document; rows are passed about as
 * indexes into those entries. Names and classes are folded before they are matched, so that case
 * or ё for е does not split one pupil or class into two. Select filters through Matcher and may
 * thin the rows to one attempt a pupil, while Sort, Summarize and ToCsv take whatever rows they
 * are given. AttemptCounter and SortKeys keep their results by entry and work out only new ones,
 * so Extend must run after the document grows and before those entries are asked about.
 * CompareNames and AppendNameKey express one order twice and must change together.
 */
#include "View.h"

#include <algorithm>
#include <numeric>
#include <set>
#include <unordered_map>

#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

namespace {

// The next code point of UTF-8 text; malformed bytes come one by one.
char32_t Next(std::string_view utf8, std::size_t& i) {
  // A length of zero means nothing valid could be decoded here: the byte then stands for itself
  // and i moves by one, so a loop over broken text still ends. The caller must keep i below the
  // size.
  char32_t cp = 0;
  const std::size_t length = text::DecodeOne(utf8, i, cp);
  if (length == 0) {
    return static_cast<unsigned char>(utf8[i++]);
  }
  i += length;
  return cp;
}

// The small form of ASCII and Cyrillic letters, by fixed offsets: А to Я lie 0x20 below their
// small letters, but the row that holds Ё lies 0x50 below, so 0x0401 gives 0x0451. Other
// characters come back unchanged, and callers use Lower(c) == c to tell what is not a capital.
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
  // Each group has a range of its own, so one number settles both the group and the place in it: z
  // gives 0x2019, а gives 0x3000 and № (0x2116) gives 0x12116. The largest code point gives
  // 0x11FFFF, which still fits the three bytes AppendNameKey writes.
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

// For matching only, not for showing: "Ёлкин" and "елкин" both become "елкин". Spaces are kept, so
// whole names have to be trimmed before they are compared.
std::string LowerText(std::string_view text) {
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

// Text columns fall through to 0, so callers deal with surname, first name and class before they
// come here.
int Number(const Entry& e, Column column) {
  switch (column) {
    case Column::Number:
      return static_cast<int>(e.number);
    case Column::Variant:
      return e.record.variant;
    case Column::Right:
      return e.record.right;
    case Column::Wrong:
      return e.record.wrong;
    case Column::Total:
      return e.record.total;
    case Column::Grade:
      return e.record.grade;
    default:
      return 0;
  }
}

std::string CsvField(std::string text) {
  // A spreadsheet takes a cell that starts with one of these for a formula: the apostrophe
  // before it keeps it text, as a teacher typed it.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    // Put in before the quoting below, so that it lands inside the quotes: =1;2 comes out as
    // "'=1;2".
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

}  // namespace

// The first pair of characters with different weights decides at once. Differences in case and in
// ё are only remembered, the first of each, and count when all the letters tie. For "Ель" against
// "ёль" the weights tie, byCase is 1 and byYo is -1; case is asked first, so "Ель" goes after.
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
  // One text ran out while all the letters so far tied: the shorter goes first, whatever the case,
  // so "Ан" stands before "анна".
  if (i < a.size() || j < b.size()) {
    return i < a.size() ? 1 : -1;
  }
  if (byCase != 0) {
    return byCase;
  }
  if (byYo != 0) {
    return byYo;
  }
  // Different bytes can tie on every level, as a stray byte 0xE9 and a well-formed é do, both read
  // as 0xE9. Comparing the bytes leaves 0 for identical texts alone.
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

namespace {

// A class's number (-1 when it has none) and the letter after it: "10а" is 10 and "а".
std::pair<long, std::string_view> SplitClass(std::string_view s) {
  // Ends as the place of the first digit, past any leading spaces, and not as a count of digits.
  std::size_t digits = 0;
  while (digits < s.size() && s[digits] == ' ') {
    ++digits;
  }
  long number = -1;
  std::size_t end = digits;
  // Nine digits fit even a 32-bit long; a tenth would stay in the rest. A space after the number
  // stays there too: "10 а" gives 10 and " а".
  while (end < s.size() && s[end] >= '0' && s[end] <= '9' && end - digits < 9) {
    number = (number < 0 ? 0 : number * 10) + (s[end] - '0');
    ++end;
  }
  return {number, s.substr(end)};
}

}  // namespace

// Numbers compare by value, so 9а goes before 10а, and a class without a number, having -1, goes
// before both. A result of 0 does not mean equal texts: "010а" and "10а" both split into 10 and
// "а".
int CompareClasses(std::string_view a, std::string_view b) {
  const auto [na, ra] = SplitClass(a);
  const auto [nb, rb] = SplitClass(b);
  if (na != nb) {
    return na < nb ? -1 : 1;
  }
  return CompareNames(ra, rb);
}

std::string CellText(const Document& document, const Entry& e, Column column) {
  switch (column) {
    case Column::Surname:
      return document.Text(e.record.surname);
    case Column::FirstName:
      return document.Text(e.record.firstName);
    case Column::Klass:
      return document.Text(e.record.klass);
    default:
      return std::to_string(Number(e, column));
  }
}

// The key under which spellings of one class meet: "10 А", "10а" and "10A" with a Latin letter all
// give "10а" in Cyrillic. An empty class, or one of spaces only, gives an empty key, which the
// filters here take as any class.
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
    // Letters are paired by the shape of their capitals, not by sound: Latin B becomes в, H
    // becomes н and P becomes р. After a match c is Cyrillic, so no later pair can change it
    // again.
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

// Cuts plain spaces only; a tab or a no-break space at the ends stays. Text of nothing but spaces
// gives an empty string.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) {
    return {};
  }
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// The spelling of each class key seen most often (the first seen among equals).
std::map<std::string, std::string> ClassNames(const Document& document) {
  std::map<std::string, std::map<std::string, int>> counts;
  std::map<std::string, std::vector<std::string>> order;
  for (const Entry& e : document.entries()) {
    if (e.isRecord) {
      const std::string spelling = document.Text(e.record.klass);
      const std::string key = ClassKey(spelling);
      // The count is zero just the first time a spelling is met, so order lists each spelling
      // once, as they appear in the file.
      if (counts[key][spelling]++ == 0) {
        order[key].push_back(spelling);
      }
    }
  }
  std::map<std::string, std::string> names;
  for (const auto& [key, spellings] : order) {
    std::string best = spellings.front();
    for (const std::string& spelling : spellings) {
      // Strictly more is needed to replace the best, which keeps the earlier spelling on a tie:
      // "10А" once and "10а" twice give "10а", but once each give whichever came first.
      if (counts[key][spelling] > counts[key][best]) {
        best = spelling;
      }
    }
    names[key] = best;
  }
  return names;
}

}  // namespace

namespace {

// The characters of a piece of the file, in either encoding, one by one.
template <typename Each>
void ForEachCharacter(const Document& document, Span span, Each each) {
  const std::string_view raw = document.Raw(span);
  if (!span.utf8) {
    // In Windows-1251 a byte is a character, so each maps straight to its code point and no
    // decoded copy of the text is made.
    for (const char c : raw) {
      each(text::Cp1251CodePoint(static_cast<unsigned char>(c)));
    }
    return;
  }
  for (std::size_t i = 0; i < raw.size();) {
    each(Next(raw, i));
  }
}

// A name folded as LowerText(Trimmed(…)) folds it, read straight from the file's bytes.
void AppendFoldedName(std::string& out, const Document& document, Span span) {
  std::size_t spaces = 0;  // spaces held back until a letter follows them
  bool started = false;
  ForEachCharacter(document, span, [&](char32_t c) {
    if (c == U' ') {
      // Leading spaces are not counted, inner ones are written when the next character comes, and
      // trailing ones are never written: "  Анна  Мария " becomes "анна  мария", with both inner
      // spaces.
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

// Two records belong to one pupil when these keys are equal. The line breaks keep the parts apart,
// so that surname "аб" with first name "в" does not run together into the same key as "а" with
// "бв".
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

// A record's names and class as they stand in the file, with their encodings.
void Spelled(const Document& document, const Record& r, std::string& key) {
  key.clear();
  for (const Span& span : {r.surname, r.firstName, r.klass}) {
    key += document.Raw(span);
    // The same bytes are different letters in the two encodings, so the mark has to be part of the
    // key.
    key += span.utf8 ? '\1' : '\0';
  }
}

}  // namespace

void AttemptCounter::Extend(const Document& document) {
  const std::size_t count = document.entries().size();
  // A sixteenth more than needed is set aside, so that a file growing by a few lines at a time
  // does not move both vectors at each call: 1600 entries reserve room for 1700.
  if (numbers_.capacity() < count) {
    numbers_.reserve(count + count / 16);
    pupilOf_.reserve(count + count / 16);
  }
  for (std::size_t i = numbers_.size(); i < count; ++i) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      numbers_.push_back(0);
      // A placeholder that keeps both vectors indexed by entry. Pupil 0 is also a real pupil, so
      // it is the 0 in numbers_ that marks a line that is no record.
      pupilOf_.push_back(0);
      continue;
    }
    // The raw spelling is looked up first, and the costlier folded key is built only for a
    // spelling not met before. Several spellings may lead to the same pupil index.
    Spelled(document, e.record, scratch_);
    auto spelled = spelled_.find(scratch_);
    if (spelled == spelled_.end()) {
      const auto [pupil, added] = pupils_.try_emplace(PupilKey(document, e.record),
                                                      static_cast<std::uint32_t>(attempts_.size()));
      if (added) {
        attempts_.push_back(0);
      }
      spelled = spelled_.emplace(scratch_, pupil->second).first;
    }
    pupilOf_.push_back(spelled->second);
    numbers_.push_back(++attempts_[spelled->second]);
  }
}

// Undoes Extend from the end backwards, so each pupil's count falls back to the number of the last
// attempt left. After three attempts with the third cut off, the count is 2 and the next one read
// is again the third. Pupils and spellings stay known, which keeps their indexes valid.
void AttemptCounter::Truncate(std::size_t entries) {
  while (numbers_.size() > entries) {
    if (numbers_.back() > 0) {
      --attempts_[pupilOf_.back()];
    }
    numbers_.pop_back();
    pupilOf_.pop_back();
  }
}

std::string FoldedText(std::string_view text) {
  return LowerText(text);
}

// The search text and class are folded once here, so that Passes folds only the entry's side.
Matcher::Matcher(const Filter& filter)
    : filter_(filter), search_(LowerText(filter.search)), klass_(ClassKey(filter.klass)) {}

bool Matcher::Passes(const Document& document, const Entry& e) const {
  if (!e.isRecord) {
    // A line that is no record has nothing to match, so it shows only while no filter is set.
    return !filter_.Any();
  }
  if (filter_.variant != 0 && e.record.variant != filter_.variant) {
    return false;
  }
  if (!klass_.empty() && ClassKey(document.Text(e.record.klass)) != klass_) {
    return false;
  }
  // The surname and the first name are searched apart, so text that spans both is not found.
  return search_.empty() ||
         LowerText(document.Text(e.record.surname)).find(search_) != std::string::npos ||
         LowerText(document.Text(e.record.firstName)).find(search_) != std::string::npos;
}

// Expects next to come later in the file than held. For the first attempt it is always false, and
// for the best one an equal result does not displace, so the earlier stays.
bool Displaces(Attempts attempts, const Record& held, const Record& next) {
  return attempts == Attempts::Last || (attempts == Attempts::Best && next.right > held.right);
}

std::vector<int> AttemptNumbers(const Document& document) {
  AttemptCounter counter;
  counter.Extend(document);
  return counter.numbers();
}

std::vector<std::size_t> Select(const Document& document, const Filter& filter) {
  std::vector<std::size_t> rows;
  const auto& entries = document.entries();
  rows.reserve(entries.size());
  const Matcher matcher(filter);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (filter.Marks(i) && matcher.Passes(document, entries[i])) {
      rows.push_back(i);
    }
  }
  if (filter.attempts == Attempts::All) {
    return rows;
  }
  // One attempt of each pupil among the rows: the first, the last, or the one with the most
  // right answers (the earlier among equals).
  std::unordered_map<std::string, std::size_t> chosen;  // pupil: place in rows
  std::vector<bool> keep(rows.size(), false);
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Entry& e = entries[rows[k]];
    // The map holds places in rows, not entry numbers. With 2, 4 and 4 right answers and the best
    // attempt wanted, k moves from the first to the second and stays there.
    const auto [at, fresh] = chosen.try_emplace(PupilKey(document, e.record), k);
    if (!fresh && Displaces(filter.attempts, entries[rows[at->second]].record, e.record)) {
      at->second = k;
    }
  }
  // The map has no useful order, so its picks are marked and then gathered by going over rows
  // again, which keeps them in file order.
  for (const auto& [pupil, k] : chosen) {
    keep[k] = true;
  }
  std::vector<std::size_t> one;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    if (keep[k]) {
      one.push_back(rows[k]);
    }
  }
  return one;
}

namespace {

// The highest byte goes first, so that comparing strings byte by byte orders them as the numbers:
// 0x3005 in three bytes is 00 30 05.
void AppendBigEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out += static_cast<char>((value >> shift) & 0xFF);
  }
}

// Bytes that compare as CompareNames compares the texts: the letters' weights, then the
// case of each letter, then where ё stands, then the text itself.
void AppendNameKey(std::string& out, std::string_view text) {
  std::string byCase;
  std::string byYo;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = Next(text, i);
    AppendBigEndian(out, Weight(c), 3);
    // Case and ё are gathered apart and added after all the weights, so a later letter outranks an
    // earlier difference in case. Once the weights tie, both texts have as many characters and
    // these parts line up.
    byCase += Lower(c) == c ? '\0' : '\1';
    byYo += Lower(c) == 0x0451 ? '\1' : '\0';
  }
  out.append(3, '\0');  // a text before every longer one it begins
  out += byCase;
  out += byYo;
  out += text;
}

// Bytes that compare as CompareClasses compares the classes: the number, then the letter.
void AppendClassKey(std::string& out, std::string_view klass) {
  const auto [number, letter] = SplitClass(klass);
  // One is added because a class without a number has -1, which would otherwise become the largest
  // unsigned value and go last. It gives 0, and 10 gives 11.
  AppendBigEndian(out, static_cast<std::uint32_t>(number + 1), 4);
  AppendNameKey(out, letter);
}

}  // namespace

void SortKeys::Extend(const Document& document) {
  const bool text =
      column_ == Column::Surname || column_ == Column::FirstName || column_ == Column::Klass;
  const std::size_t count = document.entries().size();
  if (keyOf_.capacity() < count) {
    keyOf_.reserve(count + count / 16);
  }
  for (std::size_t i = keyOf_.size(); i < count; ++i) {
    const Entry& e = document.entries()[i];
    if (!text || !e.isRecord) {
      // Numeric columns and lines that are no record need no key, but the place is filled so that
      // keyOf_ stays indexed by entry.
      keyOf_.emplace_back(0, 0);
      continue;
    }
    const Span span = column_ == Column::Surname     ? e.record.surname
                      : column_ == Column::FirstName ? e.record.firstName
                                                     : e.record.klass;
    scratch_.assign(document.Raw(span));
    scratch_ += span.utf8 ? '\1' : '\0';
    // One key is made for each spelling in the file and shared by the entries that have it. It is
    // kept as an offset and a size, since a pointer would not survive the arena growing.
    auto made = made_.find(scratch_);
    if (made == made_.end()) {
      made = made_.emplace(scratch_, std::pair<std::uint32_t, std::uint32_t>{}).first;
      const auto at = static_cast<std::uint32_t>(arena_.size());
      if (column_ == Column::Klass) {
        AppendClassKey(arena_, document.Text(span));
      } else {
        AppendNameKey(arena_, document.Text(span));
      }
      made->second = {at, static_cast<std::uint32_t>(arena_.size() - at)};
    }
    keyOf_.push_back(made->second);
  }
}

// Table places single rows with this, so it must give the same order as SortRows: records first,
// then the column, then the entry number. Turning the direction round affects the column alone;
// ties and lines that are no record keep file order either way. No two different entries tie, so
// each row has one place.
bool SortKeys::Less(const Document& document, std::size_t x, std::size_t y) const {
  const Entry& a = document.entries()[x];
  const Entry& b = document.entries()[y];
  if (a.isRecord != b.isRecord) {
    return a.isRecord;  // lines that are not a record go last, in file order
  }
  int order = 0;
  if (a.isRecord) {
    switch (column_) {
      case Column::Surname:
      case Column::FirstName:
      case Column::Klass:
        order = Key(x).compare(Key(y));
        break;
      default:
        order = Number(a, column_) - Number(b, column_);
        break;
    }
  }
  if (order != 0) {
    return ascending_ ? order < 0 : order > 0;
  }
  return x < y;
}

// Extend must have covered each entry in rows, as keyOf_ is read without a check. The rows may
// come in any order.
void SortKeys::SortRows(const Document& document, std::vector<std::size_t>& rows) const {
  // Records first, each with what orders it; lines that are no record after them, in file
  // order.
  struct Item {
    std::uint32_t at, size;  // the key in the arena, for names and classes
    int number;              // what orders it: the value, or for names and classes the key's rank
    std::size_t entry;
  };
  std::vector<Item> records;
  std::vector<std::size_t> notes;
  records.reserve(rows.size());
  const bool text =
      column_ == Column::Surname || column_ == Column::FirstName || column_ == Column::Klass;
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      notes.push_back(i);
    } else {
      records.push_back({keyOf_[i].first, keyOf_[i].second, text ? 0 : Number(e, column_), i});
    }
  }
  if (text) {
    // Each distinct key is ranked once, so that the rows are ordered by whole numbers rather
    // than by comparing texts (equal texts, kept twice for two spellings, rank alike).
    const std::string_view arena = arena_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> keys;
    keys.reserve(records.size());
    for (const Item& r : records) {
      keys.emplace_back(r.at, r.size);
    }
    // Here keys are sorted by where they lie in the arena, not by text: that is enough to drop
    // repeats and to find each pair again by binary search.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::uint32_t> byText(keys.size());
    std::iota(byText.begin(), byText.end(), 0u);
    const auto textOf = [&](std::uint32_t k) {
      return arena.substr(keys[k].first, keys[k].second);
    };
    std::sort(byText.begin(), byText.end(),
              [&](std::uint32_t a, std::uint32_t b) { return textOf(a) < textOf(b); });
    std::vector<int> rank(keys.size());
    for (std::size_t k = 0; k < byText.size(); ++k) {
      // Equal texts take the rank of the one before them, so that the entry number decides between
      // their rows. Sorted texts A, A, B get ranks 0, 0 and 2; the gap does no harm, as ranks are
      // only compared.
      rank[byText[k]] = k > 0 && textOf(byText[k]) == textOf(byText[k - 1]) ? rank[byText[k - 1]]
                                                                            : static_cast<int>(k);
    }
    for (Item& r : records) {
      // Each record's pair was put into keys above, so the search finds exactly that pair and not
      // merely a neighbour.
      const auto at = std::lower_bound(keys.begin(), keys.end(), std::make_pair(r.at, r.size));
      r.number = rank[static_cast<std::size_t>(at - keys.begin())];
    }
  }
  std::sort(records.begin(), records.end(), [&](const Item& a, const Item& b) {
    if (a.number != b.number) {
      return ascending_ ? a.number < b.number : a.number > b.number;
    }
    return a.entry < b.entry;
  });
  std::sort(notes.begin(), notes.end());
  rows.clear();
  for (const Item& item : records) {
    rows.push_back(item.entry);
  }
  rows.insert(rows.end(), notes.begin(), notes.end());
}

void Sort(const Document& document, std::vector<std::size_t>& rows, Column column, bool ascending) {
  SortKeys keys(column, ascending);
  keys.Extend(document);
  keys.SortRows(document, rows);
}

Summary Summarize(const Document& document, const std::vector<std::size_t>& rows) {
  Summary summary;
  const auto add = [](Sums& sums, const Record& r) {
    sums.meanGrade = (sums.meanGrade * sums.pupils + r.grade) / (sums.pupils + 1);
    ++sums.pupils;
    // Values outside 0 to 5 are counted at the nearest end, which keeps the index within the
    // array.
    ++sums.rightAnswers[static_cast<std::size_t>(std::clamp(r.right, 0, 5))];
  };
  const std::map<std::string, std::string> names = ClassNames(document);
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    add(summary.all, e.record);
    // The names come from the whole document and not from rows, so at() finds each record's key,
    // and a class is called the same whatever the filter leaves.
    add(summary.byClass[names.at(ClassKey(document.Text(e.record.klass)))], e.record);
    add(summary.byVariant[e.record.variant], e.record);
  }
  return summary;
}

std::vector<std::string> Classes(const Document& document) {
  std::vector<std::string> classes;
  for (const auto& [key, name] : ClassNames(document)) {
    classes.push_back(name);
  }
  // Classes with different keys can still compare equal, as "010а" and "10а" do; the stable sort
  // then leaves them in the order of their keys.
  std::stable_sort(classes.begin(), classes.end(), [](const std::string& a, const std::string& b) {
    return CompareClasses(a, b) < 0;
  });
  return classes;
}

std::vector<std::string> NotYetTaken(const Document& document, std::string_view classList,
                                     const std::string& klass) {
  const std::string wanted = ClassKey(klass);
  std::set<std::string> taken;  // "surname\nfirst name", folded
  for (const Entry& e : document.entries()) {
    if (e.isRecord && (wanted.empty() || ClassKey(document.Text(e.record.klass)) == wanted)) {
      taken.insert(LowerText(Trimmed(document.Text(e.record.surname))) + '\n' +
                   LowerText(Trimmed(document.Text(e.record.firstName))));
    }
  }
  std::vector<std::string> missing;
  std::size_t at = 0;
  // Skips a UTF-8 byte order mark, which would otherwise become part of the first surname.
  if (classList.starts_with("\xEF\xBB\xBF")) {
    at = 3;
  }
  while (at < classList.size()) {
    std::size_t end = classList.find_first_of("\r\n", at);
    if (end == std::string_view::npos) {
      end = classList.size();
    }
    const std::string_view raw = classList.substr(at, end - at);
    // For a line ending in \r\n this stops between the two characters; the empty line that follows
    // is skipped below.
    at = end + 1;
    const std::string line =
        Trimmed(text::IsValidUtf8(raw) ? std::string(raw) : text::DecodeCp1251(raw));
    if (line.empty()) {
      continue;
    }
    // The surname ends at the first space and all the rest is the first name: "Иванов Пётр Ильич"
    // is looked up as "иванов" and "петр ильич". A pupil not found is returned as the trimmed
    // line, in the order of the list.
    const std::size_t gap = line.find(' ');
    const std::string surname = line.substr(0, gap);
    const std::string firstName = gap == std::string::npos ? "" : Trimmed(line.substr(gap));
    if (taken.count(LowerText(surname) + '\n' + LowerText(firstName)) == 0) {
      missing.push_back(line);
    }
  }
  return missing;
}

std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows) {
  // The byte order mark lets a spreadsheet recognise UTF-8. The titles are fixed text, so they
  // must match the values of Column in number and order, as the loop below goes through those.
  std::string csv =
      "\xEF\xBB\xBF№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;Оценка\r\n";
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    for (int c = 0; c < kColumnCount; ++c) {
      if (c > 0) {
        csv += ';';
      }
      csv += CsvField(CellText(document, e, static_cast<Column>(c)));
    }
    csv += "\r\n";
  }
  return csv;
}

}  // namespace journal
