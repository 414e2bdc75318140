/*
 * Picks and orders the entries of a document. Select runs the entries through Matcher and, when
 * one attempt a pupil is wanted, lets Displaces decide between that pupil's rows. AttemptCounter
 * and SortKeys hold one element per entry and grow with the document: Extend handles the entries
 * past those held, and Truncate drops the tail before it is read again. Both look up a record's
 * raw bytes before making a folded key, so a repeated spelling costs one lookup. Less and SortRows
 * give the same order, by key first and by entry index among equals.
 */
#include "Selection.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "Collation.h"

namespace journal {

namespace {

// A record's names and class as they stand in the file, with their encodings.
void Spelled(const Document& document, const Record& r, std::string& key) {
  // The encoding mark after each field keeps equal bytes in different encodings apart, since they
  // can stand for different letters.
  key.clear();
  for (const Span& span : {r.surname, r.firstName, r.klass}) {
    key += document.Raw(span);
    key += span.utf8 ? '\1' : '\0';
  }
}

}  // namespace

void AttemptCounter::Extend(const Document& document) {
  const std::size_t count = document.entries().size();
  if (numbers_.capacity() < count) {
    // A sixteenth of spare room, 1700 places for 1600 entries, lets a growing document add lines
    // without moving the arrays each time.
    numbers_.reserve(count + count / 16);
    pupilOf_.reserve(count + count / 16);
  }
  for (std::size_t i = numbers_.size(); i < count; ++i) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      // Both lists get an element for a line that is no record, to stay in step with the entries.
      // Pupil 0 is also a real pupil, so the number 0 is what tells such a line apart.
      numbers_.push_back(0);
      pupilOf_.push_back(0);
      continue;
    }
    Spelled(document, e.record, scratch_);
    auto spelled = spelled_.find(scratch_);
    if (spelled == spelled_.end()) {
      // attempts_ has one element per pupil, so its size is the next free pupil number. Two
      // spellings with one PupilKey get the same number here.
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

void AttemptCounter::Truncate(std::size_t entries) {
  // Going from the end, each dropped record takes one attempt back from its pupil. With attempts
  // numbered 1, 2, 3 and the last one dropped, the pupil's next record is 3 again. The maps keep
  // their pupils, so pupil numbers do not shift.
  while (numbers_.size() > entries) {
    if (numbers_.back() > 0) {
      --attempts_[pupilOf_.back()];
    }
    numbers_.pop_back();
    pupilOf_.pop_back();
  }
}

// Keeps a reference to the filter, which must outlive the matcher. The search and the class are
// folded once here, not for each entry.
Matcher::Matcher(const Filter& filter)
    : filter_(filter), search_(FoldedText(filter.search)), klass_(ClassKey(filter.klass)) {}

bool Matcher::Passes(const Document& document, const Entry& e) const {
  if (!e.isRecord) {
    return !filter_.Any();
  }
  if (filter_.variant != 0 && e.record.variant != filter_.variant) {
    return false;
  }
  if (!klass_.empty() && ClassKey(document.Text(e.record.klass)) != klass_) {
    return false;
  }
  return search_.empty() ||
         FoldedText(document.Text(e.record.surname)).find(search_) != std::string::npos ||
         FoldedText(document.Text(e.record.firstName)).find(search_) != std::string::npos;
}

// With Best and 3, 5, 5 right answers in turn, the second attempt replaces the first and the third
// does not replace the second. First and All give false.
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
    // A choice other than All makes filter.Any() true, so Matcher has let no line without a record
    // through and e.record can be read.
    const Entry& e = entries[rows[k]];
    const auto [at, fresh] = chosen.try_emplace(PupilKey(document, e.record), k);
    if (!fresh && Displaces(filter.attempts, entries[rows[at->second]].record, e.record)) {
      at->second = k;
    }
  }
  // The map has no file order, so the chosen places are marked and rows is walked again in order.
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

void SortKeys::Extend(const Document& document) {
  const bool text = IsTextColumn(column_);
  const std::size_t count = document.entries().size();
  if (keyOf_.capacity() < count) {
    keyOf_.reserve(count + count / 16);
  }
  for (std::size_t i = keyOf_.size(); i < count; ++i) {
    const Entry& e = document.entries()[i];
    if (!text || !e.isRecord) {
      keyOf_.emplace_back(0, 0);
      continue;
    }
    const Span span = column_ == Column::Surname     ? e.record.surname
                      : column_ == Column::FirstName ? e.record.firstName
                                                     : e.record.klass;
    scratch_.assign(document.Raw(span));
    scratch_ += span.utf8 ? '\1' : '\0';
    auto made = made_.find(scratch_);
    if (made == made_.end()) {
      made = made_.emplace(scratch_, std::pair<std::uint32_t, std::uint32_t>{}).first;
      // A place and a length stay right when the arena grows and moves; a string_view kept here
      // would not.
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
        order = CellNumber(a, column_) - CellNumber(b, column_);
        break;
    }
  }
  if (order != 0) {
    return ascending_ ? order < 0 : order > 0;
  }
  // File order among equals holds in both directions, so descending is not the plain reverse of
  // ascending.
  return x < y;
}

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
  const bool text = IsTextColumn(column_);
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      notes.push_back(i);
    } else {
      records.push_back({keyOf_[i].first, keyOf_[i].second, text ? 0 : CellNumber(e, column_), i});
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
      // Equal texts take the rank of the one before: texts A, A, B get ranks 0, 0, 2. The gap does
      // not matter, as ranks are only compared.
      rank[byText[k]] = k > 0 && textOf(byText[k]) == textOf(byText[k - 1]) ? rank[byText[k - 1]]
                                                                            : static_cast<int>(k);
    }
    for (Item& r : records) {
      const auto at = std::lower_bound(keys.begin(), keys.end(), std::make_pair(r.at, r.size));
      r.number = rank[static_cast<std::size_t>(at - keys.begin())];
    }
  }
  std::sort(records.begin(), records.end(), [&](const Item& a, const Item& b) {
    if (a.number != b.number) {
      return ascending_ ? a.number < b.number : a.number > b.number;
    }
    // The entry index settles ties, so std::sort, which is not stable, has one possible result.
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

}  // namespace journal
