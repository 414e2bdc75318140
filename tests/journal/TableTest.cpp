#include <gtest/gtest.h>

#include "../support/TestSupport.h"
#include "journal/Table.h"
#include "record/Record.h"
#include "text/Cp1251.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

// A class's year, record by record: pupils who sit the test again, spelt a little
// differently, classes spelt several ways, a teacher's note and a record in UTF-8 from an
// editor.
std::vector<std::string> Year() {
  const char* surnames[] = {"Иванова", "Петров", "ёлкин", "Ёлкин", "Ким", "Федорова", "Фёдорова"};
  const char* names[] = {"Анна", "Пётр", "Лев"};
  const char* classes[] = {"7а", "7 А", "10б", "7a", "5в"};
  std::vector<std::string> year;
  for (int i = 0; i < 60; ++i) {
    year.push_back(BuildRecord(
        Figures(surnames[i % 7], names[i % 3], classes[i % 5], i % 4 + 1, (i * 7) % 6)));
    if (i % 17 == 5) {
      year.back() = text::DecodeCp1251(year.back());
    }
    if (i == 20) {
      year.push_back(text::EncodeCp1251("проверено, 12 мая") + "\r\n");
    }
  }
  return year;
}

// Replays what a table on screen is told, to check that it ends with the table's rows.
class Replay : public RowObserver {
 public:
  explicit Replay(const Table& table) : table_(&table), rows_(table.rows()) {}
  // Starts again from the table's rows, as a table on screen does when it is reset.
  void Restart() { rows_ = table_->rows(); }
  void Removing(std::size_t row) override {
    ASSERT_LT(row, rows_.size());
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
    ++removed_;
  }
  void Removed() override { EXPECT_EQ(rows_.size(), table_->rows().size()); }
  void Inserting(std::size_t row) override {
    ASSERT_LE(row, rows_.size());
    inserted_.push_back(row);
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(row), 0);
  }
  void Inserted() override {
    ASSERT_EQ(rows_.size(), table_->rows().size());
    rows_[inserted_.back()] = table_->rows()[inserted_.back()];
  }
  const std::vector<std::size_t>& rows() const { return rows_; }
  int removed_ = 0;
  std::vector<std::size_t> inserted_;

 private:
  const Table* table_;
  std::vector<std::size_t> rows_;
};

struct View {
  const char* name;
  Filter filter;
  std::optional<Column> column;
  bool ascending = true;
};

void PrintTo(const View& v, std::ostream* os) {
  *os << v.name;
}

class Following : public ::testing::TestWithParam<View> {};

void ExpectSums(const Sums& a, const Sums& b, const std::string& what) {
  EXPECT_EQ(a.attempts, b.attempts) << what;
  EXPECT_EQ(a.pupils, b.pupils) << what;
  EXPECT_NEAR(a.meanGrade, b.meanGrade, 1e-9) << what;
  EXPECT_EQ(a.rightAnswers, b.rightAnswers) << what;
  EXPECT_EQ(a.tasks, b.tasks) << what;
}

// The table kept up record by record (now and then a record read half-written) shows what a
// table made at once of the whole file shows: rows, order, sums, classes and attempts.
TEST_P(Following, KeepsUpAsTheWholeFileWouldBeShown) {
  const std::vector<std::string> records = Year();
  std::string year;
  for (const std::string& r : records) {
    year += r;
  }
  const View& view = GetParam();
  Table table;
  table.SetOrder(view.column, view.ascending);
  table.SetFilter(view.filter);
  std::string start;
  for (std::size_t k = 0; k < 15; ++k) {
    start += records[k];
  }
  table.Reset(Document::Parse(start));
  Replay replay(table);
  int rebuilt = 0;
  const auto append = [&](std::string_view more) {
    if (!table.Append(more, replay)) {
      ++rebuilt;
      replay.Restart();
    }
    ASSERT_EQ(replay.rows(), table.rows()) << table.document().bytes().size() << " bytes";
  };
  for (std::size_t k = 15; k < records.size(); ++k) {
    const std::string_view record = records[k];
    if (k % 4 == 0) {
      // Read while it was being written: the torn part shows, then gives way to the record.
      append(record.substr(0, record.size() / 2));
      append(record.substr(record.size() / 2));
    } else if (k == 31) {
      append(record.substr(0, record.size() - 1));  // the last line end split: CR, then LF
      append(record.substr(record.size() - 1));
    } else {
      append(record);
    }
  }
  EXPECT_FALSE(replay.inserted_.empty());
  EXPECT_EQ(rebuilt, 1);  // only the record that lacked the LF of its last CR LF
  EXPECT_EQ(table.document().bytes(), year);

  const Document whole = Document::Parse(year);
  std::vector<std::size_t> rows = Select(whole, view.filter);
  if (view.column) {
    Sort(whole, rows, *view.column, view.ascending);
  }
  EXPECT_EQ(table.rows(), rows);
  const Summary expected = Summarize(whole, rows);
  const Summary summary = table.summary();
  EXPECT_TRUE(summary.pupilsKnown);
  ExpectSums(summary.all, expected.all, "all");
  ASSERT_EQ(summary.byClass.size(), expected.byClass.size());
  for (const auto& [klass, sums] : expected.byClass) {
    ASSERT_TRUE(summary.byClass.count(klass)) << klass;
    ExpectSums(summary.byClass.at(klass), sums, klass);
  }
  ASSERT_EQ(summary.byVariant.size(), expected.byVariant.size());
  for (const auto& [variant, sums] : expected.byVariant) {
    ExpectSums(summary.byVariant.at(variant), sums, std::to_string(variant));
  }
  EXPECT_EQ(table.classes(), Classes(whole));
  const std::vector<int> attempts = AttemptNumbers(whole);
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(table.attempt(i), attempts[i]) << i;
  }
  std::size_t notes = 0;
  for (const std::size_t i : rows) {
    notes += whole.entries()[i].isRecord ? 0 : 1;
  }
  EXPECT_EQ(table.notes(), notes);
}

