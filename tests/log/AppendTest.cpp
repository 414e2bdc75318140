#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "AppendFixture.h"
#include "log/LogFile.h"

namespace resultlog {
namespace {

TEST_F(Append, CreatesTheFolderAndTheFileWithExactlyTheRecord) {
  const AppendOutcome outcome = AppendExample();
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, testing::Utf8Of(dir.file()));
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
  EXPECT_FALSE(fs::exists(testing::PathOf(SpoolFolder(testing::Utf8Of(dir.file()), options))));
}

TEST_F(Append, ProgramFolderWithACyrillicNameHoldsTheResults) {
  const fs::path folder = dir.path() / testing::PathOf("Тест 7б");
  fs::create_directory(folder);
  const AppendOutcome outcome = AppendResultRecord(testing::Utf8Of(folder), kExample, options);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(folder / "rezultat" / "rez.txt"), BuildRecord(kExample));
}

TEST_F(Append, SecondRecordFollowsTheFirstWithNothingBetween) {
  const auto second = Figures("Вввв", "", "", 3, 0);
  ASSERT_TRUE(AppendExample().Saved());
  ASSERT_TRUE(AppendOne(second).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(second));
}

TEST_F(Append, TrailingSeparatorOfTheProgramDirectoryIsNotDoubled) {
  const AppendOutcome outcome =
      AppendResultRecord(dir.dir() + file::Separator(), kExample, options);
  EXPECT_EQ(outcome.path, testing::Utf8Of(dir.file()));
}

struct TailCase {
  const char* name;
  std::string existing;
  std::string between;
};

void PrintTo(const TailCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendAfterTail : public Append, public ::testing::WithParamInterface<TailCase> {};

TEST_P(AppendAfterTail, RecordStartsOnALineOfItsOwn) {
  fs::create_directory(dir.path() / "rezultat");
  WriteFile(dir.file(), GetParam().existing);
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()), GetParam().existing + GetParam().between + BuildRecord(kExample));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendAfterTail,
    ::testing::Values(TailCase{"EmptyFile", "", ""},
                      TailCase{"WholeRecord", BuildRecord(Figures("Гггг", "", "", 1, 1)), ""},
                      TailCase{"NoFinalLineEnd", "teacher's note", "\r\n"},
                      TailCase{"TornRecord", "\xf4\xe0\xec\xe8\xeb\xe8\xff  \xc0\xe0", "\r\n"},
                      TailCase{"OneByte", "x", "\r\n"}, TailCase{"BareLineFeed", "note\n", ""},
                      TailCase{"LoneCarriageReturn", "note\r", "\n"},
                      TailCase{"RecordCutBetweenCrAndLf",
                               BuildRecord(kExample).substr(0, BuildRecord(kExample).size() - 1),
                               "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each refusal keeps the file as it was and the record in the spool.
struct NotAFileCase {
  const char* name;
  void (*make)(const fs::path&);
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendToNotAFile : public Append, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(AppendToNotAFile, IsReportedAsNotAFileAndTheRecordIsSpooled) {
  fs::create_directories(dir.path() / "rezultat");
  GetParam().make(dir.file());
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, AppendError::NotAFile);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(Spooled(), BuildRecord(kExample));
  EXPECT_FALSE(fs::is_regular_file(dir.file()));
}

INSTANTIATE_TEST_SUITE_P(Cases, AppendToNotAFile,
                         ::testing::Values(NotAFileCase{
                             "Folder", [](const fs::path& p) { fs::create_directory(p); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, MissingProgramDirectoryIsReportedAndNothingIsCreated) {
  const fs::path missing = dir.path() / "gone";
  const AppendOutcome outcome = AppendResultRecord(testing::Utf8Of(missing), kExample, options);
  EXPECT_EQ(outcome.error, AppendError::FolderMissing);
#ifdef _WIN32
  EXPECT_TRUE(outcome.systemCode == ERROR_PATH_NOT_FOUND ||
              outcome.systemCode == ERROR_FILE_NOT_FOUND);
#else
  EXPECT_EQ(outcome.systemCode, ENOENT);
#endif
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(outcome.spooled);
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find("не записан"), std::string::npos);
  EXPECT_NE(text.find(outcome.path), std::string::npos);
  EXPECT_NE(text.find(outcome.spoolPath), std::string::npos);
  EXPECT_NE(text.find("(код " + std::to_string(outcome.systemCode) + ")"), std::string::npos);
}

TEST_F(Append, BusyFileIsSpooledAndMovedFirstOnceItIsFree) {
  ASSERT_TRUE(AppendExample().Saved());
  const std::string before = ReadFile(dir.file());
  const auto late = Figures("Дддд", "", "7а", 1, 5);
  const auto next = Figures("Ееее", "", "7а", 1, 2);
  {
    HeldLock held(dir.file());
    ASSERT_TRUE(held.locked());
    options.lockWait = std::chrono::milliseconds(150);
    const AppendOutcome outcome = AppendOne(late);
    EXPECT_EQ(outcome.error, AppendError::Busy);
    EXPECT_TRUE(outcome.spooled);
    EXPECT_EQ(ReadFile(dir.file()), before);
    EXPECT_EQ(Spooled(), BuildRecord(late));
  }
  const AppendOutcome outcome = AppendOne(next);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.movedFromSpool, 1);
  EXPECT_EQ(ReadFile(dir.file()), before + BuildRecord(late) + BuildRecord(next));
  EXPECT_EQ(Spooled(), "");
}

// A writer that waits is woken as soon as the lock is freed, not at its next poll.
TEST_F(Append, WaitingWriterTakesAFreedLockAtOnce) {
  ASSERT_TRUE(AppendExample().Saved());
  auto held = std::make_unique<HeldLock>(dir.file());
  ASSERT_TRUE(held->locked());
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held->Release();
  });
  options.lockWait = std::chrono::milliseconds(5000);
  const AppendOutcome outcome = AppendExample();
  release.join();
  EXPECT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(kExample));
}

