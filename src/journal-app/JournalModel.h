#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "journal/Analysis.h"
#include "journal/Details.h"
#include "journal/KnownTests.h"
#include "journal/Pairing.h"
#include "journal/Shown.h"
#include "journal/Table.h"

namespace journalapp {

// The table's columns: the record's own (journal::Column), then, while there is an attempts
// file, when, how long and on which computer each test was taken.
enum class DetailColumn { Started, Duration, Computer };
inline constexpr int kDetailColumnCount = 3;
static_assert(kDetailColumnCount == static_cast<int>(DetailColumn::Computer) + 1);

// Where a column stands in the table.
constexpr int ColumnAt(journal::Column column) {
  return static_cast<int>(column);
}
constexpr int ColumnAt(DetailColumn column) {
  return journal::kColumnCount + static_cast<int>(column);
}

// The table of the journal: the rows of a document that the filter lets through, sorted as the
// teacher chose. The rules (filter, order, sums) are the journal library's; this only shows them.
class JournalModel : public QAbstractTableModel, private journal::RowObserver {
  Q_OBJECT

 public:
  explicit JournalModel(QObject* parent = nullptr);
  ~JournalModel() override;

  // A document read whole: the table starts afresh.
  void SetDocument(journal::Document document);
  // Several files' records merged (journal::Merge): the same, with each row's file, named in
  // a "Файл" column after the others (`files` the names shown, `fileOf` and `lineOf` by entry:
  // its file and its line there). With one file the column is not there.
  // Their attempts come with them, read already (`attempts` none for a single document).
  void SetMerged(journal::Document document, QStringList files, std::vector<std::uint32_t> fileOf,
                 std::vector<std::uint32_t> lineOf,
                 std::optional<std::vector<record::Details>> attempts = std::nullopt);
  // The names of the files merged, as the "Файл" column shows them; empty with one file.
  const QStringList& files() const { return files_; }
  // The "Файл" column, or -1 while the rows are of one file.
  int fileColumn() const {
    return files_.size() > 1 ? journal::kColumnCount + (hasDetails() ? kDetailColumnCount : 0) : -1;
  }
  // What one of several files merged added (journal::Merger::Add): its rows, each at its
  // sorted place as Append puts them, `lineOf` by row, and its attempts not shown yet. False
  // when the rows are to be merged afresh instead.
  bool AppendMerged(std::string_view bytes, std::uint32_t file, std::vector<std::uint32_t> lineOf,
                    std::vector<record::Details> attempts);
  // What was appended to the file since: each new row is inserted at its sorted place and
  // the rows there were stay, with the teacher's selection.
  void Append(std::string_view more);
  void SetFilter(journal::Filter filter);
  // The filter again with more entries marked (a lesson's attempts that arrived): the rows they
  // add are inserted, the others stay with the teacher's selection; else as SetFilter.
  void WidenFilter(journal::Filter filter);
  // Reads what changed in the attempts file beside the results file: the rows then show when,
  // for how long and where each test was taken, from the attempt its record pairs with.
  // `own` are the details lines of the tests kept in files of their own beside it.
  void RefreshDetails(const std::string& detailsPath, const std::string& own = {});
  // The same, read on a thread of its own when there is much to read (a large file opened):
  // the rows are shown meanwhile, and the details follow when read (detailsChanged).
  void RefreshDetailsSoon(const std::string& detailsPath, const std::string& own = {});
  bool readingDetails() const { return reading_.joinable(); }
  // Read at once below this many new bytes, on the thread from it on.
  static constexpr std::uint64_t kReadApartBytes = 1 << 20;
  // The attempts file's size when it is past the read limit and was not read; 0 when not.
  std::uint64_t detailsTooLarge() const { return details_.tooLarge(); }
  const std::vector<record::Details>& attempts() const { return details_.attempts(); }
  // Changes whenever the attempts are others than those before and those appended since: a
  // file replaced, or attempts set afresh. What is kept of them is then made again.
  std::uint64_t attemptsGeneration() const { return attemptsGeneration_; }
  // Changes whenever the attempts shown may be others than those before and those that
  // arrived since: the attempts set afresh, the filter set, the records paired afresh.
  std::uint64_t shownGeneration() const { return shownGeneration_; }
  // Where the test files of the attempts are looked for (TestFolders), from the next refresh of
  // the details on.
  void FindTestsIn(std::vector<std::string> folders);
  // The tests the attempts were taken from, found, and the one analysed.
  const journal::TestsOfAttempts& tests() const { return tests_; }
  // What the analysis sums: the attempts of the test analysed, by its plan when it is known.
  journal::AnalysedTest Analysed() const { return tests_.ForAnalysis(); }
  // The test an attempt was taken from, to draw it with its own questions; null when its file
  // was not found or `attempt` is none of this model's.
  const content::GiftTest* TestOf(const record::Details* attempt) const;
  // The test of a row's attempt, as TestOf; null for a row without one.
  const content::GiftTest* TestAt(int row) const { return TestOf(DetailsAt(row)); }
  bool hasDetails() const { return !details_.attempts().empty(); }
  // The attempts file's lines that were not read: damaged, or of another version.
  const std::vector<record::DetailsProblem>& detailsProblems() const { return details_.problems(); }
  // The attempt of a row, or none.
  const record::Details* DetailsAt(int row) const;
  // Which attempt of its pupil each record is, the attempt it pairs with and, while several
  // files are merged, its file as the "Файл" column names it, for the sheet and the exports;
  // the attempts it points to are this model's.
  journal::Shown RowsShown() const;
  // The attempts of the rows shown, and with no filter those with no record as well.
  std::vector<std::size_t> AttemptsShown() const;
  // The tasks analysed over those attempts; none without an attempts file.
  std::vector<journal::TaskSums> TasksShown() const;
  std::vector<std::size_t> Unpaired() const { return pairer_.Unpaired(); }
  // Records of the file that no attempt pairs with, while there are attempts at all.
  std::size_t RecordsWithoutDetails() const;
  // The entries whose attempt is one of `attempts`.
  std::shared_ptr<const std::vector<bool>> EntriesOf(
      const std::vector<std::size_t>& attempts) const;

