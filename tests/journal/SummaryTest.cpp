#include <gtest/gtest.h>

#include "../support/TestSupport.h"
#include "journal/Selection.h"
#include "journal/Summary.h"
#include "journal/Table.h"
#include "record/Record.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

// Pupils with three, two and one attempts in two classes; two of one name, one in each class.
const std::string& Attempted() {
  // The fourth record spells its pupil " иванов " of "7 А", yet counts as another attempt of
  // Иванов of 7а; Иванов of 7б is a different pupil. The line "проверено" is no record and adds
  // nothing to the sums. The order matters: Иванов of 7а has 2, then 5, then 3 right, so first,
  // last and best each pick a different attempt.
  static const std::string bytes = BuildRecord(Figures("Иванов", "Иван", "7а", 1, 2)) +
                                   BuildRecord(Figures("Ким", "Ли", "7б", 2, 0)) +
                                   BuildRecord(Figures("Петров", "Пётр", "7а", 1, 4)) +
                                   BuildRecord(Figures(" иванов ", "Иван", "7 А", 2, 5)) +
                                   BuildRecord(Figures("Ким", "Ли", "7б", 2, 1)) +
                                   BuildRecord(Figures("Иванов", "Иван", "7б", 3, 3)) +
                                   "проверено\r\n" +
                                   BuildRecord(Figures("Иванов", "Иван", "7а", 1, 3));
  return bytes;
}

// Written in the tables below as attempts, then pupils: {4, 2} is four attempts by two pupils.
struct Counts {
  int attempts;
  int pupils;
};

// Variant 3 has no field, so the two variants need not add up to the whole: with all attempts they
// give 3 + 3 of 7. In rightAnswers the index is the number of right answers, and the entries add
// up to the attempts in all.
struct ChoiceCase {
  const char* name;
  Attempts attempts;
  Counts all, class7a, class7b, variant1, variant2;
  std::array<int, 6> rightAnswers;
  double meanGrade;
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << c.name;
}

void ExpectCounts(const Sums& sums, Counts counts, const char* what) {
  EXPECT_EQ(sums.attempts, counts.attempts) << what;
  EXPECT_EQ(sums.pupils, counts.pupils) << what;
}

void ExpectSummary(const Summary& summary, const ChoiceCase& c) {
  EXPECT_TRUE(summary.pupilsKnown);
  ExpectCounts(summary.all, c.all, "all");
  ASSERT_EQ(summary.byClass.size(), 2u);
  ExpectCounts(summary.byClass.at("7а"), c.class7a, "7а");
  ExpectCounts(summary.byClass.at("7б"), c.class7b, "7б");
  ExpectCounts(summary.byVariant.at(1), c.variant1, "variant 1");
  ExpectCounts(summary.byVariant.at(2), c.variant2, "variant 2");
  // The built-in test's five tasks: nothing past 5 right, the spread ending at 5.
  std::array<int, session::kMaxTasks + 1> right{};
  std::copy(c.rightAnswers.begin(), c.rightAnswers.end(), right.begin());
  EXPECT_EQ(summary.all.rightAnswers, right);
  EXPECT_EQ(summary.all.SpreadEnd(), 5);
  EXPECT_NEAR(summary.all.meanGrade, c.meanGrade, 1e-9);
}

class Choices : public ::testing::TestWithParam<ChoiceCase> {};

// Each pupil is counted once however many attempts are summed; the right answers and the mean
// are of the attempts shown.
TEST_P(Choices, CountPupilsOnceAndTheAttemptsShown) {
  const Document document = Document::Parse(Attempted());
  Filter filter;
  filter.attempts = GetParam().attempts;
  ExpectSummary(Summarize(document, Select(document, filter)), GetParam());
}

// The window's table gives the same, once it has told the pupils apart, and keeps them as the
// file grows and a later attempt takes an earlier one's place.
TEST_P(Choices, TheTableSumsAsTheRowsShown) {
  Table table;
  Filter filter;
  filter.attempts = GetParam().attempts;
  // Set before Reset, so the file is loaded with the choice of attempts already in force.
  table.SetFilter(filter);
  const std::string& bytes = Attempted();
  table.Reset(Document::Parse(bytes));
  table.attempt(0);  // waits for the pupils' attempts to be counted
  ExpectSummary(table.summary(), GetParam());

  Table growing;
  growing.SetFilter(filter);
  // The cut falls between whole lines: six records come first, then the note and the last attempt
  // of Иванов of 7а. Under Last that attempt with 3 right must displace his 5; under First and
  // Best the sums stay as they were; under All it is simply added.
  const std::size_t half = bytes.find("проверено");
  growing.Reset(Document::Parse(bytes.substr(0, half)));
  // Append has to be given an observer of row changes; this one ignores them, since only the sums
  // are compared here.
  struct : RowObserver {
    void Removing(std::size_t) override {}
    void Removed() override {}
    void Inserting(std::size_t) override {}
    void Inserted() override {}
  } quiet;
  ASSERT_TRUE(growing.Append(bytes.substr(half), quiet));
  // No attempt(0) call comes before this, so the pupils must already be known when Append returns.
  ExpectSummary(growing.summary(), GetParam());
}

// Best, traced: the attempts kept have 5, 1, 4 and 3 right, making 13 over 4. The 5 was scored in
// variant 2, so that variant has two attempts and variant 1 only Петров's, whereas First and Last
// have it the other way round.
INSTANTIATE_TEST_SUITE_P(Attempts, Choices,
                         ::testing::Values(
                             // Иванов of 7а 2, 5, 3 right; Ким 0, 1; Петров 4; Иванов of 7б 3.
                             ChoiceCase{"All",
                                        Attempts::All,
                                        {7, 4},
                                        {4, 2},
                                        {3, 2},
                                        {3, 2},
                                        {3, 2},
                                        {1, 1, 1, 2, 1, 1},
                                        18.0 / 7},
                             ChoiceCase{"First",
                                        Attempts::First,
                                        {4, 4},
                                        {2, 2},
                                        {2, 2},
                                        {2, 2},
                                        {1, 1},
                                        {1, 0, 1, 1, 1, 0},
                                        9.0 / 4},
                             ChoiceCase{"Last",
                                        Attempts::Last,
                                        {4, 4},
                                        {2, 2},
                                        {2, 2},
                                        {2, 2},
                                        {1, 1},
                                        {0, 1, 0, 2, 1, 0},
                                        11.0 / 4},
                             ChoiceCase{"Best",
                                        Attempts::Best,
                                        {4, 4},
                                        {2, 2},
                                        {2, 2},
                                        {1, 1},
                                        {2, 2},
                                        {0, 1, 0, 1, 1, 1},
                                        13.0 / 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fresh file's rows are summed at once, its pupils once its attempts are counted.
TEST(Summary, PupilsFollowOnceTheirAttemptsAreCounted) {
  Table table;
  table.Reset(Document::Parse(Attempted()));
  const Summary early = table.summary();
  EXPECT_EQ(early.all.attempts, 7);
  // Counting may or may not have finished by now, so both states are accepted, but until the
  // pupils are known their number must read 0 and not a partial count.
  EXPECT_EQ(early.all.pupils, early.pupilsKnown ? 4 : 0);
  table.attempt(0);
  const Summary counted = table.summary();
  EXPECT_TRUE(counted.pupilsKnown);
  EXPECT_EQ(counted.all.pupils, 4);
  EXPECT_EQ(counted.byClass.at("7а").pupils, 2);
}

}  // namespace
}  // namespace journal
