/*
 * Checks NotYetTaken, which holds a typed class list against the records of a results document and
 * tells which pupils have no record in the chosen class and lesson. The parameterised cases share
 * one document: a case turns its class and lesson into a Filter, and Missing() flattens the answer
 * into strings to compare. The lesson is picked by a mask over entry positions, so the order of
 * the records and the mask have to change together.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../support/TestSupport.h"
#include "journal/ClassList.h"
#include "record/Record.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;
using Told = std::vector<std::string>;

// Two lessons of two classes, the names written as pupils type them.
const Document& Lessons() {
  // Parsed once, on the first call. Positions 0 to 2 are the first lesson and 3 to 5 the second; a
  // record added or moved here breaks the mask in the parameterised test.
  static const Document document =
      Document::Parse(BuildRecord(Figures("Козлов", "Даниил Петрович", "7б", 1, 4)) +  // first
                      BuildRecord(Figures("ёлкин", "Петр", "7 Б", 2, 3)) +             // lesson
                      BuildRecord(Figures("Петров", "Пётр", "10б", 1, 5)) +
                      BuildRecord(Figures("Петров", "Пётр", "7а", 2, 2)) +  // second lesson
                      BuildRecord(Figures("Сидорова", "Анна", "7б", 3, 5)) +
                      BuildRecord(Figures("Ким", "Ли", "7а", 4, 1)));
  return document;
}

enum class Lesson { Any, First, Second };

struct ListCase {
  const char* name;
  std::string list;
  const char* klass;
  Lesson lesson;
  Told told;  // each pupil missing, and after "→" the classes they have a record in instead
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

// The arrow goes before the first other class and commas before later ones, as in "Петров Пётр
// Ильич → 7а, 10б"; a pupil with no record elsewhere stays a bare name.
Told Missing(const ClassListCheck& check) {
  Told told;
  for (const NotTaken& pupil : check.missing) {
    std::string line = pupil.name;
    for (std::size_t k = 0; k < pupil.elsewhere.size(); ++k) {
      line += (k == 0 ? " → " : ", ") + pupil.elsewhere[k];
    }
    told.push_back(line);
  }
  return told;
}

class ClassLists : public ::testing::TestWithParam<ListCase> {};

TEST_P(ClassLists, NameWhoHasNoRecordInTheClassAndLesson) {
  Filter filter;
  filter.klass = GetParam().klass;
  if (GetParam().lesson != Lesson::Any) {
    const bool first = GetParam().lesson == Lesson::First;
    // One flag per entry of Lessons(), in document order: First gives 1,1,1,0,0,0 and Second the
    // reverse.
    filter.entries = std::make_shared<const std::vector<bool>>(
        std::vector<bool>{first, first, first, !first, !first, !first});
  }
  const ClassListCheck check = NotYetTaken(Lessons(), GetParam().list, filter);
  EXPECT_EQ(check.problem, "");
  // Guards the cases that expect nobody missing: a list that yielded no names would otherwise pass
  // them too.
  EXPECT_GT(check.listed, 0u);
  EXPECT_EQ(Missing(check), GetParam().told);
}

// UTF-16 as Notepad saves "Юникод": little-endian after its mark.
std::string Utf16(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (const char32_t c : text::DecodeUtf8(utf8)) {
    // Low byte first, so К (U+041A) becomes 1A 04. No surrogate pairs are written, so the text has
    // to stay within U+FFFF.
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

// Classes come in school order, 7а before 10б, where plain string order would put 10б first. A
// surname alone does not match: Козлов is missing though Козлов Даниил has a record. The lesson
// limits the other classes too: of Петров's records in 7а and 10б, only the second belongs to the
// first lesson.
INSTANTIATE_TEST_SUITE_P(
    Lines, ClassLists,
    ::testing::Values(
        ListCase{"PatronymicOnTheList", "Сидорова Анна Сергеевна\r\n", "7б", Lesson::Any, {}},
        ListCase{"PatronymicInTheRecord", "Козлов Даниил\r\n", "7б", Lesson::Any, {}},
        ListCase{"PatronymicOnBoth", "Козлов Даниил Петрович\r\n", "7б", Lesson::Any, {}},
        ListCase{"CaseAndYo", "ЁЛКИН пётр\nсидорова АННА\n", "7б", Lesson::Any, {}},
        ListCase{
            "Windows1251", text::EncodeCp1251("Ёлкин Пётр Ильич") + "\r\n", "7б", Lesson::Any, {}},
        ListCase{"Utf16",
                 Utf16("Ким Ли\r\nНосова Вера Ивановна\r\n"),
                 "7а",
                 Lesson::Any,
                 {"Носова Вера Ивановна"}},
        ListCase{"OtherPupilsOfTheSameSurname",
                 "Козлова Дарья\nКозлов Денис Петрович\nКозлов\n",
                 "7б",
                 Lesson::Any,
                 {"Козлова Дарья", "Козлов Денис Петрович", "Козлов"}},
        ListCase{"InAnotherClass", "Ким Ли\n", "7б", Lesson::Any, {"Ким Ли → 7а"}},
        ListCase{"InTwoOtherClassesInSchoolOrder",
                 "Петров Пётр Ильич\n",
                 "7б",
                 Lesson::Any,
                 {"Петров Пётр Ильич → 7а, 10б"}},
        ListCase{"AnyClassCounts", "Ким Ли\nПетров Пётр\n", "", Lesson::Any, {}},
        ListCase{"NumberedAndTabbed",
                 "1. Козлов Даниил\r\n2)\tКим\tЛи\r\n3  Новиков  Олег\r\n4.Сидорова Анна\r\n",
                 "7а",
                 Lesson::Any,
                 {"Козлов Даниил → 7б", "Новиков Олег", "Сидорова Анна → 7б"}},
        ListCase{"FromASpreadsheet",
                 "1;Сидорова;Анна;Сергеевна\r\n2;Носова;Вера;\r\n",
                 "7б",
                 Lesson::Any,
                 {"Носова Вера"}},
        ListCase{"TheLessonLimitsWhoTookIt",
                 "Козлов Даниил\nСидорова Анна\n",
                 "7б",
                 Lesson::First,
                 {"Сидорова Анна"}},
        ListCase{"TheLessonLimitsTheOtherClasses",
                 "Петров Пётр\n",
                 "7б",
                 Lesson::First,
                 {"Петров Пётр → 10б"}},
        ListCase{"NoOtherClassInTheLesson", "Ким Ли\n", "7б", Lesson::First, {"Ким Ли"}},
        ListCase{"TheLessonInEveryClass",
                 "Ким Ли\nЁлкин Пётр\nКозлов Даниил\n",
                 "",
                 Lesson::Second,
                 {"Ёлкин Пётр", "Козлов Даниил"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What is no class list is said so, never taken for a list of pupils nobody has seen.
TEST(ClassLists, SayWhatIsNoList) {
  // The length is given because the bytes include zeros: built from the bare literal, the string
  // would stop after five characters.
  const std::string word("PK\x03\x04\x14\0\x06\0", 8);  // a Word document, zipped
  const ClassListCheck binary = NotYetTaken(Lessons(), word + "Иванов Иван\r\n", {});
  EXPECT_NE(binary.problem.find("не текстовый файл"), std::string::npos) << binary.problem;
  EXPECT_TRUE(binary.missing.empty());
  // Byte order marks alone and blank lines make a list of nobody, not an error.
  for (const std::string empty : {"", "\xEF\xBB\xBF", "\r\n  \r\n\t\r\n", "\xFF\xFE"}) {
    const ClassListCheck check = NotYetTaken(Lessons(), empty, {});
    EXPECT_EQ(check.problem, "");
    EXPECT_EQ(check.listed, 0u);
    EXPECT_TRUE(check.missing.empty());
  }
}

}  // namespace
}  // namespace journal
