#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../support/TestSupport.h"
#include "journal/Details.h"
#include "journal/Journal.h"
#include "record/Details.h"
#include "record/Record.h"
#include "text/Cp1251.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

std::string Cp(std::string_view utf8) {
  return text::EncodeCp1251(utf8);
}

const std::string kA = BuildRecord(Figures("Аааа", "Бббб", "7б", 2, 4));
const std::string kB = BuildRecord(Figures(" Вв в ", "", "10а", 3, 0));

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ReadFile : public ::testing::Test {
 protected:
  support::TempDir dir;
  std::string Path(const std::string& name) { return support::Utf8Of(dir.path() / name); }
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
    support::WriteFile(dir.path() / ("rez-" + id + ".txt"), record + Line(record, id, finished));
  }
  // The details line of a record of this file, as the program writes it.
  static std::string Line(const std::string& record, const std::string& id,
                          const std::string& finished) {
    const Document d = Document::Parse(record);
    const Record& r = d.entries().at(0).record;
    session::ResultFigures f =
        Figures(d.Text(r.surname), d.Text(r.firstName), d.Text(r.klass), r.variant, r.right);
    return record::BuildDetailsLine(f, {}, {"PC", "p", "1.0"}, id, finished, finished);
  }
  static std::string Id(char c) { return std::string(32, c); }
  const std::string kC = BuildRecord(Figures("Сссс", "", "7б", 1, 1));
  const std::string kD = BuildRecord(Figures("Дддд", "", "7б", 1, 2));
};

TEST_F(OwnTestsBeside, AreReadAfterTheFileInTheOrderTheyWereFinished) {
  const std::string kE = BuildRecord(Figures("Ееее", "", "7б", 1, 3));
  support::WriteFile(dir.path() / "rez.txt", kC + kA.substr(0, kA.size() - 2));
  // Gathered already: rez.jsonl holds its line and rez.txt its record.
  support::WriteFile(dir.path() / "rez.jsonl",
                     Line(kC, Id('0'), "2026-12-21T09:00:00.000+03:00") +
                         Line(kD, Id('d'), "2026-12-21T08:00:00.000+03:00"));
  Own(Id('0'), kC, "2026-12-21T09:00:00.000+03:00");
  // Its line is in rez.jsonl, written before its record failed: the record is still to come.
  Own(Id('d'), kD, "2026-12-21T08:00:00.000+03:00");
  // Finished at 07:05 and 08:10 UTC: by the instant, not by the text of the time.
  Own(Id('a'), kB, "2026-12-21T10:05:00.000+03:00");
  Own(Id('b'), kE, "2026-12-21T09:10:00.000+01:00");
  support::WriteFile(dir.path() / ("rez-" + Id('e') + ".jsonl"),
                     Line(kA, Id('e'), "2026-12-21T09:00:00.000+03:00"));
  std::filesystem::create_directory(dir.path() / ("rez-" + Id('c') + ".txt"));  // no file
  support::WriteFile(dir.path() / ("rez-" + Id('f') + ".txt"), "garbage");
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.ownTests, 3u);
  EXPECT_EQ(outcome.ownInvalid, 2u);
  EXPECT_EQ(outcome.ownUnreadable, 0u);
  EXPECT_EQ(outcome.fileBytes, kC.size() + kA.size() - 2);
  EXPECT_EQ(outcome.document.bytes(), kC + kA + kD + kB + kE);
  std::vector<std::string> ids;
  for (const Details& a : ReadDetailsBeside(Path("rez.txt"))) {
    ids.push_back(a.id);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{Id('0'), Id('d'), Id('e'), Id('a'), Id('b')}));
  EXPECT_NE(OwnTestsSignature(Path("rez.txt")), "");
  // Another file in the same folder has no tests of its own.
  support::WriteFile(dir.path() / "7б.txt", kA);
  EXPECT_EQ(ReadResultsFile(Path("7б.txt")).ownTests, 0u);
}

// A folder a pupil made in the results file's place hides none of the tests beside it.
TEST_F(OwnTestsBeside, AreReadWithAWarningWhenSomethingElseStandsInTheFilesPlace) {
  Own(Id('a'), kB, "2026-12-21T10:05:00.000+03:00");
  std::filesystem::create_directory(dir.path() / "rez.txt");
  const ReadOutcome outcome = ReadResultsFile(Path("rez.txt"));
  ASSERT_TRUE(outcome.ok) << outcome.message;
  EXPECT_EQ(outcome.document.bytes(), kB);
  EXPECT_NE(outcome.warning.find("находится не файл"), std::string::npos) << outcome.warning;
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
