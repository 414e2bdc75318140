#include <gtest/gtest.h>

#include "../support/TestSupport.h"
#include "record/Record.h"
#include "record/ResultsFile.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace record {
namespace {

using support::Figures;

std::string Cp(std::string_view utf8) {
  return text::EncodeCp1251(utf8);
}

// What a reader makes of a file: "R<line>:<surname>/<first name>/<class>/<variant>/<right>"
// for each record, "X<line>:<text>" for each line that is not one.
std::string Read(const Document& d) {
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

std::string Read(const std::string& bytes) {
  return Read(Document::Parse(bytes));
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

// A file followed while it is written, cut anywhere (inside a line, between CR and LF, inside
// a UTF-8 letter), reads as the whole file read at once.
TEST_P(Shapes, ReadTheSameWhenWrittenInTwoParts) {
  const std::string& bytes = GetParam().bytes;
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    Document d = Document::Parse(bytes.substr(0, cut));
    const std::size_t before = d.entries().size();
    const std::size_t kept = d.Append(bytes.substr(cut));
    EXPECT_LE(kept, before);
    ASSERT_EQ(Read(d), GetParam().read) << "cut at " << cut;
    std::size_t number = 0;
    for (const Entry& e : d.entries()) {
      EXPECT_EQ(e.number, e.isRecord ? ++number : 0) << "cut at " << cut;
    }
    EXPECT_EQ(d.recordCount(), number);
  }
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
        // Without locks one writer's record ran on after another's torn one: two, the first
        // a record cut short.
        Shape{"RecordGluedToATornFirstLine", kA.substr(0, 20) + kB,
              "T1:фамилия  Аааа   Имя  R1: Вв в //10а/3/0/5/5/0 "},
        Shape{"RecordGluedToATornFigureLine", kA.substr(0, kA.find(Cp("неправ")) + 4) + kB,
              "T1:фамилия  Аааа   Имя Бббб  klass=7бвариант=  2 |правильных 4 |непр R3: Вв в "
              "//10а/3/0/5/5/0 "},
        Shape{"TextGluedAfterANumber", Replace(kA, Cp("Оценка 4 "), Cp("Оценка 4 проверено")),
              kReadA},
        Shape{"TornLastRecord", kA + kB.substr(0, 70),
              kReadA + "T6:фамилия   Вв в    Имя   klass=10авариант=  3 |правильных 0 |неправил "},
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
                      Shape{"MarkersRunOn", Cp("фамилия  фамилия  фамилия  x"),
                            "T1:фамилия   T1:фамилия   X1:фамилия  x "},
                      Shape{"RecordWithoutNumbers",
                            Replace(kA, Cp("правильных 4 "), Cp("правильных")),
                            "T1:фамилия  Аааа   Имя Бббб  klass=7бвариант=  2  X2:правильных "
                            "X3:неправильных 1  X4:всего вопросов 5  X5:Оценка 4  "}),
    [](const auto& info) { return std::string(info.param.name); });

// A large file read in parts on several threads reads as read on one, whatever stands where
// a part begins: a record in either encoding, notes, a torn record, a glued one, blank lines;
// and with a long run of notes, more lines that are no records than a part has room for.
class ReadInParts : public testing::TestWithParam<int> {};

TEST_P(ReadInParts, AsReadWhole) {
  const int notesAt = GetParam();
  std::string bytes;
  for (int i = 0; bytes.size() < (3u << 20); ++i) {
    if (i == notesAt) {
      for (int note = 0; note < 40000; ++note) {
        bytes += Cp("заметка ") + std::to_string(note) + "\r\n";
      }
    }
    std::string record =
        BuildRecord(Figures("Ученик" + std::to_string(i), "Имя", "7б", i % 4 + 1, i % 6));
    switch (i % 97) {
      case 5:
        record = text::DecodeCp1251(record);
        break;
      case 11:
        record = record.substr(0, 60) + "\r\n";  // torn, with more after it
        break;
      case 23:
        bytes += Cp("заметка учителя");  // a record glued to a note
        break;
      case 31:
        record = "\r\n\r\n" + Replace(record, "\r\n", "\n");
        break;
      default:
        break;
    }
    bytes += record;
  }
  bytes += kB.substr(0, 70);  // and a torn last record
  const Document one = Document::Parse(bytes, 1);
  for (const unsigned threads : {2u, 5u, 8u}) {
    Document parts = Document::Parse(bytes, threads);
    ASSERT_EQ(parts.entries().size(), one.entries().size()) << threads;
    ASSERT_EQ(parts.recordCount(), one.recordCount()) << threads;
    for (std::size_t i = 0; i < one.entries().size(); ++i) {
      const Entry& a = parts.entries()[i];
      const Entry& b = one.entries()[i];
      ASSERT_TRUE(a.line == b.line && a.isRecord == b.isRecord && a.torn == b.torn &&
                  a.number == b.number && a.text.at == b.text.at && a.text.size == b.text.size &&
                  a.record.surname.at == b.record.surname.at &&
                  a.record.klass.utf8 == b.record.klass.utf8 && a.record.grade == b.record.grade)
          << "entry " << i << " with " << threads << " threads";
    }
    EXPECT_EQ(parts.settled(), one.settled());
    // And it is followed on from the same place.
    Document more = Document::Parse(bytes, 1);
    parts.Append(kB.substr(70) + kA);
    more.Append(kB.substr(70) + kA);
    EXPECT_EQ(Read(parts), Read(more)) << threads;
  }
}

INSTANTIATE_TEST_SUITE_P(Reader, ReadInParts, testing::Values(-1, 3000), [](const auto& info) {
  return std::string(info.param < 0 ? "Records" : "RunOfNotes");
});

// A file an editor saved in UTF-8 is cut where its own records begin.
TEST(Reader, ReadsAUtf8FileInPartsAsWhole) {
  std::string bytes;
  for (int i = 0; bytes.size() < (2u << 20); ++i) {
    bytes += text::DecodeCp1251(
        BuildRecord(Figures("Ученик" + std::to_string(i), "Имя", "7б", i % 4 + 1, i % 6)));
  }
  const Document one = Document::Parse(bytes, 1);
  const Document parts = Document::Parse(bytes, 6);
  ASSERT_EQ(parts.entries().size(), one.entries().size());
  EXPECT_EQ(parts.recordCount(), one.recordCount());
  EXPECT_EQ(Read(parts), Read(one));
}

TEST(Reader, NumbersRecordsByTheirPlaceInTheFile) {
  const Document d = Document::Parse("note\r\n" + kA + kB);
  ASSERT_EQ(d.entries().size(), 3u);
  EXPECT_EQ(d.entries()[1].number, 1u);
  EXPECT_EQ(d.entries()[2].number, 2u);
  EXPECT_EQ(d.recordCount(), 2u);
}

// A line of nothing but markers is read in one pass, however long.
TEST(Reader, LineOfAMillionMarkersIsReadWithoutRecursion) {
  std::string line;
  for (int i = 0; i < 1000000; ++i) {
    line += Cp("фамилия  ");
  }
  const Document d = Document::Parse(line + "\r\n" + kA);
  EXPECT_EQ(d.recordCount(), 1u);
  EXPECT_EQ(d.entries().size(), 1000001u);
}

// Several files' documents joined as one class's: each entry reads as its own document read
// it (its line that of its own file), the records are numbered on, and what is written after
// the last reads on as it would after that one, a torn record or an unended line included.
TEST(Join, EachRunReadsAsItsOwnAndTheLastReadsOn) {
  const std::vector<std::string> shapes = {
      "",
      kA + kB,
      kA.substr(0, kA.size() - 2),
      kA + kB.substr(0, 70),
      "\r\n" + kA + "\r\n\r\n",
      Cp("проверено 12.05") + "\r\n" + kB,
      text::DecodeCp1251(kA),
      kA.substr(0, 20) + kB,
  };
  for (const std::string& first : shapes) {
    for (const std::string& last : shapes) {
      for (std::size_t cut = 0; cut <= last.size(); ++cut) {
        const Document a = Document::Parse(first);
        const Document b = Document::Parse(last.substr(0, cut));
        if (a.entries().empty() || (cut > 0 && b.entries().empty())) {
          continue;  // no run: a document of no entries adds none of its bytes
        }
        Document joined =
            Document::Join({{&a, 0, a.entries().size()}, {&b, 0, b.entries().size()}});
        joined.Append(last.substr(cut));
        // With nothing of the second yet, what is written reads on after the first.
        const std::string expected = cut == 0 ? Read(first + last) : Read(a) + Read(last);
        ASSERT_EQ(Read(joined), expected)
            << Read(first) << " then " << Read(last) << " cut at " << cut;
        std::size_t number = 0;
        for (const Entry& e : joined.entries()) {
          EXPECT_EQ(e.number, e.isRecord ? ++number : 0);
        }
        EXPECT_EQ(joined.recordCount(), number);
      }
    }
  }
}

// A run may be any entries of its document: those left out are not in the bytes either.
TEST(Join, RunsOfSomeEntries) {
  const Document d = Document::Parse(kA + Cp("проверено") + "\r\n" + kB + kA);
  ASSERT_EQ(d.entries().size(), 4u);
  const Document joined = Document::Join({{&d, 1, 3}, {&d, 0, 1}});
  EXPECT_EQ(Read(joined), "X6:проверено R7: Вв в //10а/3/0/5/5/0 " + kReadA);
  EXPECT_EQ(joined.bytes(), Cp("проверено") + "\r\n" + kB + kA);
  EXPECT_EQ(joined.entries()[1].number, 1u);
  EXPECT_EQ(joined.entries()[2].number, 2u);
}

}  // namespace
}  // namespace record