// A fresh file's rows are there at once and its attempts follow from a thread: read before
// they are known, they are not yet given; a new file or the table's end meanwhile waits for
// the count, which then holds for the file shown.
TEST(Table, CountsAttemptsOfAFreshFileAfterShowingItsRows) {
  const std::vector<std::string> records = Year();
  std::string year;
  for (const std::string& r : records) {
    year += r;
  }
  const std::string half = year.substr(0, year.size() / 2);
  for (int round = 0; round < 20; ++round) {
    Table table;
    table.Reset(Document::Parse(year));
    EXPECT_FALSE(table.rows().empty());
    if (round % 2 == 0) {
      continue;  // the table goes while it may still be counting
    }
    table.Reset(Document::Parse(half));  // a file replaced while the last one is counted
    const Document whole = Document::Parse(half);
    const std::vector<int> attempts = AttemptNumbers(whole);
    ASSERT_EQ(table.attempt(0), attempts[0]);  // waits for the count
    for (std::size_t i = 0; i < attempts.size(); ++i) {
      ASSERT_EQ(table.attemptIfCounted(i), std::optional<int>(attempts[i])) << i;
    }
  }
}

// A lesson's filter with more of its entries marked shows what the same filter set afresh
// shows, each row added put in its place; another filter, or one that unmarks, is refused.
TEST(Table, WidensALessonsFilterRowByRow) {
  std::string year;
  for (const std::string& r : Year()) {
    year += r;
  }
  const auto marked = [](std::size_t count, std::size_t every) {
    auto entries = std::make_shared<std::vector<bool>>(count);
    for (std::size_t i = 0; i < count; i += every) {
      (*entries)[i] = true;
    }
    return std::shared_ptr<const std::vector<bool>>(std::move(entries));
  };
  const std::size_t count = Document::Parse(year).entries().size();
  Filter lesson;
  lesson.klass = "7а";
  lesson.entries = marked(count, 6);
  Filter wider = lesson;
  wider.entries = marked(count, 3);  // every entry marked before, and more
  Table table;
  table.Reset(Document::Parse(year));
  table.SetOrder(Column::Surname, true);
  table.SetFilter(lesson);
  Replay replay(table);
  ASSERT_TRUE(table.Widen(wider, replay));
  EXPECT_FALSE(replay.inserted_.empty());
  EXPECT_EQ(replay.rows(), table.rows());
  Table afresh;
  afresh.Reset(Document::Parse(year));
  afresh.SetOrder(Column::Surname, true);
  afresh.SetFilter(wider);
  EXPECT_EQ(table.rows(), afresh.rows());
  ExpectSums(table.summary().all, afresh.summary().all, "widened");
  // Unmarking, another class, one attempt a pupil: refused, the rows as they were.
  Filter narrower = wider;
  narrower.entries = marked(count, 6);
  Filter otherClass = wider;
  otherClass.klass = "10б";
  Filter last = wider;
  last.attempts = Attempts::Last;
  for (const Filter& refused : {narrower, otherClass, last}) {
    EXPECT_FALSE(table.Widen(refused, replay));
    EXPECT_EQ(table.rows(), afresh.rows());
  }
}

Filter With(std::string klass, int variant, std::string search, Attempts attempts) {
  Filter f;
  f.klass = std::move(klass);
  f.variant = variant;
  f.search = std::move(search);
  f.attempts = attempts;
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Views, Following,
    ::testing::Values(
        View{"FileOrder", {}, std::nullopt}, View{"BySurname", {}, Column::Surname},
        View{"BySurnameDescending", {}, Column::Surname, false}, View{"ByClass", {}, Column::Klass},
        View{"ByGrade", {}, Column::Grade, false},
        View{"OneClassBySurname", With("7А", 0, "", Attempts::All), Column::Surname},
        View{"VariantAndSearch", With("", 2, "ЕЛК", Attempts::All), Column::FirstName},
        View{"FirstAttempts", With("", 0, "", Attempts::First), Column::Surname},
        View{"LastAttempts", With("", 0, "", Attempts::Last), Column::Surname},
        View{"BestAttemptsOfAClass", With("7a", 0, "", Attempts::Best), Column::Grade, false},
        View{"LastAttemptsInFileOrder", With("", 0, "", Attempts::Last), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journal