TEST_F(Append, ClassFinishingAtOnceOnASlowServerIsServedWithNoneRefused) {
  // 30 writers each hold the lock 100 ms: 3 s of lock time against a 6 s wait.
  constexpr int kWriters = 30;
  std::vector<std::thread> writers;
  std::vector<int> codes(kWriters, -1);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w, &codes] {
      codes[static_cast<std::size_t>(w)] =
          RunWriter(std::to_string(w), 1, {"--hold", "100", "--wait", "6000"});
    });
  }
  for (auto& t : writers) {
    t.join();
  }
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(codes[static_cast<std::size_t>(w)], 0) << "writer " << w;
  }
  const auto parsed = ParseRecords(ReadFile(dir.file()));
  EXPECT_EQ(parsed.fault, "");
  EXPECT_EQ(parsed.records.size(), static_cast<std::size_t>(kWriters));
}

TEST(ReasonTexts, DifferForEveryCase) {
  std::set<std::string> reasons;
  for (int k = static_cast<int>(AppendError::FolderMissing);
       k <= static_cast<int>(AppendError::Other); ++k) {
    reasons.insert(ReasonInRussian(static_cast<AppendError>(k)));
  }
  EXPECT_EQ(reasons.size(), 9u);
}

// Spooled records go into the results file oldest first, each once, whatever step of the
// move a writer is killed at.
class SpoolMove : public Append, public ::testing::WithParamInterface<MoveStep> {
 protected:
  // Two records that could not be appended while rez.txt was a folder.
  void SpoolTwo() {
    fs::create_directories(dir.file());
    ASSERT_TRUE(AppendOne(first).spooled);
    ASSERT_TRUE(AppendOne(second).spooled);
    fs::remove(dir.file());
    ASSERT_EQ(Spooled(), BuildRecord(first) + BuildRecord(second));
  }
  const session::ResultFigures first = Figures("Первый", "", "7а", 1, 1);
  const session::ResultFigures second = Figures("Второй", "", "7а", 1, 2);
};

