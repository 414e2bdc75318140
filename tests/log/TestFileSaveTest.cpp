#include <gtest/gtest.h>

#include <thread>

#include "AppendFixture.h"

namespace resultlog {
namespace {

using faults::SystemCode;

const std::string kStem = "Алгебра 7";

// A teacher's test file's results: "Алгебра 7.txt" beside rez.txt, with every guarantee of
// rez.txt's and none of its files touched.
class TestFileSave : public Append {
 protected:
  AppendOutcome SaveTo(const std::string& stem, const session::ResultFigures& figures,
                       const std::string& id) {
    return SaveTest(dir.dir(), {id, BuildRecord(figures), DetailsLine(id), stem}, options);
  }
  fs::path InFolder(const std::string& name) const { return Folder() / support::PathOf(name); }
  fs::path TestResults() const { return InFolder(kStem + ".txt"); }
  fs::path TestDetails() const { return InFolder(kStem + ".jsonl"); }
  std::string SpoolOf(const fs::path& results) {
    return SpoolFolder(support::Utf8Of(results), options);
  }
  // The spooled files with a suffix waiting for a results file, their bytes joined.
  std::string SpooledIn(const fs::path& results, const std::string& suffix) {
    std::string bytes;
    const fs::path spool = support::PathOf(SpoolOf(results));
    if (fs::exists(spool)) {
      for (const auto& entry : fs::directory_iterator(spool)) {
        if (entry.path().extension() == suffix) {
          bytes += ReadFile(entry.path());
        }
      }
    }
    return bytes;
  }
  static std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  }
  // The names in the results folder, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Folder())) {
      names.push_back(support::Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  const session::ResultFigures a = Figures("Аааа", "", "7а", 1, 5);
  const session::ResultFigures b = Figures("Бббб", "", "7а", 2, 4);
  const session::ResultFigures c = Figures("Вввв", "", "7а", 3, 3);
  const session::ResultFigures d = Figures("Гггг", "", "7а", 4, 2);
};

TEST_F(TestFileSave, GoesToTheTestsResultsFileAndRezTxtKeepsTheBuiltInTests) {
  ASSERT_TRUE(Save(a, Id(1)).Saved());
  const AppendOutcome outcome = SaveTo(kStem, b, Id(2));
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, support::Utf8Of(TestResults()));
  EXPECT_EQ(outcome.detailsPath, support::Utf8Of(TestDetails()));
  EXPECT_TRUE(outcome.detailsWritten);
  ASSERT_TRUE(SaveTo("rez", c, Id(3)).Saved());  // "rez" is the built-in test's, as empty is
  ASSERT_TRUE(SaveTo(kStem, d, Id(4)).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a) + BuildRecord(c));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(1)) + DetailsLine(Id(3)));
  EXPECT_EQ(ReadFile(TestResults()), BuildRecord(b) + BuildRecord(d));
  EXPECT_EQ(ReadFile(TestDetails()), DetailsLine(Id(2)) + DetailsLine(Id(4)));
  EXPECT_EQ(Names(), Sorted({kStem + ".jsonl", kStem + ".txt", "rez.jsonl", "rez.txt"}));
}

// A test file's record that waits in the spool is moved into its own results file by the next
// save of that test, never by a save of the built-in test into rez.txt.
TEST_F(TestFileSave, SpooledRecordsGoBackToTheirOwnResultsFileOnly) {
  ASSERT_TRUE(SaveTo(kStem, a, Id(1)).Saved());
  EXPECT_NE(SpoolOf(TestResults()), SpoolOf(dir.file()));
  {
    HeldLock held(TestResults());
    ASSERT_TRUE(held.locked());
    options.lockWait = std::chrono::milliseconds(150);
    const AppendOutcome busy = SaveTo(kStem, b, Id(2));
    EXPECT_EQ(busy.error, AppendError::Busy);
    ASSERT_TRUE(busy.spooled);
    EXPECT_EQ(busy.spoolPath, SpoolOf(TestResults()));
    options.lockWait = std::chrono::milliseconds(10000);
    // rez.txt is free: the built-in test saves, and leaves the test file's record waiting.
    const AppendOutcome builtIn = Save(c, Id(3));
    ASSERT_TRUE(builtIn.Saved()) << builtIn.DescribeInRussian();
    EXPECT_EQ(builtIn.movedFromSpool, 0);
  }
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(c));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(3)));
  const AppendOutcome next = SaveTo(kStem, d, Id(4));
  ASSERT_TRUE(next.Saved()) << next.DescribeInRussian();
  EXPECT_EQ(next.movedFromSpool, 1);
  EXPECT_EQ(ReadFile(TestResults()), BuildRecord(a) + BuildRecord(b) + BuildRecord(d));
  EXPECT_EQ(ReadFile(TestDetails()), DetailsLine(Id(1)) + DetailsLine(Id(2)) + DetailsLine(Id(4)));
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(c));
  EXPECT_EQ(SpooledIn(TestResults(), ".rec"), "");
  EXPECT_EQ(SpooledIn(TestResults(), ".jsonl"), "");
}

