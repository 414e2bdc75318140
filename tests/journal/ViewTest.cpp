/*
 * Parses small results files built in memory and checks how their rows are chosen, sorted, summed,
 * written as CSV and compared with a class list. Select returns indices into document.entries(),
 * Sort reorders those indices in place, and Summarize and ToCsv take them as they stand, so a test
 * selects first and sorts only where order matters. The View fixture holds one mixed document for
 * the table tests, and Repeats holds one with several attempts of a pupil. Parameterised suites
 * cover sort orders, pairs of names and CSV cells.
 */
#include <gtest/gtest.h>

#include "../support/TestSupport.h"
#include "journal/ClassList.h"
#include "journal/Collation.h"
#include "journal/Columns.h"
#include "journal/Csv.h"
#include "journal/Selection.h"
#include "journal/Summary.h"
#include "record/Record.h"
#include "text/Cp1251.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

// A class's results in the order they were written, with a teacher's note among them.
class View : public ::testing::Test {
 protected:
  // Figures takes surname, first name, class, variant and right answers. The note becomes entry 2,
  // so the records are entries 0, 1, 3, 4 and 5; the tests below rely on this order and on the
  // grades 3, 5, 2, 5 and 0.
  View()
      : document(Document::Parse(BuildRecord(Figures("Яковлев", "Иван", "10а", 1, 3)) +
                                 BuildRecord(Figures("ёлкин", "Пётр", "7б", 2, 5)) + "заметка\r\n" +
                                 BuildRecord(Figures("Ежов", "Анна", "7а", 1, 2)) +
                                 BuildRecord(Figures("Белов; мл.", "Лев \"Л\"", "9в", 2, 5)) +
                                 BuildRecord(Figures("Zimin", " Ян ", "7б", 3, 0)))) {}

  // A note has no record to take a cell from, so a dash marks its place among the rows.
  std::vector<std::string> Column(const std::vector<std::size_t>& rows, journal::Column c) {
    std::vector<std::string> cells;
    for (const std::size_t i : rows) {
      const Entry& e = document.entries()[i];
      cells.push_back(e.isRecord ? CellText(document, e, c) : "—");
    }
    return cells;
  }
  Document document;
};

using Cells = std::vector<std::string>;

TEST_F(View, FileOrderWithTheNoteShownWhenNothingIsFiltered) {
  EXPECT_EQ(Column(Select(document, {}), Column::Surname),
            (Cells{"Яковлев", "ёлкин", "—", "Ежов", "Белов; мл.", "Zimin"}));
  // Numbers count records and not entries: Ежов is entry 3, counted from 0 with the note before
  // it, and has number 3.
  EXPECT_EQ(Column(Select(document, {}), Column::Number), (Cells{"1", "2", "—", "3", "4", "5"}));
}

struct SortCase {
  const char* name;
  journal::Column column;
  bool ascending;
  Cells expected;
};

// gtest finds this overload by the type of its argument and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const SortCase& c, std::ostream* os) {
  *os << c.name;
}

// Joins View's document with a parameter; TEST_P needs both the fixture and WithParamInterface in
// one class.
class Sorting : public View, public ::testing::WithParamInterface<SortCase> {};

TEST_P(Sorting, OrdersRowsAndKeepsNotesLast) {
  std::vector<std::size_t> rows = Select(document, {});
  Sort(document, rows, GetParam().column, GetParam().ascending);
  // The note's dash is expected at the end whichever way the rows are sorted, so descending order
  // is not simply the ascending list turned round.
  EXPECT_EQ(Column(rows, GetParam().column), GetParam().expected);
}