TEST_P(SpoolMove, WriterKilledAtAStepLosesAndDoublesNothing) {
  SpoolTwo();
  // The writer dies while moving the first spooled record; its own record was never saved.
  EXPECT_EQ(RunWriter("killed", 1, {"--die-at", std::to_string(static_cast<int>(GetParam()))}),
            testing::kKilled)
      << "the writer was to be killed at this step";
  ASSERT_EQ(RunWriter("next", 1), 0);
  const auto next = Figures("wnext", "0", "7б", 2, 0);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(first) + BuildRecord(second) + BuildRecord(next));
  EXPECT_EQ(Spooled(), "");
  EXPECT_FALSE(
      fs::exists(testing::PathOf(SpoolFolder(testing::Utf8Of(dir.file()), options)) / "moving"));
}

std::string StepName(const ::testing::TestParamInfo<MoveStep>& info) {
  static const char* const kNames[] = {"IntentWritten", "RecordWritten", "RecordSynced",
                                       "SpoolRemoved", "IntentCleared"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, SpoolMove,
                         ::testing::Values(MoveStep::IntentWritten, MoveStep::RecordWritten,
                                           MoveStep::RecordSynced, MoveStep::SpoolRemoved,
                                           MoveStep::IntentCleared),
                         StepName);

TEST_F(SpoolMove, TornCopyAtTheEndIsCutAndTheRecordMovedWhole) {
  SpoolTwo();
  // What a writer killed in the middle of its write leaves: the note, and part of the record.
  WriteFile(dir.file(), "");
  const std::string spool = SpoolFolder(testing::Utf8Of(dir.file()), options);
  const std::string bytes = BuildRecord(first);
  WriteFile(fs::path(spool) / "moving",
            "00000000000000000001.rec 0 " + std::to_string(bytes.size()) + "\n");
  WriteFile(dir.file(), bytes.substr(0, 20));
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(first) + BuildRecord(second) + BuildRecord(kExample));
  EXPECT_EQ(Spooled(), "");
}

// The system's code for a lock call on a file system that cannot lock.
#ifdef _WIN32
constexpr int kLockUnsupported = ERROR_NOT_SUPPORTED;
constexpr int kIoError = ERROR_UNEXP_NET_ERR;
constexpr int kFolderBlockedCode = ERROR_PATH_NOT_FOUND;
#else
constexpr int kLockUnsupported = ENOLCK;
constexpr int kIoError = EIO;
constexpr int kFolderBlockedCode = ENOTDIR;
#endif

// A save under injected failures, then a clean save: every record lands exactly once.
struct FaultCase {
  const char* name;
  std::vector<Fault> faults;  // what fails during the second save
  bool spoolFirst;            // a record waits in the spool before the second save
  bool secondSaved;           // the second save reports its record written
  bool bytesLeft;             // ... and its bytes stay in the file although it failed
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendWithFaults : public Append, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(AppendWithFaults, EveryRecordLandsExactlyOnce) {
  const FaultCase& c = GetParam();
  const auto first = Figures("Первый", "", "7а", 1, 1);
  const auto spooled = Figures("Ждущий", "", "7а", 1, 2);
  const auto second = Figures("Второй", "", "7а", 1, 3);
  const auto third = Figures("Третий", "", "7а", 1, 4);
  ASSERT_TRUE(AppendOne(first).Saved());
  std::string expected = BuildRecord(first);
  if (c.spoolFirst) {
    HeldLock held(dir.file());
    options.lockWait = std::chrono::milliseconds(50);
    ASSERT_TRUE(AppendOne(spooled).spooled);
    options.lockWait = std::chrono::milliseconds(10000);
  }
  options.fault = [&c](Fault f) {
    return std::find(c.faults.begin(), c.faults.end(), f) != c.faults.end() ? kIoError : 0;
  };
  const AppendOutcome outcome = AppendOne(second);
  options.fault = nullptr;
  EXPECT_EQ(outcome.Saved(), c.secondSaved) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.spooled, !c.secondSaved);
  if (c.bytesLeft) {
    EXPECT_NE(ReadFile(dir.file()), expected) << "the failed bytes were to stay in the file";
  } else if (!c.secondSaved) {
    EXPECT_EQ(ReadFile(dir.file()), expected);
  }

