/*
 * Builds workbooks with ToXlsx from small documents, unzips the bytes and checks the XML parts
 * inside. The rows come from Select, and an empty result means failure, with the reason left in
 * the error string. Cells turns a sheet into a map from cell address to value, where "s:" marks
 * text and "n:" a number. Records are on sheet 1 and sums on sheet 2, and sheet 3 appears when
 * task sums are passed in.
 */
#include <gtest/gtest.h>

#include <regex>

#include "../support/TestSupport.h"
#include "ZipRead.h"
#include "journal/Columns.h"
#include "journal/Selection.h"
#include "journal/Xlsx.h"
#include "record/Record.h"
#include "text/Utf8.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

using testing::Cells;

TEST(Xlsx, KeepsNamesAsTextAndFiguresAsNumbersInTwoSheets) {
  // The names and classes are chosen to tempt a spreadsheet: "=1+1" looks like a formula, "1e5"
  // and "01" like numbers. All of them must stay text.
  const Document document =
      Document::Parse(BuildRecord(Figures("=1+1", "Анна", "01", 2, 4)) + "заметка\r\n" +
                      BuildRecord(Figures("Ёлкин", "1e5", "7 А", 1, 5)) +
                      BuildRecord(Figures("Белова", "Мария", "7а", 3, 2)));
  std::string error;
  const std::string bytes = ToXlsx(document, Select(document, {}), error);
  ASSERT_FALSE(bytes.empty()) << error;
  const std::map<std::string, std::string> book = testing::Unzip(bytes);
  ASSERT_TRUE(book.count("xl/workbook.xml")) << "not a zip of a workbook";
  EXPECT_NE(book.at("xl/workbook.xml").find("name=\"Записи\""), std::string::npos);
  EXPECT_NE(book.at("xl/workbook.xml").find("name=\"Итоги\""), std::string::npos);

  const auto records = Cells(book, "xl/worksheets/sheet1.xml");
  // Rows are numbered from 1 with the header first, so record n is in row n + 1 and the note
  // leaves no gap: Белова, after the note, is number 3 in row 4.
  const std::map<std::string, std::string> expected = {
      {"A1", "s:№"}, {"B1", "s:Фамилия"}, {"I1", "s:Оценка"},  // header
      {"A2", "n:1"}, {"B2", "s:=1+1"},    {"C2", "s:Анна"},   {"D2", "s:01"},
      {"E2", "n:2"}, {"F2", "n:4"},       {"G2", "n:1"},      {"H2", "n:5"},
      {"I2", "n:4"}, {"B3", "s:Ёлкин"},   {"C3", "s:1e5"},    {"D3", "s:7 А"},
      {"I3", "n:5"}, {"A4", "n:3"},       {"D4", "s:7а"},     {"I4", "n:2"}};
  for (const auto& [cell, value] : expected) {
    // An absent cell is reported as "(none)" beside its address; at() alone would throw and end
    // the test at the first one.
    EXPECT_EQ(records.count(cell) ? records.at(cell) : "(none)", value) << cell;
  }
  EXPECT_EQ(records.count("A5"), 0u) << "the note is no row of the sheet";
  const std::string& sheet = book.at("xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("state=\"frozen\""), std::string::npos);
  EXPECT_NE(sheet.find("<col min=\"2\" max=\"2\" width=\"22"), std::string::npos);
  EXPECT_NE(book.at("xl/styles.xml").find("<b/>"), std::string::npos);  // the bold header

  // The sums: three pupils of an attempt each, "7 А" and "7а" one class.
  const auto sums = Cells(book, "xl/worksheets/sheet2.xml");
  EXPECT_EQ(sums.at("A2"), "s:Все ученики");
  EXPECT_EQ(sums.at("B2"), "n:3");
  EXPECT_EQ(sums.at("C2"), "n:3");
  // The grades 4, 5 and 2 give 11 / 3 = 3.666..., so only the leading digits are compared,
  // whatever the length of the written fraction.
  EXPECT_EQ(sums.at("D2").substr(0, 6), "n:3.66");
  EXPECT_EQ(sums.at("A4"), "s:Класс 01");
  EXPECT_EQ(sums.at("A5"), "s:Класс 7 А");  // as first written, both spellings seen once
  EXPECT_EQ(sums.at("B5"), "n:2");
  // An empty row parts the classes from the variants.
  EXPECT_EQ(sums.count("A6"), 0u);
  EXPECT_EQ(sums.at("A7"), "s:Вариант 1");
  EXPECT_EQ(book.count("xl/worksheets/sheet3.xml"), 0u);  // no tasks without attempts

  // With the tasks analysed, a third sheet of them.
  TaskSums t;
  t.variant = 2;
  t.task = 1;
  t.answered = 4;
  t.right = 3;
  t.chosen = {3, 1, 0, 0};
  t.rightOption = 1;
  t.medianSeconds = 12.5;
  const std::vector<TaskSums> tasks = {t};
  const std::map<std::string, std::string> withTasks =
      testing::Unzip(ToXlsx(document, Select(document, {}), error, &tasks));
  ASSERT_TRUE(withTasks.count("xl/worksheets/sheet3.xml")) << error;
  EXPECT_NE(withTasks.at("xl/workbook.xml").find("name=\"Задания\""), std::string::npos);
  const auto cells = Cells(withTasks, "xl/worksheets/sheet3.xml");
  EXPECT_EQ(cells.at("D1"), "s:Правильно, %");
  EXPECT_EQ(cells.at("D2"), "n:75");
  EXPECT_EQ(cells.at("E2"), "n:3");
  EXPECT_EQ(cells.at("I2"), "n:1");
  EXPECT_EQ(cells.at("J2"), "n:12.5");
}

