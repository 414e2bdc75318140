#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/TestSupport.h"
#include "journal/Details.h"
#include "journal/Journal.h"
#include "log/ResultRecord.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {
namespace {

using resultlog::BuildRecord;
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

class ReadFile : public ::testing::Test {
 protected:
  support::TempDir dir;
  std::string Path(const std::string& name) {
    return support::Utf8Of(dir.path() / name);
  }
};

TEST_F(ReadFile, ReadsAFileWithoutChangingIt) {
  support::WriteFile(dir.path() / "rez.txt", kA + kB);
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.document.recordCount(), 2u);
  EXPECT_EQ(support::ReadFile(dir.path() / "rez.txt"), kA + kB);
}

// Following a file reads only what was appended; a file shortened, or replaced by another as
// long or longer, is read whole again.
TEST_F(ReadFile, FollowingReadsOnlyWhatWasAppended) {
  const auto path = dir.path() / "rez.txt";
  support::WriteFile(path, kA);
  ReadOutcome first = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(first.ok);
  support::WriteFile(path, kA + kB);
  FollowOutcome grown = ReadFollowing(Path("rez.txt"), first.document);
  ASSERT_TRUE(grown.grew);
  EXPECT_EQ(grown.more, kB);

  const std::string other = Replace(kA, Cp("Аааа"), Cp("Яяяя"));  // as long, another pupil
  struct Case {
    const char* name;
    std::string now;
  };
  for (const Case& c : {Case{"shortened", kA.substr(0, 30)}, Case{"replaced", other},
                        Case{"replaced and longer", other + kB}, Case{"emptied", ""}}) {
    support::WriteFile(path, c.now);
    const FollowOutcome read = ReadFollowing(Path("rez.txt"), first.document);
    EXPECT_FALSE(read.grew) << c.name;
    ASSERT_TRUE(read.whole.ok) << c.name;
    EXPECT_EQ(read.whole.document.bytes(), c.now) << c.name;
  }
  std::filesystem::remove(path);
  const FollowOutcome gone = ReadFollowing(Path("rez.txt"), first.document);
  EXPECT_FALSE(gone.grew);
  EXPECT_FALSE(gone.whole.ok);
  EXPECT_NE(gone.whole.message.find("не найден"), std::string::npos);
}

// The tests a drop box keeps beside rez.txt in files of their own: their records read after
// the file's, in the order they were finished, each once (none rez.jsonl holds already), as
// gathering them would append them; their details with the file's.
class OwnTestsBeside : public ReadFile {
 protected:
  void Own(const std::string& id, const std::string& record, const std::string& finished) {
    support::WriteFile(dir.path() / ("rez-" + id + ".txt"), record + Line(id, finished));
  }
  static std::string Line(const std::string& id, const std::string& finished) {
    return "{\"format\":\"mathtest-attempt/1\",\"id\":\"" + id + "\",\"finished\":\"" + finished +
           "\"}\n";
  }
  static std::string Id(char c) { return std::string(32, c); }
  const std::string kC = BuildRecord(Figures("Сссс", "", "7б", 1, 1));
};

TEST_F(OwnTestsBeside, AreReadAfterTheFileInTheOrderTheyWereFinished) {
  support::WriteFile(dir.path() / "rez.txt", kA.substr(0, kA.size() - 2));
  support::WriteFile(dir.path() / "rez.jsonl", Line(Id('0'), "2026-12-21T09:00:00"));
  Own(Id('a'), kB, "2026-12-21T10:05:00.000+03:00");
  Own(Id('b'), kC, "2026-12-21T10:01:00.000+03:00");
  Own(Id('0'), kC, "2026-12-21T09:00:00.000+03:00");  // gathered already: rez.jsonl holds it
  std::filesystem::create_directory(dir.path() / ("rez-" + Id('c') + ".txt"));  // no file
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.ownTests, 2u);
  EXPECT_EQ(outcome.ownUnreadable, 0u);  // a folder in the way is no test of the program's
  EXPECT_EQ(outcome.fileBytes, kA.size() - 2);
  EXPECT_EQ(outcome.document.bytes(), kA + kC + kB);
  const std::vector<Attempt> attempts = ReadDetailsBeside(Path("rez.txt"));
  ASSERT_EQ(attempts.size(), 3u);
  EXPECT_EQ(attempts[1].id, Id('b'));
  EXPECT_EQ(attempts[2].id, Id('a'));
  EXPECT_NE(OwnTestsSignature(Path("rez.txt")), "");
  // Another file beside the same folder has no tests of its own.
  support::WriteFile(dir.path() / "7б.txt", kA);
  EXPECT_EQ(ReadResultsFile(Path("7б.txt")).ownTests, 0u);
}

TEST_F(OwnTestsBeside, AreReadWhenTheFolderHasNoResultsFileYet) {
  Own(Id('a'), kB, "2026-12-21T10:05:00.000+03:00");
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.document.bytes(), kB);
  EXPECT_EQ(outcome.fileBytes, 0u);
}

// A file followed while tests in files of their own stand beside it is read whole each time.
TEST_F(OwnTestsBeside, AreFollowedByReadingAgain) {
  support::WriteFile(dir.path() / "rez.txt", kA);
  const ReadOutcome first = ReadResultsFile(Path("rez.txt"));
  Own(Id('a'), kB, "2026-12-21T10:05:00.000+03:00");
  const FollowOutcome read = ReadFollowing(Path("rez.txt"), first.document);
  EXPECT_FALSE(read.grew);
  ASSERT_TRUE(read.whole.ok);
  EXPECT_TRUE(read.whole.document.Extends(first.document));
  EXPECT_EQ(read.whole.document.bytes(), kA + kB);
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
