/*
 * Checks WriteExport against real files in a temporary folder. Each test starts with a valid
 * rez.txt, whose path goes in as the third argument, and calls WriteExport with a target path and
 * the text to write. It then judges the outcome's flag and Russian message, and reads the folder
 * back to see what was written or kept. Refusals are tested both for the results file itself and
 * for other files recognised by their content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "../support/TestSupport.h"
#include "journal/Export.h"
#include "record/Details.h"
#include "record/Record.h"

namespace journal {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::Utf8Of;
using support::WriteFile;

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_.path() / "rez.txt",
              record::BuildRecord(support::Figures("Белова", "Анна", "7б", 2, 5)));
  }
  fs::path File(const std::string& name) const { return dir_.path() / fs::u8path(name); }
  std::string Path(const std::string& name) const { return Utf8Of(File(name)); }
  // Everything in the folder, so that a leftover temporary file shows.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.push_back(Utf8Of(entry.path().filename()));
    }
    // directory_iterator gives entries in no set order, so the names are sorted before being
    // compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }

  support::TempDir dir_;
};

TEST_F(ExportTest, WritesANewFileAndReplacesAnOldExportWhole) {
  ASSERT_TRUE(WriteExport(Path("out.csv"), "first", Path("rez.txt")).ok);
  EXPECT_EQ(ReadFile(File("out.csv")), "first");
  // Narrowed to the owner alone, so that a replacement created with ordinary default permissions
  // would show up in the mode check below.
  fs::permissions(File("out.csv"), fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteExport(Path("out.csv"), "second, longer", Path("rez.txt")).ok);
  EXPECT_EQ(ReadFile(File("out.csv")), "second, longer");
#ifndef _WIN32
  EXPECT_EQ(fs::status(File("out.csv")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);  // the old file's mode stays
#endif
  EXPECT_EQ(Names(), (std::vector<std::string>{"out.csv", "rez.txt"}));
}

TEST_F(ExportTest, RefusesTheResultsFileUnderAnyName) {
  const std::string before = ReadFile(File("rez.txt"));
  // The second path differs as text but leads to the same file, so comparing path strings would
  // not be enough to refuse it.
  std::vector<std::string> names = {Path("rez.txt"), Utf8Of(dir_.path() / "." / "rez.txt")};
  std::error_code error;
  // With an error code given, a file system without hard links drops this case instead of failing
  // the test by an exception.
  fs::create_hard_link(File("rez.txt"), File("hard.csv"), error);
  if (!error) {
    names.push_back(Path("hard.csv"));
  }
  fs::create_symlink(File("rez.txt"), File("link.csv"), error);  // needs a privilege on Windows
  if (!error) {
    names.push_back(Path("link.csv"));
  }
  for (const std::string& out : names) {
    const ExportOutcome outcome = WriteExport(out, "x", Path("rez.txt"));
    EXPECT_FALSE(outcome.ok) << out;
    EXPECT_NE(outcome.message.find("сам файл результатов"), std::string::npos) << out;
  }
  EXPECT_EQ(ReadFile(File("rez.txt")), before);
}

TEST_F(ExportTest, RefusesAnotherFileThatHoldsResults) {
  // A byte-for-byte copy is a separate file, so only its content can be the ground for refusal.
  WriteFile(File("7б.txt"), ReadFile(File("rez.txt")));
  const ExportOutcome outcome = WriteExport(Path("7б.txt"), "x", Path("rez.txt"));
  EXPECT_FALSE(outcome.ok);
  EXPECT_NE(outcome.message.find("записаны результаты тестов"), std::string::npos);
  EXPECT_EQ(ReadFile(File("7б.txt")), ReadFile(File("rez.txt")));
}

// An attempts file of any version of its format is never written over.
TEST_F(ExportTest, RefusesAnAttemptsFileOfAnyVersion) {
  const std::string line = record::BuildDetailsLine(support::Figures("Белова", "Анна", "7б", 2, 5),
                                                    {}, {"PC-01", "pupil", "1.0"}, "x", "", "");
  std::string later = line;
  // The format mark is 18 characters long, its version digit included; only that digit changes
  // from 1 to 2.
  later.replace(later.find("mathtest-attempt/1"), 18, "mathtest-attempt/2");
  for (const std::string& attempts : {line, later}) {
    WriteFile(File("попытки.jsonl"), attempts);
    const ExportOutcome outcome = WriteExport(Path("попытки.jsonl"), "x", Path("rez.txt"));
    EXPECT_FALSE(outcome.ok) << attempts;
    EXPECT_NE(outcome.message.find("записаны подробности попыток"), std::string::npos);
    EXPECT_EQ(ReadFile(File("попытки.jsonl")), attempts);
  }
}

TEST_F(ExportTest, AFailedWriteSaysWhyInWordsAndLeavesNothing) {
  // The folder "нет" is never created, so the write cannot succeed.
  const ExportOutcome outcome = WriteExport(Path("нет/out.csv"), "x", Path("rez.txt"));
  EXPECT_FALSE(outcome.ok);
  // The match stops before the code's number, leaving that number free to differ between systems.
  EXPECT_NE(outcome.message.find("нет такого файла или папки (код "), std::string::npos)
      << outcome.message;
  EXPECT_EQ(Names(), (std::vector<std::string>{"rez.txt"}));
}

}  // namespace
}  // namespace journal