// Every sheet prints on A4, landscape for their width, as wide as the page and as long as it
// takes, its header row on each page; the tasks' columns are as wide as their titles.
TEST(Xlsx, EverySheetPrintsOnA4WithItsHeaderOnEachPage) {
  const Document document = Document::Parse(BuildRecord(Figures("Белова", "Мария", "7а", 3, 2)));
  TaskSums t;
  t.variant = 3;
  t.task = 1;
  t.answered = 1;
  const std::vector<TaskSums> tasks = {t};
  std::string error;
  const std::map<std::string, std::string> book =
      testing::Unzip(ToXlsx(document, Select(document, {}), error, &tasks));
  ASSERT_TRUE(book.count("xl/worksheets/sheet3.xml")) << error;
  const std::string& workbook = book.at("xl/workbook.xml");
  const char* const names[] = {"Записи", "Итоги", "Задания"};
  for (int k = 0; k < 3; ++k) {
    // Sheet files are numbered from 1, but localSheetId counts from 0, hence k + 1 here and plain
    // k in the print titles below.
    const std::string& sheet = book.at("xl/worksheets/sheet" + std::to_string(k + 1) + ".xml");
    // This flag is what makes a spreadsheet heed the fit settings of pageSetup; a fitToHeight of 0
    // there leaves the number of pages down open.
    EXPECT_NE(sheet.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos) << names[k];
    EXPECT_NE(
        sheet.find("<pageSetup paperSize=\"9\" fitToHeight=\"0\" orientation=\"landscape\"/>"),
        std::string::npos)
        << names[k];
    const std::string titles = "<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"" +
                               std::to_string(k) + "\">'" + names[k] + "'!$1:$1</definedName>";
    EXPECT_NE(workbook.find(titles), std::string::npos) << names[k] << "\n" << workbook;
  }
  const std::string& sheet = book.at("xl/worksheets/sheet3.xml");
  for (int c = 0; c < kTaskColumnCount; ++c) {
    const std::string title = TaskColumnTitle(static_cast<TaskColumn>(c));
    const std::regex col("<col min=\"" + std::to_string(c + 1) + "\" max=\"" +
                         std::to_string(c + 1) + "\" width=\"([0-9.]+)\"");
    std::smatch found;
    // Must stop the test here: without a match found[1] is empty and std::stod would throw.
    ASSERT_TRUE(std::regex_search(sheet, found, col)) << title;
    // Counts characters and not bytes, as a Cyrillic letter takes two bytes in UTF-8. "Правильно,
    // %" has 12 characters, so its width must lie between 13 and 16.
    const double chars = static_cast<double>(text::DecodeUtf8(title).size());
    const double width = std::stod(found[1]);
    EXPECT_GE(width, chars + 1) << title;  // the bold title fits
    EXPECT_LE(width, chars + 4) << title;  // and no more than it needs
  }
}

}  // namespace
}  // namespace journal