  ASSERT_TRUE(AppendOne(third).Saved());
  expected += (c.spoolFirst ? BuildRecord(spooled) : "") + BuildRecord(second) + BuildRecord(third);
  EXPECT_EQ(ReadFile(dir.file()), expected);
  EXPECT_EQ(Spooled(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendWithFaults,
    ::testing::Values(
        FaultCase{"CloseFailsAfterTheSync", {Fault::Close}, false, true, false},
        FaultCase{"SyncFailsAndIsCutBack", {Fault::Sync}, false, false, false},
        FaultCase{"SyncFailsAndCannotBeCutBack", {Fault::Sync, Fault::CutBack}, false, false, true},
        FaultCase{"MoveSyncFailsAndIsCutBack", {Fault::Sync}, true, false, false},
        FaultCase{
            "MoveSyncFailsAndCannotBeCutBack", {Fault::Sync, Fault::CutBack}, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, FileSystemWithoutLocksIsAppendedToWithoutTheLockAndNothingIsSpooled) {
  const auto late = Figures("Дддд", "", "7а", 1, 5);
  fs::create_directories(dir.path() / "rezultat");
  {
    HeldLock held(dir.file());
    ASSERT_TRUE(held.locked());
    options.lockWait = std::chrono::milliseconds(50);
    ASSERT_TRUE(AppendOne(late).spooled);  // busy: spooled, to be moved by the next save
  }
  options.fault = [](Fault f) { return f == Fault::Lock ? kLockUnsupported : 0; };
  for (int i = 0; i < 2; ++i) {
    const AppendOutcome outcome = AppendExample();
    ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
    EXPECT_TRUE(outcome.withoutLock);
    EXPECT_FALSE(outcome.spooled);
  }
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(late) + BuildRecord(kExample) + BuildRecord(kExample));
  EXPECT_EQ(Spooled(), "");
}

// A folder where pupils may create and append but not read: no look at the tail, no healing.
TEST_F(Append, AccountThatMayOnlyAppendAppendsWithoutReading) {
  options.fault = [](Fault f) { return f == Fault::Read ? kIoError : 0; };
  ASSERT_TRUE(AppendExample().Saved());  // creates the folder and the file
  const auto second = Figures("Вввв", "", "", 3, 0);
  const AppendOutcome outcome = AppendOne(second);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(second));
}

TEST_F(Append, FileWhereTheResultsFolderShouldBeIsNamedAsSuch) {
  WriteFile(dir.path() / "rezultat", "not a folder");
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, AppendError::FileInPlaceOfFolder);
  EXPECT_EQ(outcome.systemCode, kFolderBlockedCode);
  EXPECT_NE(outcome.DescribeInRussian().find("на месте папки rezultat находится файл"),
            std::string::npos);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(ReadFile(dir.path() / "rezultat"), "not a folder");
}

// Writers killed at random moments, some while they hold the lock: no record of the others is
// lost or torn, none is written twice, and nobody waits on a dead writer's lock.
TEST_F(Append, WritersKilledAtRandomLeaveTheOthersWholeAndOnce) {
  constexpr int kWriters = 12;
  constexpr int kRecords = 4;
  std::vector<testing::Process> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back(std::vector<std::string>{HelperPath(), dir.dir(), std::to_string(w),
                                                  std::to_string(kRecords), "--hold", "15"});
  }
  std::mt19937 random(12345);
  std::set<int> killed;
  for (int k = 0; k < kWriters / 3; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 60));
    const int w = static_cast<int>(random() % kWriters);
    writers[static_cast<std::size_t>(w)].Kill();
    killed.insert(w);
  }
  std::vector<int> codes;
  for (auto& writer : writers) {
    codes.push_back(writer.Wait());
  }
  ASSERT_EQ(RunWriter("after", 1), 0);

  // Split into lines; a killed writer may leave at most its own unfinished record behind.
  const std::string bytes = ReadFile(dir.file());
  std::map<std::string, int> firstLines;
  const std::string head = testing::Iconv1251("фамилия  ");
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = bytes.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "the file ends inside a line";
    const std::string line = bytes.substr(start, end - start);
    if (line.starts_with(head)) {
      ++firstLines[line];
    }
    start = end + 2;
  }
  for (const auto& [line, count] : firstLines) {
    EXPECT_EQ(count, 1) << "written twice: " << testing::Utf8From1251(line);
  }
  for (int w = 0; w < kWriters; ++w) {
    if (killed.count(w) != 0) {
      continue;
    }
    EXPECT_EQ(codes[static_cast<std::size_t>(w)], 0) << "writer " << w;
    for (int n = 0; n < kRecords; ++n) {
      const std::string one =
          BuildRecord(Figures("w" + std::to_string(w), std::to_string(n), "7б", 2, n % 6));
      EXPECT_NE(bytes.find(one), std::string::npos) << "writer " << w << " record " << n;
    }
  }
  EXPECT_NE(bytes.find(BuildRecord(Figures("wafter", "0", "7б", 2, 0))), std::string::npos);
}

