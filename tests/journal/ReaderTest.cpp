#include <gtest/gtest.h>

#include <fstream>

#include "../log/LogTestSupport.h"
#include "journal/Journal.h"
#include "log/ResultRecord.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {
namespace {

using resultlog::BuildRecord;
using resultlog::testing::Figures;

std::string Cp(std::string_view utf8) {
  return text::EncodeCp1251(utf8);
}

// What a reader makes of a file: "R<line>:<surname>/<first name>/<class>/<variant>/<right>"
// for each record, "X<line>:<text>" for each line that is not one.
std::string Read(const std::string& bytes) {
  const Document d = Document::Parse(bytes);
  std::string out;
  for (const Entry& e : d.entries()) {
    if (e.isRecord) {
      const Record& r = e.record;
      out += "R" + std::to_string(e.line) + ":" + d.Text(r.surname) + "/" + d.Text(r.firstName) +
             "/" + d.Text(r.klass) + "/" + std::to_string(r.variant) + "/" +
             std::to_string(r.right) + "/" + std::to_string(r.wrong) + "/" +
             std::to_string(r.total) + "/" + std::to_string(r.grade) + " ";
    } else {
      std::string text = d.Text(e.text);
      for (std::size_t at = 0; (at = text.find_first_of("\r\n", at)) != std::string::npos;) {
        text.replace(at, text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1,
                     "|");
      }
      out += (e.torn ? "T" : "X") + std::to_string(e.line) + ":" + text + " ";
    }
  }
  return out;
}

const std::string kA = BuildRecord(Figures("Аааа", "Бббб", "7б", 2, 4));
const std::string kB = BuildRecord(Figures(" Вв в ", "", "10а", 3, 0));
const std::string kReadA = "R1:Аааа/Бббб/7б/2/4/1/5/4 ";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

struct Shape {
  const char* name;
  std::string bytes;
  std::string read;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.name;
}

class Shapes : public ::testing::TestWithParam<Shape> {};

TEST_P(Shapes, AreReadAsTheyStand) {
  EXPECT_EQ(Read(GetParam().bytes), GetParam().read);
}

INSTANTIATE_TEST_SUITE_P(
    Tolerated, Shapes,
    ::testing::Values(
        Shape{"TwoRecords", kA + kB, kReadA + "R6: Вв в //10а/3/0/5/5/0 "}, Shape{"Empty", "", ""},
        Shape{"LastLineWithoutLineEnd", kA.substr(0, kA.size() - 2), kReadA},
        Shape{"BareLineFeeds", Replace(kA, "\r\n", "\n"), kReadA},
        Shape{"LoneCarriageReturns", Replace(kA, "\r\n", "\r"), kReadA},
        Shape{"BlankLines", "\r\n" + kA + "\r\n\r\n" + kB,
              "R2:Аааа/Бббб/7б/2/4/1/5/4 R9: Вв в //10а/3/0/5/5/0 "},
        // An old writer went on on the last line of a file that did not end with CR LF.
        Shape{"RecordGluedToTheLastLine", kA.substr(0, kA.size() - 2) + kB,
              kReadA + "R5: Вв в //10а/3/0/5/5/0 "},
        Shape{"TextGluedAfterANumber", Replace(kA, Cp("Оценка 4 "), Cp("Оценка 4 проверено")),
              kReadA},
        Shape{"TornLastRecord", kA + kB.substr(0, 70),
              kReadA +
                  "T6:фамилия   Вв в    Имя   klass=10авариант=  3 |правильных 0 |неправил "},
        Shape{"TornRecordBetweenWholeOnes", kA.substr(0, 40) + "\r\n" + kB,
              "X1:фамилия  Аааа   Имя Бббб  klass=7бвариан R2: Вв в //10а/3/0/5/5/0 "},
        Shape{"TeacherNote", Cp("проверено 12.05") + "\r\n" + kA,
              "X1:проверено 12.05 R2:Аааа/Бббб/7б/2/4/1/5/4 "},
        Shape{"Utf8FromAnEditor", text::DecodeCp1251(kA), kReadA},
        Shape{"Utf8WithByteOrderMark", "\xEF\xBB\xBF" + text::DecodeCp1251(kA), kReadA},
        // An editor saved the file in UTF-8, then pupils appended to it in Windows-1251.
        Shape{"Utf8FromAnEditorThenAppended", text::DecodeCp1251(kA) + kB,
              kReadA + "R6: Вв в //10а/3/0/5/5/0 "},
        Shape{"AppendedThenUtf8", kB + text::DecodeCp1251(kA),
              "R1: Вв в //10а/3/0/5/5/0 R6:Аааа/Бббб/7б/2/4/1/5/4 "},
        // Two files joined: the second one's byte order mark starts a line in the middle.
        Shape{"ByteOrderMarkInTheMiddle", kB + "\xEF\xBB\xBF" + text::DecodeCp1251(kA),
              "R1: Вв в //10а/3/0/5/5/0 R6:Аааа/Бббб/7б/2/4/1/5/4 "},
        Shape{"NotesInBothEncodings", Cp("проверено") + "\r\nпроверено\r\n" + kA,
              "X1:проверено X2:проверено R3:Аааа/Бббб/7б/2/4/1/5/4 "},
        Shape{"SpacesAndSignsInNames", BuildRecord(Figures("  Имя  Ли  ", "klass=", "5", 1, 5)),
              "R1:  Имя  Ли  /klass=/5/1/5/0/5/5 "}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Hostile, Shapes,
    ::testing::Values(Shape{"OneLine", "hello", "X1:hello "},
                      Shape{"BinaryGarbage", std::string("\x00\x01\xff\xfe\r\x80", 6),
                            std::string("X1:\0\x01яю ", 10) + "X2:\xD0\x82 "},
                      Shape{"RecordWithoutNumbers",
                            Replace(kA, Cp("правильных 4 "), Cp("правильных")),
                            "T1:фамилия  Аааа   Имя Бббб  klass=7бвариант=  2  X2:правильных "
                            "X3:неправильных 1  X4:всего вопросов 5  X5:Оценка 4  "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, NumbersRecordsByTheirPlaceInTheFile) {
  const Document d = Document::Parse("note\r\n" + kA + kB);
  ASSERT_EQ(d.entries().size(), 3u);
  EXPECT_EQ(d.entries()[1].number, 1u);
  EXPECT_EQ(d.entries()[2].number, 2u);
  EXPECT_EQ(d.recordCount(), 2u);
}

class ReadFile : public ::testing::Test {
 protected:
  resultlog::testing::TempDir dir;
  std::string Path(const std::string& name) {
    return resultlog::testing::Utf8Of(dir.path() / name);
  }
};

TEST_F(ReadFile, ReadsAFileWithoutChangingIt) {
  resultlog::testing::WriteFile(dir.path() / "rez.txt", kA + kB);
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.document.recordCount(), 2u);
  EXPECT_EQ(resultlog::testing::ReadFile(dir.path() / "rez.txt"), kA + kB);
}

TEST_F(ReadFile, MissingFileIsToldWhereItWasLookedFor) {
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.message.find("не найден"), std::string::npos);
  EXPECT_NE(outcome.message.find(Path("rez.txt")), std::string::npos);
}

TEST_F(ReadFile, HugeSparseFileIsRefusedWithAMessage) {
  {
    std::ofstream out(dir.path() / "rez.txt", std::ios::binary);
    out.seekp((2ll << 30) - 1);
    out.put('x');
  }
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.message.find("слишком велик"), std::string::npos);
}

}  // namespace
}  // namespace journal