// A save stuck in the file system is given up at the deadline; its record waits in the test's
// spool and goes into the test's results file once, by the next save of that test.
TEST_F(TestFileSave, StuckSaveIsGivenUpAndTheRecordKeptOnceInItsFile) {
  ASSERT_TRUE(SaveTo(kStem, a, Id(1)).Saved());
  Fault stuck{Call::Write, kStem + ".txt"};
  stuck.stuck = true;
  faults::Inject(stuck);
  options.lockWait = std::chrono::milliseconds(300);
  const AppendOutcome outcome = SaveTo(kStem, b, Id(2));
  EXPECT_EQ(faults::StuckCalls(), 1);
  EXPECT_EQ(outcome.error, AppendError::ShareUnreachable);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(outcome.path, support::Utf8Of(TestResults()));
  faults::ReleaseStuck();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the abandoned save goes on
  options.lockWait = std::chrono::milliseconds(10000);
  ASSERT_TRUE(Save(c, Id(3)).Saved());
  ASSERT_TRUE(SaveTo(kStem, d, Id(4)).Saved());
  EXPECT_EQ(ReadFile(TestResults()), BuildRecord(a) + BuildRecord(b) + BuildRecord(d));
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(c));
  EXPECT_EQ(SpooledIn(TestResults(), ".rec"), "");
}

// In a drop box a test file's tests go into files of their own named by its stem, and one
// spooled there goes into its own file too; the built-in test's own files stay "rez-ID.txt".
TEST_F(TestFileSave, DropBoxOwnFilesAreNamedByTheStem) {
  MakeDropBox();
  faults::Inject({Call::Write, "rezultat/.new-", SystemCode("no-space")});
  const AppendOutcome full = SaveTo(kStem, a, Id(1));
  EXPECT_EQ(full.error, AppendError::DiskFull);
  ASSERT_TRUE(full.spooled);
  faults::ClearFaults();
  MakeDropBox();
  ASSERT_TRUE(Save(c, Id(3)).Saved());  // moves nothing of the test file's
  const AppendOutcome outcome = SaveTo(kStem, b, Id(2));
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_TRUE(outcome.ownFile);
  EXPECT_EQ(outcome.movedFromSpool, 1);
  EXPECT_EQ(outcome.path, support::Utf8Of(InFolder(kStem + "-" + Id(2) + ".txt")));
  faults::ClearFaults();
  EXPECT_EQ(Names(), Sorted({kStem + "-" + Id(1) + ".txt", kStem + "-" + Id(2) + ".txt",
                             "rez-" + Id(3) + ".txt"}));
  EXPECT_EQ(ReadFile(InFolder(kStem + "-" + Id(1) + ".txt")), BuildRecord(a) + DetailsLine(Id(1)));
  EXPECT_EQ(ReadFile(InFolder(kStem + "-" + Id(2) + ".txt")), BuildRecord(b) + DetailsLine(Id(2)));
  EXPECT_EQ(ReadFile(InFolder("rez-" + Id(3) + ".txt")), BuildRecord(c) + DetailsLine(Id(3)));
  EXPECT_EQ(SpooledIn(TestResults(), ".rec"), "");
}

// A details file of the test's that this account may add to but not read: its line goes into a
// details file of its own of the test's stem, the record into the test's results file.
TEST_F(TestFileSave, UnreadableDetailsGoIntoAnOwnDetailsFileOfTheStem) {
  ASSERT_TRUE(SaveTo(kStem, a, Id(1)).Saved());
  faults::Inject({Call::OpenToRead, kStem + ".jsonl", SystemCode("denied")});
  const AppendOutcome outcome = SaveTo(kStem, b, Id(2));
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_TRUE(outcome.detailsWritten);
  EXPECT_EQ(outcome.detailsPath, support::Utf8Of(InFolder(kStem + "-" + Id(2) + ".jsonl")));
  faults::ClearFaults();
  EXPECT_EQ(ReadFile(TestResults()), BuildRecord(a) + BuildRecord(b));
  EXPECT_EQ(ReadFile(TestDetails()), DetailsLine(Id(1)));
  EXPECT_EQ(ReadFile(InFolder(kStem + "-" + Id(2) + ".jsonl")), DetailsLine(Id(2)));
  EXPECT_FALSE(fs::exists(dir.file()));
}

struct UnsafeStemCase {
  const char* name;
  std::string given;
  std::string kept;
};

void PrintTo(const UnsafeStemCase& c, std::ostream* os) {
  *os << c.name;
}

class UnsafeStem : public TestFileSave, public ::testing::WithParamInterface<UnsafeStemCase> {};

// A stem no test file could have is made one: the test lands in the results folder, in no
// file of the built-in test's and in none outside.
TEST_P(UnsafeStem, IsMadeSafeAndTheTestKept) {
  const AppendOutcome outcome = SaveTo(GetParam().given, a, Id(1));
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, support::Utf8Of(InFolder(GetParam().kept + ".txt")));
  EXPECT_EQ(Names(), Sorted({GetParam().kept + ".jsonl", GetParam().kept + ".txt"}));
  EXPECT_EQ(ReadFile(InFolder(GetParam().kept + ".txt")), BuildRecord(a));
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    beside.push_back(support::Utf8Of(entry.path().filename()));
  }
  EXPECT_EQ(beside, std::vector<std::string>{"rezultat"});
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / support::PathOf("чужой.txt")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafeStem,
    ::testing::Values(UnsafeStemCase{"ClimbsOut", "../../чужой", "чужой"},
                      UnsafeStemCase{"DeviceName", "CON", "_CON"},
                      UnsafeStemCase{"BuiltInInCapitals", "REZ", "REZ (тест)"},
                      UnsafeStemCase{"BuiltInOwnFile", "rez-0123456789abcdef0123456789abcdef",
                                     "rez-0123456789abcdef0123456789abcdef (тест)"},
                      UnsafeStemCase{"TrailingDot", "Тест.", "Тест"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace resultlog