  const journal::Document& document() const { return table_.document(); }
  const std::vector<std::size_t>& rows() const { return table_.rows(); }
  const journal::Filter& filter() const { return table_.filter(); }
  const journal::Entry& EntryAt(int row) const;
  journal::Summary Summary() { return table_.summary(); }
  std::vector<std::string> Classes() const { return table_.classes(); }
  std::size_t NotesShown() const { return table_.notes(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  static constexpr int kHighlightMs = 30000;  // how long rows that arrived stand out
  bool highlighted(int row) const {
    return highlight_.isActive() && rows()[static_cast<std::size_t>(row)] >= newFrom_;
  }

 signals:
  void rowsShownChanged();
  // Around the rows that records appended to the file add, each at its sorted place.
  void rowsArriving();
  void rowsArrived();
  void detailsChanged();
  // The pupils' attempts of a fresh file are counted: the sums now tell the pupils apart.
  void attemptsCounted();

 private:
  void Removing(std::size_t row) override;
  void Removed() override;
  void Inserting(std::size_t row) override;
  void Inserted() override;

  void Repair();  // pairs every record and attempt afresh
  void DetailsRefreshed(bool had, journal::DetailsFile::Change change);
  void DetailsRead();  // the thread's reading taken in

  journal::Table table_;
  QStringList files_;  // the files merged, when several
  std::vector<std::uint32_t> fileOf_, lineOf_;
  journal::DetailsFile details_;
  std::thread reading_;                         // reads `read_` on from where details_ is
  std::unique_ptr<journal::DetailsFile> read_;  // the thread's own until it ends
  journal::DetailsFile::Change readChange_ = journal::DetailsFile::Change::None;
  std::optional<std::pair<std::string, std::string>> nextRead_;  // asked for meanwhile
  journal::TestFinder finder_;
  journal::TestsOfAttempts tests_;
  bool identifyAfresh_ = false;  // the finder is another since tests_ were identified
  std::uint64_t attemptsGeneration_ = 0;
  std::uint64_t shownGeneration_ = 0;
  journal::Pairer pairer_;
  QTimer highlight_;          // runs while the rows that arrived last stand out
  std::size_t newFrom_ = 0;   // the first entry of those rows
  bool arriving_ = false;     // rowsArriving was told for this append
  std::size_t firstNew_ = 0;  // the first entry this append may add
};

}  // namespace journalapp
