#pragma once

// What the sheet and the exports tell of their rows besides the records: which attempt of its
// pupil each record is, as the window marks it; from the attempts file, when, for how long and
// on which computer its test was taken; and with several files merged, the file of each.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Details.h"
#include "Journal.h"

namespace journal {

struct Shown {
  // By entry: which attempt of its pupil the record is, from 1 (AttemptNumbers); empty when
  // not counted yet, and the sheet and the workbook count them themselves.
  std::vector<int> attemptNumbers;
  // The attempts file's attempts, which outlive this; null when there is no such file.
  const std::vector<Details>* attempts = nullptr;
  // By entry: the attempt its record pairs with, or -1.
  std::vector<int> attemptOf;
  // With several files merged (Merge): each file's name as the window's "Файл" column names it
  // (FileNames), and by entry the index of its file. Empty with one file: the exports then have
  // no column of it.
  std::vector<std::string> files;
  std::vector<std::uint32_t> fileOf;

  bool HasDetails() const { return attempts != nullptr && !attempts->empty(); }
  // The details of an entry's test; null when none pairs with it.
  const Details* DetailsOf(std::size_t entry) const;
  bool HasFiles() const { return files.size() > 1; }
  // The name of an entry's file; empty with one file.
  std::string FileOf(std::size_t entry) const;
};

// The numbers of the attempts and, with `attempts`, their pairs with the records.
Shown ShownOf(const Document& document, const std::vector<Details>* attempts);

// The mark of a pupil's later attempt, "2-я попытка"; empty for the first.
std::string AttemptMark(int attempt);

// Of the entries among `rows` whose tests have a readable start, the one that started first and
// the one that started last; none when no such entry is among them.
struct TakenSpan {
  const Details* first = nullptr;
  const Details* last = nullptr;
};
std::optional<TakenSpan> SpanOf(const Shown& shown, const std::vector<std::size_t>& rows);

}  // namespace journal