// The checker the concurrency test relies on rejects what unsafe appends leave behind.
TEST(RecordChecker, RejectsTornAndInterleavedRecords) {
  const std::string a = BuildRecord(Figures("w1", "0", "7б", 2, 0));
  const std::string b = BuildRecord(Figures("w2", "0", "7б", 2, 0));
  EXPECT_EQ(ParseRecords(a + b).fault, "");
  EXPECT_NE(ParseRecords(a.substr(0, 30) + b + a.substr(30)).fault,
            "");                                                     // one record in two writes
  EXPECT_NE(ParseRecords(a + b.substr(0, b.size() - 9)).fault, "");  // torn tail
  EXPECT_NE(ParseRecords(a.substr(0, a.size() - 2) + "\n" + b).fault, "");  // bare line feed
}

TEST_F(Append, ManyWritersAtOnceLeaveEveryRecordWholeAndOnce) {
  constexpr int kWriters = 16;
  constexpr int kRecords = 500;
  std::vector<testing::Process> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back(std::vector<std::string>{HelperPath(), dir.dir(), std::to_string(w),
                                                  std::to_string(kRecords)});
  }
  for (auto& writer : writers) {
    EXPECT_EQ(writer.Wait(), 0);
  }

  const auto parsed = ParseRecords(ReadFile(dir.file()));
  ASSERT_EQ(parsed.fault, "");
  ASSERT_EQ(parsed.records.size(), static_cast<std::size_t>(kWriters * kRecords));
  std::set<std::string> firstLines;
  for (const auto& record : parsed.records) {
    firstLines.insert(record[0]);
  }
  EXPECT_EQ(firstLines.size(), parsed.records.size()) << "a record was written twice";
  for (int w = 0; w < kWriters; ++w) {
    const std::string one = BuildRecord(Figures("w" + std::to_string(w), "0", "7б", 2, 0));
    EXPECT_TRUE(firstLines.count(one.substr(0, one.find("\r\n")))) << "writer " << w;
  }
}

}  // namespace
}  // namespace resultlog
