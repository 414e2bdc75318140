#pragma once

// The rows the journal shows, kept up while the results file grows: what a pupil's program
// appends is read, filtered, counted and put in its sorted place without going over the rows
// there were.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Journal.h"
#include "Selection.h"
#include "Summary.h"

namespace journal {

// Told of each row as it goes or comes, before and after, so that a table on screen follows.
class RowObserver {
 public:
  virtual ~RowObserver() = default;
  virtual void Removing(std::size_t row) = 0;
  virtual void Removed() = 0;
  virtual void Inserting(std::size_t row) = 0;
  virtual void Inserted() = 0;
};

class Table {
 public:
  Table() = default;
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  ~Table();

  // Starts afresh on a document. Unless the filter needs them, the pupils' attempts are
  // counted on a thread of their own after it returns, so that the rows can be shown at once.
  void Reset(Document document);
  // Runs on the counting thread once the attempts of a fresh document are known.
  void OnAttemptsCounted(std::function<void()> counted) { onCounted_ = std::move(counted); }
  // Takes what was written past the document's end. Returns false when rows there were had
  // to be read again (a record the last read found cut short): the table then starts afresh
  // without telling `observer`.
  bool Append(std::string_view more, RowObserver& observer);
  void SetFilter(Filter filter);
  // The same filter with entries marked that were not (a lesson's or a day's attempts that
  // arrived): each row they add is put in its place, telling `observer`. False, and nothing
  // changed, when it is another filter, unmarks an entry marked, or shows one attempt a pupil
  // (which a row added could displace): SetFilter then.
  bool Widen(Filter filter, RowObserver& observer);
  // The order of the rows: by a column, or with no column the file's.
  void SetOrder(std::optional<Column> column, bool ascending);

  const Document& document() const { return document_; }
  const std::vector<std::size_t>& rows() const { return rows_; }
  const Filter& filter() const { return filter_; }
  // Which attempt of its pupil an entry is, from 1; 0 for lines that are no record. Waits
  // for the count when it is still being made.
  int attempt(std::size_t entry) const {
    WaitForAttempts();
    return attempts_.numbers()[entry];
  }
  // Which attempt each entry is, as `attempt` gives it; waits as it does.
  const std::vector<int>& attemptNumbers() const {
    WaitForAttempts();
    return attempts_.numbers();
  }
  // The same without waiting: nothing while the attempts are still being counted.
  std::optional<int> attemptIfCounted(std::size_t entry) const {
    if (!attemptsKnown_.load(std::memory_order_acquire)) {
      return std::nullopt;
    }
    return attempts_.numbers()[entry];
  }
  // What Summarize gives for the rows, from sums kept as they change. The pupils are told
  // apart once their attempts are counted, and summed then (pupilsKnown says whether).
  Summary summary();
  // The classes written in the document, as Classes gives them.
  std::vector<std::string> classes() const;
  // How many rows are lines that are no record.
  std::size_t notes() const { return notes_; }

 private:
  struct Tally {
    int attempts = 0;
    int pupils = 0;  // once the pupils are summed
    long long grades = 0;
    std::array<int, session::kMaxTasks + 1> right{};
    std::array<int, session::kMaxTasks + 1> tasks{};  // the records by how many tasks they had
  };
  struct Spelling {
    std::string text;
    std::uint32_t klass = 0;  // the class it spells
    int records = 0;
  };

  void WaitForAttempts() const;
  void Rebuild();
  void Index(std::size_t from);  // classes and sort keys of the entries from `from` on
  bool Admits(std::size_t entry, const Matcher& search) const;  // one attempt a pupil aside
  std::vector<std::string> Names() const;                       // by class
  void Count(std::size_t entry, int sign);
  void Insert(std::size_t entry, RowObserver& observer);  // a row at its sorted place, counted
  void CountPupil(std::size_t entry, int sign);
  void SumPupils();  // the pupils of the rows, once their attempts are counted
  bool Before(std::size_t x, std::size_t y) const {
    return keys_ ? keys_->Less(document_, x, y) : x < y;
  }
  std::size_t PlaceOf(std::size_t entry) const;
  Sums SumsOf(const Tally& tally) const;

  Document document_;
  Filter filter_;
  Filter searchFilter_;      // the filter's search alone
  std::string wantedClass_;  // the filter's class key
  std::vector<std::size_t> rows_;
  AttemptCounter attempts_;
  mutable std::thread counting_;  // counts attempts_ of a fresh document
  std::atomic<bool> attemptsKnown_{true};
  std::function<void()> onCounted_;
  std::optional<Column> column_;
  bool ascending_ = true;
  std::unique_ptr<SortKeys> keys_;  // when sorted by a column

  std::vector<Spelling> spellings_;                             // in order of appearance
  std::unordered_map<std::string, std::uint32_t> spelling_;     // by text
  std::unordered_map<std::string, std::uint32_t> rawSpelling_;  // by the bytes in the file
  std::string scratch_;
  std::vector<std::string> classKeys_;                    // by class
  std::unordered_map<std::string, std::uint32_t> class_;  // by key
  std::vector<std::uint32_t> spellingOf_;                 // by entry; records only

  // One attempt a pupil: the entry shown for each pupil.
  std::unordered_map<std::uint32_t, std::size_t> chosen_;
  Tally all_;
  std::vector<Tally> byClass_;
  std::map<int, Tally> byVariant_;
  std::size_t notes_ = 0;
  // The pupils among the rows: how many rows each has in all and in each variant.
  bool pupilsSummed_ = false;
  std::vector<int> rowsOf_;                               // by pupil
  std::unordered_map<std::uint64_t, int> rowsInVariant_;  // by pupil and variant
};

}  // namespace journal