// Classes compare by their number first, so 10а follows 9в, where plain text order would put it
// before 7а. The lambda turns each case's name into part of the test's name, so it must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Sorting,
    ::testing::Values(
        // Latin before Cyrillic, case aside, ё right after е.
        SortCase{"SurnamesInRussianOrder",
                 Column::Surname,
                 true,
                 {"Zimin", "Белов; мл.", "Ежов", "ёлкин", "Яковлев", "—"}},
        SortCase{"SurnamesBackwards",
                 Column::Surname,
                 false,
                 {"Яковлев", "ёлкин", "Ежов", "Белов; мл.", "Zimin", "—"}},
        SortCase{"ClassesInSchoolOrder", Column::Klass, true, {"7а", "7б", "7б", "9в", "10а", "—"}},
        SortCase{"GradesKeepFileOrderAmongEquals",
                 Column::Grade,
                 false,
                 {"5", "5", "3", "2", "0", "—"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One name written in both encodings is one name: its rows keep file order either way.
TEST(Sorting, KeepsFileOrderAmongOneNameInBothEncodings) {
  const std::string cp = BuildRecord(Figures("Ежов", "Иван", "7а", 1, 1));
  const std::string other = BuildRecord(Figures("Белов", "Иван", "7а", 1, 1));
  // BuildRecord gives Windows-1251 bytes and DecodeCp1251 the same record in UTF-8. Ежов is
  // therefore entries 0, 1 and 3, and Белов entries 2 and 4, each in both encodings.
  const Document document =
      Document::Parse(cp + text::DecodeCp1251(cp) + other + cp + text::DecodeCp1251(other));
  for (const bool ascending : {true, false}) {
    std::vector<std::size_t> rows = Select(document, {});
    Sort(document, rows, Column::Surname, ascending);
    // Descending order swaps the groups but not the rows inside them: 0, 1, 3 and then 2, 4.
    // Reversing the ascending rows would give 3, 1, 0, 4, 2.
    EXPECT_EQ(rows, ascending ? (std::vector<std::size_t>{2, 4, 0, 1, 3})
                              : (std::vector<std::size_t>{0, 1, 3, 2, 4}));
  }
}

struct OrderCase {
  const char* first;
  const char* second;
};

class DictionaryOrder : public ::testing::TestWithParam<OrderCase> {};

// Each pair is compared both ways round, so a comparison that merely calls the names equal fails
// too.
TEST_P(DictionaryOrder, PutsTheFirstBeforeTheSecond) {
  EXPECT_LT(CompareNames(GetParam().first, GetParam().second), 0);
  EXPECT_GT(CompareNames(GetParam().second, GetParam().first), 0);
  // The table's sort keys order them the same, written in either encoding.
  const std::string second = BuildRecord(Figures(GetParam().second, "", "", 1, 1));
  const std::string first = BuildRecord(Figures(GetParam().first, "", "", 1, 1));
  // The second name is written first in the file, so ascending order has to move the rows to 1, 0.
  // The first name stays in Windows-1251 while the other comes in either encoding, which makes one
  // pass compare across encodings.
  for (const std::string& bytes : {second + first, text::DecodeCp1251(second) + first}) {
    const Document document = Document::Parse(bytes);
    std::vector<std::size_t> rows = Select(document, {});
    Sort(document, rows, Column::Surname, true);
    EXPECT_EQ(rows, (std::vector<std::size_t>{1, 0}));
    Sort(document, rows, Column::Surname, false);
    EXPECT_EQ(rows, (std::vector<std::size_t>{0, 1}));
  }
}

// Ёжиков precedes Ежов because with ё read as е both begin with "еж", and и comes before о. Only
// when the letters and the length agree does case decide, and ё after that. The tests are named by
// index, since gtest accepts no Cyrillic letters there.
INSTANTIATE_TEST_SUITE_P(
    Russian, DictionaryOrder,
    ::testing::Values(OrderCase{"Ёжиков", "Ежов"},        // ё is е while letters differ
                      OrderCase{"Фёдоров", "Федорова"},   // a shorter name first
                      OrderCase{"Федорова", "Фёдорова"},  // ё after е when all else is equal
                      OrderCase{"ежов", "Ежов"},          // case before ё, small letters first
                      OrderCase{"ёжов", "Ежов"},          // case outranks ё
                      OrderCase{"Ёлкин", "Жуков"}, OrderCase{"Zimin", "Аня"},
                      OrderCase{"Анна", "Яна"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// A plain TEST may share this suite's name, because the parameterised tests run under the prefix
// "Russian/" and so count as another suite.
TEST(DictionaryOrder, SameNameIsEqual) {
  EXPECT_EQ(CompareNames("Фёдорова", "Фёдорова"), 0);
}

TEST_F(View, FiltersByClassVariantAndNameAndHidesNotes) {
  Filter filter;
  filter.klass = "7б";
  EXPECT_EQ(Column(Select(document, filter), Column::Surname), (Cells{"ёлкин", "Zimin"}));
  // Conditions add up: the class 7б set above still holds, so of its two pupils only the one with
  // variant 3 is left.
  filter.variant = 3;
  EXPECT_EQ(Column(Select(document, filter), Column::Surname), (Cells{"Zimin"}));
  Filter search;
  // The text is looked for anywhere in the name, not only at its start: "ел" begins ёлкин and
  // stands inside Белов.
  search.search = "ЕЛ";  // any case, ё found by е
  EXPECT_EQ(Column(Select(document, search), Column::Surname), (Cells{"ёлкин", "Белов; мл."}));
  search.search = "ян";  // first names too
  EXPECT_EQ(Column(Select(document, search), Column::Surname), (Cells{"Zimin"}));
}

TEST_F(View, SumsTheRowsShown) {
  // The mean is (3 + 5 + 2 + 5 + 0) / 5 = 3.0, the note left out. rightAnswers[k] counts the
  // records with k right answers: one each with 0, 2 and 3, and two with 5.
  const Summary all = Summarize(document, Select(document, {}));
  EXPECT_EQ(all.all.pupils, 5);
  EXPECT_DOUBLE_EQ(all.all.meanGrade, 3.0);
  EXPECT_EQ(std::vector<int>(all.all.rightAnswers.begin(), all.all.rightAnswers.begin() + 6),
            (std::vector<int>{1, 0, 1, 1, 0, 2}));
  EXPECT_EQ(all.all.SpreadEnd(), 5);
  EXPECT_EQ(all.byClass.at("7б").pupils, 2);
  EXPECT_DOUBLE_EQ(all.byClass.at("7б").meanGrade, 2.5);
  EXPECT_EQ(all.byVariant.at(2).rightAnswers[5], 2);
  Filter filter;
  filter.variant = 1;
  // Sums cover just the rows passed in: variant 1 leaves grades 3 and 2, a mean of 2.5.
  const Summary one = Summarize(document, Select(document, filter));
  EXPECT_EQ(one.all.pupils, 2);
  EXPECT_DOUBLE_EQ(one.all.meanGrade, 2.5);
  EXPECT_EQ(Classes(document), (Cells{"7а", "7б", "9в", "10а"}));
}

TEST_F(View, CsvForARussianSpreadsheet) {
  std::vector<std::size_t> rows = Select(document, {});
  Sort(document, rows, Column::Surname, true);
  // The first column is the record's number in the file and not its place in the table, so the
  // sorted rows run 5, 4, 3, 2, 1. The note is among the rows but gets no line. A field with a
  // semicolon or a quote is quoted and its quotes doubled, while the spaces around Ян stay.
  EXPECT_EQ(ToCsv(document, rows),
            "\xEF\xBB\xBF"
            "№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;Оценка\r\n"
            "5;Zimin; Ян ;7б;3;0;5;5;0\r\n"
            "4;\"Белов; мл.\";\"Лев \"\"Л\"\"\";9в;2;5;0;5;5\r\n"
            "3;Ежов;Анна;7а;1;2;3;5;2\r\n"
            "2;ёлкин;Пётр;7б;2;5;0;5;5\r\n"
            "1;Яковлев;Иван;10а;1;3;2;5;3\r\n");
}

// Spaces, case and Latin letters that look like Cyrillic ones make no difference to a class key.
TEST(Grouping, SpellingsOfOneClassAreOneClass) {
  for (const char* same : {"7а", "7 А", "7А", "7a", " 7A "}) {
    EXPECT_EQ(ClassKey(same), ClassKey("7а")) << same;
  }
  EXPECT_NE(ClassKey("7б"), ClassKey("7а"));
  EXPECT_EQ(ClassKey("10 в"), ClassKey("10B"));
}

// A pupil's key, read straight from the file in either encoding: outer spaces, case and ё
// aside, inner spaces kept, the class by its key.
TEST(Grouping, APupilIsKnownInEitherEncoding) {
  const std::string record = BuildRecord(Figures("  Ёлкина  Мл ", " АННА", "7 A", 1, 1));
  for (const std::string& bytes : {record, text::DecodeCp1251(record)}) {
    const Document d = Document::Parse(bytes);
    ASSERT_EQ(d.recordCount(), 1u);
    // The key is surname, first name and class key, joined by line breaks. The names come out in
    // lower-case UTF-8 even from a Windows-1251 file.
    EXPECT_EQ(PupilKey(d, d.entries()[0].record), "елкина  мл\nанна\n" + ClassKey("7а"));
  }
}

// One pupil's three attempts, spelt a little differently each time, and another pupil.
class Repeats : public ::testing::Test {
 protected:
  const Document document = Document::Parse(BuildRecord(Figures("Иванов", "Иван", "7а", 1, 2)) +
                                            BuildRecord(Figures(" иванов ", "Иван", "7 А", 2, 5)) +
                                            BuildRecord(Figures("Петров", "Пётр", "7а", 1, 4)) +
                                            BuildRecord(Figures("Иванов", "иван", "7a", 3, 3)));
  // Tells the chosen rows apart by variant: Иванов's attempts have variants 1, 2 and 3, and
  // Петров's only one has variant 1.
  std::vector<int> Variants(Attempts attempts) const {
    Filter filter;
    filter.attempts = attempts;
    std::vector<int> variants;
    for (const std::size_t i : Select(document, filter)) {
      variants.push_back(document.entries()[i].record.variant);
    }
    return variants;
  }
};

TEST_F(Repeats, AreNumberedPerPupilInFileOrder) {
  // Entries 0, 1 and 3 are one pupil despite the spaces, the case and the spelling of the class;
  // Петров in between starts his own count.
  EXPECT_EQ(AttemptNumbers(document), (std::vector<int>{1, 2, 1, 3}));
}

TEST_F(Repeats, OneAttemptPerPupilWhenAsked) {
  EXPECT_EQ(Variants(Attempts::All), (std::vector<int>{1, 2, 1, 3}));
  // The rows stay in file order whichever attempt is kept. First keeps entries 0 and 2, Last keeps
  // 2 and 3, so Петров comes first there, and Best keeps 1 and 2, as Иванов's best grade is the 5
  // of variant 2.
  EXPECT_EQ(Variants(Attempts::First), (std::vector<int>{1, 1}));
  EXPECT_EQ(Variants(Attempts::Last), (std::vector<int>{1, 3}));
  EXPECT_EQ(Variants(Attempts::Best), (std::vector<int>{2, 1}));
  Filter last;
  last.attempts = Attempts::Last;
  const Summary summary = Summarize(document, Select(document, last));
  EXPECT_EQ(summary.all.pupils, 2);
  // The last attempts have grades 4 and 3.
  EXPECT_DOUBLE_EQ(summary.all.meanGrade, 3.5);
}

TEST_F(Repeats, AClassIsShownAsItIsMostOftenSpelt) {
  // "7а" is written twice and each of the other two spellings once, so it speaks for all four
  // records.
  EXPECT_EQ(Classes(document), (std::vector<std::string>{"7а"}));
  EXPECT_EQ(Summarize(document, Select(document, {})).byClass.begin()->first, "7а");
  Filter byKey;
  byKey.klass = "7A";
  EXPECT_EQ(Select(document, byKey).size(), 4u);
}

TEST(ClassList, NamesThoseWithoutARecordInTheClass) {
  const Document document = Document::Parse(BuildRecord(Figures(" Иванова", "Мария ", "7а", 1, 4)) +
                                            BuildRecord(Figures("Петров", "Пётр", "7 А", 2, 3)) +
                                            BuildRecord(Figures("Сидоров", "Иван", "7б", 3, 5)));
  // UTF-8 and Windows-1251 lines, other case, ё as е, spaces, a blank line.
  const std::string list =
      "иванова  мария\r\n" + text::EncodeCp1251("Петров Петр") + "\r\n\r\nСидоров Иван\nКим Ли\n";
  // Gives each missing pupil as the list spells the name, with the first class the pupil was found
  // in elsewhere, if there is one, in brackets.
  const auto missing = [&](std::string_view names, const char* klass) {
    Filter filter;
    filter.klass = klass;
    std::vector<std::string> told;
    for (const NotTaken& pupil : NotYetTaken(document, names, filter).missing) {
      told.push_back(pupil.name + (pupil.elsewhere.empty() ? "" : " (" + pupil.elsewhere[0] + ")"));
    }
    return told;
  };
  // For class 7a Сидоров counts as missing although he has a record, because it is in 7б; the
  // answer says where. With no class set a record in any class will do, and only Ким Ли is left.
  EXPECT_EQ(missing(list, "7a"), (std::vector<std::string>{"Сидоров Иван (7б)", "Ким Ли"}));
  EXPECT_EQ(missing(list, ""), (std::vector<std::string>{"Ким Ли"}));
  EXPECT_TRUE(missing("", "7а").empty());
}

struct CsvCase {
  const char* name;
  std::string surname;  // as the file holds it, UTF-8
  std::string field;    // as the CSV writes it
};

class CsvCells : public ::testing::TestWithParam<CsvCase> {};

// What a spreadsheet would run as a formula is kept text by a leading apostrophe.
TEST_P(CsvCells, KeepTextThatASpreadsheetWouldRun) {
  // X holds the surname's place while the record is built. The record is then turned into UTF-8
  // and the case's surname is put in as raw bytes, so it reaches the parser exactly as a file
  // would hold it.
  const Document document = Document::Parse(
      "\xEF\xBB\xBF" + text::DecodeCp1251(BuildRecord(Figures("X", "Анна", "7б", 1, 4))));
  std::string bytes(document.bytes());
  bytes.replace(bytes.find("X"), 1, GetParam().surname);
  const Document edited = Document::Parse(bytes);
  const std::string csv = ToCsv(edited, Select(edited, {}));
  // Skips the header line, leaving the one row of the pupil.
  const std::string row = csv.substr(csv.find("\r\n") + 2);
  EXPECT_EQ(row, "1;" + GetParam().field + ";Анна;7б;1;4;1;5;4\r\n");
}

// When a cell needs both, the apostrophe goes inside the quotes, as in "'=A1;B1". Only the first
// character matters: the hyphen inside Римская-Корсакова adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsvCells,
    ::testing::Values(CsvCase{"Formula", "=1+1", "'=1+1"},
                      CsvCase{"Plus", "+79001234567", "'+79001234567"},
                      CsvCase{"Minus", "-Ли", "'-Ли"}, CsvCase{"At", "@SUM(A1)", "'@SUM(A1)"},
                      CsvCase{"Tab", "\tИванов", "'\tИванов"},
                      CsvCase{"FormulaWithSemicolon", "=A1;B1", "\"'=A1;B1\""},
                      CsvCase{"InnerSignsStay", "Римская-Корсакова", "Римская-Корсакова"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace journal