namespace journal {
namespace {

// A teacher's test of three tasks: its sums go up to 3 right, its tasks leave a missing option
// and an unknown right option empty, and the workbook names the test.
TEST(Xlsx, ATestFilesWorkbookNamesItAndKeepsToItsTasks) {
  std::string results;
  for (const int right : {3, 1}) {
    session::ResultFigures f = Figures("Ким", "Анна", "7б", 1, right);
    // Overrides the counts so that right and wrong make 3, the length of this test: 3 and 0 for
    // the first attempt, 1 and 2 for the second.
    f.IncorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(3 - right));
    f.AnsweredCount = session::SessionValue::Integer(3);
    results += BuildRecord(f);
  }
  const Document document = Document::Parse(results);
  TaskSums twoOptions;
  twoOptions.variant = 1;
  twoOptions.task = 1;
  twoOptions.answered = 2;
  twoOptions.right = 1;
  twoOptions.chosen = {1, 1, 0, 0};
  // The task has just two options, so the last two zeros in chosen mean options that do not exist
  // and not options nobody chose.
  twoOptions.options = 2;
  twoOptions.rightOption = 0;  // not known without the test file
  const std::vector<TaskSums> tasks = {twoOptions};
  std::string error;
  const std::string bytes =
      ToXlsx(document, Select(document, {}), error, &tasks, nullptr, Attempts::All, "Дроби");
  ASSERT_FALSE(bytes.empty()) << error;
  const std::map<std::string, std::string> book = testing::Unzip(bytes);
  const auto sums = Cells(book, "xl/worksheets/sheet2.xml");
  // "", pupils, attempts, mean, then 0 to 3 right: E to H.
  EXPECT_EQ(sums.at("E1"), "s:0 правильных");
  EXPECT_EQ(sums.at("F1"), "s:1 правильный");
  EXPECT_EQ(sums.at("H1"), "s:3 правильных");
  EXPECT_EQ(sums.count("I1"), 0u);
  EXPECT_EQ(sums.at("F2"), "n:1");
  EXPECT_EQ(sums.at("H2"), "n:1");
  // The name is looked for in every cell, so the test does not depend on where the sheet puts it.
  bool named = false;
  for (const auto& [cell, value] : sums) {
    named = named || value == "s:Тест: Дроби";
  }
  EXPECT_TRUE(named);
  ASSERT_TRUE(book.count("docProps/core.xml"));
  EXPECT_NE(book.at("docProps/core.xml").find("Тест: Дроби"), std::string::npos);
  const auto taskCells = Cells(book, "xl/worksheets/sheet3.xml");
  // Builds an address such as E2 from the column's place in the enum, 0 being A. One letter is
  // enough while there are no more than 26 columns.
  const auto at = [](TaskColumn column, int row) {
    return std::string(1, static_cast<char>('A' + static_cast<int>(column))) + std::to_string(row);
  };
  EXPECT_EQ(taskCells.at(at(TaskColumn::Option1, 2)), "n:1");
  EXPECT_EQ(taskCells.at(at(TaskColumn::Option2, 2)), "n:1");
  // What is not there or not known has no cell at all; a 0 would read as an option nobody chose.
  EXPECT_EQ(taskCells.count(at(TaskColumn::Option3, 2)), 0u);
  EXPECT_EQ(taskCells.count(at(TaskColumn::RightOption, 2)), 0u);
}

}  // namespace
}  // namespace journal
