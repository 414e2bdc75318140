/*
 * Checks what test records and their attempts file give on export: the CSV bytes, the workbook's
 * cells and number formats, the sums sheet and the span of start times. The fixture parses both
 * inputs afresh for each test, ShownOf joins them, and the result goes to ToCsv, ToXlsx or SpanOf
 * together with indexes of the rows to show. Workbooks are unzipped and read back cell by cell as
 * text, where "n:" starts a number and "s:" a string.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/TakenFixture.h"
#include "ZipRead.h"
#include "journal/Csv.h"
#include "journal/Selection.h"
#include "journal/Shown.h"
#include "journal/Xlsx.h"

namespace journal {
namespace {

using testing::Cells;
using testing::NumberFormat;

// The fixture's records with and without their attempts file.
class Taken : public ::testing::Test {
 protected:
  // Must stay above the row list, which is initialised from it: members are built in the order
  // they are declared.
  const Document document = Document::Parse(support::TakenRecords());
  const std::vector<Details> attempts = record::ParseDetails(support::TakenDetails());
  const std::vector<std::size_t> all = Select(document, {});

  // Exports the rows and unzips the bytes into parts keyed by their path. Empty bytes mean the
  // export failed, with the reason in the error text. The check is an EXPECT because ASSERT cannot
  // be used in a function that returns a value.
  std::map<std::string, std::string> Book(const Shown& shown, const std::vector<std::size_t>& rows,
                                          Attempts choice = Attempts::All) const {
    std::string error;
    const std::string bytes = ToXlsx(document, rows, error, nullptr, &shown, choice);
    EXPECT_FALSE(bytes.empty()) << error;
    return testing::Unzip(bytes);
  }
};

constexpr const char* kRecordsSheet = "xl/worksheets/sheet1.xml";
constexpr const char* kSumsSheet = "xl/worksheets/sheet2.xml";

TEST_F(Taken, CsvGetsWhenHowLongAndWhereAfterItsNineColumns) {
  // Four details for five records: Орлов has none, so his row must end in four empty cells and not
  // take a neighbour's.
  ASSERT_EQ(attempts.size(), 4u);
  const Shown shown = ShownOf(document, &attempts);
  // The semicolon in "PC;02" forces quotes, as it is also the separator. Зуева keeps her computer
  // although her date, start and duration are empty: one unreadable value does not blank the
  // others.
  EXPECT_EQ(ToCsv(document, all, &shown),
            "\xEF\xBB\xBF"
            "№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;Оценка;"
            "Дата;Начало;Длительность;Компьютер\r\n"
            "1;Белова;Мария;7а;1;3;2;5;3;21.12.2026;09:05;0:12:34;PC-01\r\n"
            "2;Ким;Ян;7а;2;5;0;5;5;21.12.2026;09:07;0:08:00;\"PC;02\"\r\n"
            "3;Белова;Мария;7а;1;4;1;5;4;22.12.2026;10:00;0:06:05;PC-01\r\n"
            "4;Орлов;Пётр;7б;3;2;3;5;2;;;;\r\n"
            "5;Зуева;Ольга;7б;4;1;4;5;1;;;;PC-05\r\n");
}

// Without an attempts file, or with an empty one, the CSV is the nine columns it always was.
TEST_F(Taken, CsvWithoutDetailsKeepsItsBytes) {
  const std::string plain = ToCsv(document, all);
  EXPECT_EQ(plain.substr(0, plain.find("\r\n")),
            "\xEF\xBB\xBF№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;Оценка");
  const std::vector<Details> none;
  // A null list still leaves the attempt numbers known, as the workbook's column J shows, yet the
  // CSV must not change by a byte for them.
  for (const Shown& shown : {Shown(), ShownOf(document, nullptr), ShownOf(document, &none)}) {
    EXPECT_EQ(ToCsv(document, all, &shown), plain);
  }
}

TEST_F(Taken, WorkbookHasRealDatesAndTimesAndMarksLaterAttempts) {
  const auto book = Book(ShownOf(document, &attempts), all);
  const auto cells = Cells(book, kRecordsSheet);
  // The header takes row 1, so the record with index i is in row i + 2. An absent cell reads as
  // "(none)" instead of throwing from the map.
  const auto at = [&](const std::string& cell) {
    return cells.count(cell) ? cells.at(cell) : std::string("(none)");
  };
  // No expected value is negative, so -1 for a cell that is missing or holds text fails the
  // comparison.
  const auto number = [&](const std::string& cell) {
    return at(cell).starts_with("n:") ? std::stod(at(cell).substr(2)) : -1.0;
  };
  EXPECT_EQ(at("J1"), "s:Попытка");
  EXPECT_EQ(at("K1"), "s:Дата");
  EXPECT_EQ(at("L1"), "s:Начало");
  EXPECT_EQ(at("M1"), "s:Длительность");
  EXPECT_EQ(at("N1"), "s:Компьютер");
  // Белова's second attempt is marked, her first and Ким's only one are not.
  EXPECT_EQ(at("J2"), "(none)");
  EXPECT_EQ(at("J3"), "(none)");
  EXPECT_EQ(at("J4"), "n:2");
  // The cell holds the plain number 2 and the format adds the words, so it still sorts and sums as
  // a number.
  EXPECT_EQ(NumberFormat(book, kRecordsSheet, "J4"), "0\"-я попытка\"");

  struct Expected {
    const char* cell;
    double value;  // in days, as a spreadsheet counts dates and times
    const char* format;
  };
  // Times are fractions of a day: 12:34 is 12 * 60 + 34 = 754 seconds, over 86400. The start in L2
  // keeps its 10 seconds although its format shows hours and minutes.
  const Expected dates[] = {
      {"K2", 46377, "dd.mm.yyyy"},  // 21.12.2026
      {"L2", (9 * 3600 + 5 * 60 + 10) / 86400.0, "hh:mm"},
      {"M2", 754 / 86400.0, "[m]:ss"},  // 12:34
      {"M3", 480 / 86400.0, "[m]:ss"},  // 8:00.4, to the second
      {"K4", 46378, "dd.mm.yyyy"},
      {"L4", 10 / 24.0, "hh:mm"},
      {"M4", 365 / 86400.0, "[m]:ss"},
  };
  for (const Expected& e : dates) {
    // The tolerance is under a thousandth of a second, so the 0.4 seconds dropped from M3 would be
    // noticed if they came through.
    EXPECT_NEAR(number(e.cell), e.value, 1e-9) << e.cell << " " << at(e.cell);
    EXPECT_EQ(NumberFormat(book, kRecordsSheet, e.cell), e.format) << e.cell;
  }
  EXPECT_EQ(at("N2"), "s:PC-01");
  EXPECT_EQ(at("N3"), "s:PC;02");
  // Орлов's attempt is not in the file; Зуева's start and so her duration are unreadable.
  for (const char* empty : {"K5", "L5", "M5", "N5", "K6", "L6", "M6"}) {
    EXPECT_EQ(at(empty), "(none)") << empty;
  }
  EXPECT_EQ(at("N6"), "s:PC-05");
}

TEST_F(Taken, WorkbookWithoutDetailsHasNoColumnsOfThem) {
  // Column J comes from the records alone, so it stays without an attempts file; the columns from
  // K on go, headers included.
  const auto cells = Cells(Book(ShownOf(document, nullptr), all), kRecordsSheet);
  EXPECT_EQ(cells.at("J1"), "s:Попытка");
  EXPECT_EQ(cells.at("J4"), "n:2");
  for (const char* cell : {"K1", "K2", "N1"}) {
    EXPECT_EQ(cells.count(cell), 0u) << cell;
  }
}

// The sums count what the rows shown are: with every attempt, the attempts and the pupils
// apart; with one attempt a pupil, the pupils, and the counts of right answers say so.
struct SumsCase {
  const char* name;
  Attempts choice;
  // Indexes into the document's records, from 0.
  std::vector<std::size_t> rows;
  std::map<std::string, std::string> cells;
  const char* counted;  // how the note under the sums ends
};

class TakenSums : public Taken, public ::testing::WithParamInterface<SumsCase> {};

TEST_P(TakenSums, FollowTheChoiceShown) {
  const SumsCase& c = GetParam();
  // The rows are listed by hand and must agree with the choice: for the last attempts index 0 is
  // left out, because index 2 is Белова's later attempt.
  const auto cells = Cells(Book(ShownOf(document, &attempts), c.rows, c.choice), kSumsSheet);
  for (const auto& [cell, value] : c.cells) {
    EXPECT_EQ(cells.count(cell) ? cells.at(cell) : "(none)", value) << cell;
  }
  std::string note;
  for (const auto& [cell, value] : cells) {
    // The note is found by how it starts, not by its cell. If there is none, the text stays empty
    // and the check of its ending fails.
    if (value.starts_with("s:Столбцы")) {
      note = value;
    }
  }
  EXPECT_TRUE(note.ends_with(c.counted)) << note;
}

// With every attempt the grades 3, 5, 4, 2, 1 average 15 / 5 = 3; without Белова's first they
// average 12 / 4 = 3. Dropping the attempts column moves the counts one column left: 3 right is in
// H in the first case and in G in the second, so J is empty there.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakenSums,
    ::testing::Values(SumsCase{"EveryAttempt",
                               Attempts::All,
                               {0, 1, 2, 3, 4},
                               {{"B1", "s:Учеников"},
                                {"C1", "s:Попыток"},
                                {"D1", "s:Средняя оценка"},
                                {"E1", "s:0 правильных"},
                                {"B2", "n:4"},
                                {"C2", "n:5"},
                                {"D2", "n:3"},
                                {"A4", "s:Класс 7а"},
                                {"B4", "n:2"},
                                {"C4", "n:3"},
                                {"H4", "n:1"},  // one attempt of 3 right
                                {"I4", "n:1"},
                                {"J4", "n:1"}},
                               "считают попытки: показаны все попытки."},
                      SumsCase{"LastOfEach",
                               Attempts::Last,
                               {1, 2, 3, 4},
                               {{"B1", "s:Учеников"},
                                {"C1", "s:Средняя оценка"},
                                {"J1", "(none)"},
                                {"B2", "n:4"},
                                {"C2", "n:3"},
                                {"B4", "n:2"},
                                {"G4", "n:0"},  // Белова's first attempt is not counted
                                {"H4", "n:1"},
                                {"I4", "n:1"}},
                               "считают учеников по последней попытке каждого."}),
    [](const ::testing::TestParamInfo<SumsCase>& info) { return info.param.name; });

TEST_F(Taken, SpanIsOfTheRowsShownWhoseStartIsKnown) {
  const Shown shown = ShownOf(document, &attempts);
  EXPECT_EQ(AttemptMark(1), "");
  EXPECT_EQ(AttemptMark(2), "2-я попытка");
  const auto span = SpanOf(shown, all);
  ASSERT_TRUE(span);
  EXPECT_EQ(span->first->Date() + " " + span->first->StartTime(), "21.12.2026 09:05");
  EXPECT_EQ(span->last->Date() + " " + span->last->StartTime(), "22.12.2026 10:00");
  // Rows given out of order: the span goes by start time, not by the order of the rows.
  const auto first = SpanOf(shown, {1, 0});
  ASSERT_TRUE(first);
  EXPECT_EQ(first->first->StartTime(), "09:05");
  EXPECT_EQ(first->last->StartTime(), "09:07");
  EXPECT_FALSE(SpanOf(shown, {3, 4}));  // none paired, or no start known
  EXPECT_FALSE(SpanOf(ShownOf(document, nullptr), all));
}

}  // namespace
}  // namespace journal
