#pragma once

// Which rows of a document the journal shows and in what order: the filter, a pupil's attempts
// counted and chosen among, and the sort by a column.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Columns.h"
#include "Journal.h"

namespace journal {

// Which of a pupil's attempts are shown: all, or one per pupil.
enum class Attempts { All, First, Last, Best };

struct Filter {
  std::string klass;   // UTF-8, any spelling of the class; empty for every class
  int variant = 0;     // 0 for every variant
  std::string search;  // part of a surname or first name, any case; empty for all
  Attempts attempts = Attempts::All;
  // When set, only the entries it marks (a lesson's, a day's); later entries are not marked.
  std::shared_ptr<const std::vector<bool>> entries;
  bool Any() const {
    return !klass.empty() || variant != 0 || !search.empty() || attempts != Attempts::All ||
           entries != nullptr;
  }
  bool Marks(std::size_t entry) const {
    return entries == nullptr || (entry < entries->size() && (*entries)[entry]);
  }
};

// For each entry, which attempt of its pupil it is, counting in file order from 1; 0 for lines
// that are no record.
std::vector<int> AttemptNumbers(const Document& document);

// The same numbers kept up while a document grows: only the entries added are counted. Each
// spelling of a pupil is folded once, however many records it has.
class AttemptCounter {
 public:
  // Numbers the document's entries past those numbered so far.
  void Extend(const Document& document);
  // Forgets the entries from `entries` on, which are to be read again.
  void Truncate(std::size_t entries);
  const std::vector<int>& numbers() const { return numbers_; }
  // The pupil of each entry, numbered from 0 in order of appearance.
  std::uint32_t pupil(std::size_t entry) const { return pupilOf_[entry]; }

 private:
  std::vector<int> numbers_;
  std::vector<std::uint32_t> pupilOf_;
  std::vector<int> attempts_;                               // by pupil: attempts so far
  std::unordered_map<std::string, std::uint32_t> pupils_;   // by PupilKey
  std::unordered_map<std::string, std::uint32_t> spelled_;  // by the record's bytes
  std::string scratch_;
};

// Whether a record passes the filter's class, variant and search (its choice of attempts
// aside).
class Matcher {
 public:
  explicit Matcher(const Filter& filter);
  bool Passes(const Document& document, const Entry& entry) const;

 private:
  const Filter& filter_;
  std::string search_;  // folded
  std::string klass_;   // the class's key
};

// Whether a pupil's later attempt `next` is shown instead of `held`, one attempt a pupil.
bool Displaces(Attempts attempts, const Record& held, const Record& next);

// The order of rows by a column: the names' and classes' keys are made once per record, so
// that a comparison compares bytes. Among equals, file order; lines that are no record last.
class SortKeys {
 public:
  explicit SortKeys(Column column, bool ascending = true)
      : column_(column), ascending_(ascending) {}
  // Keys for the document's entries past those keyed so far.
  void Extend(const Document& document);
  void Truncate(std::size_t entries) { keyOf_.resize(std::min(entries, keyOf_.size())); }
  bool Less(const Document& document, std::size_t x, std::size_t y) const;
  // Sorts rows as Less orders them, reading each entry once rather than at each comparison.
  void SortRows(const Document& document, std::vector<std::size_t>& rows) const;

 private:
  std::string_view Key(std::size_t entry) const {
    return std::string_view(arena_).substr(keyOf_[entry].first, keyOf_[entry].second);
  }
  Column column_;
  bool ascending_;
  std::string arena_;                                           // every distinct key once
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyOf_;  // by entry: where in the arena
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint32_t>> made_;  // by text
  std::string scratch_;
};

// Indices into the document's entries that the filter lets through, in file order. Lines
// that are not a record are shown only when nothing is filtered.
std::vector<std::size_t> Select(const Document& document, const Filter& filter);

// Sorts rows by a column, keeping file order among equals: names in Russian alphabetical
// order, classes in school order ("7б" before "10а"), numbers by value.
void Sort(const Document& document, std::vector<std::size_t>& rows, Column column, bool ascending);

}  // namespace journal
