#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>

#include "AppendFixture.h"
#include "platform/File.h"

namespace resultlog {
namespace {

using faults::SystemCode;

TEST_F(Append, CreatesTheFolderAndTheFileWithExactlyTheRecord) {
  const AppendOutcome outcome = AppendExample();
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, support::Utf8Of(dir.file()));
  EXPECT_FALSE(outcome.ownFile);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
  EXPECT_FALSE(fs::exists(SpoolDir()));
}

TEST_F(Append, ProgramFolderWithACyrillicNameHoldsTheResults) {
  const fs::path folder = dir.path() / support::PathOf("Тест 7б");
  fs::create_directory(folder);
  const AppendOutcome outcome = AppendResultRecord(support::Utf8Of(folder), kExample, options);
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
      AppendResultRecord(dir.dir() + platform::Separator(), kExample, options);
  EXPECT_EQ(outcome.path, support::Utf8Of(dir.file()));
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
  fs::create_directory(Folder());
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

// A folder where either file should be: the record is refused and spooled, or, when only the
// details file is in the way, the record kept and the details spooled, and each said so.
struct InTheWayCase {
  const char* name;
  const char* file;
};

void PrintTo(const InTheWayCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderInTheWay : public Append, public ::testing::WithParamInterface<InTheWayCase> {};

TEST_P(FolderInTheWay, IsReportedByNameAndNothingIsLost) {
  const std::string name = GetParam().file;
  fs::create_directories(Folder() / name);
  const AppendOutcome outcome = Save(kExample, Id(1));
  const std::string reason = "вместо файла " + name + " находится не файл";
  EXPECT_NE(outcome.DescribeInRussian().find(reason), std::string::npos)
      << outcome.DescribeInRussian();
  if (name == "rez.txt") {
    EXPECT_EQ(outcome.error, AppendError::NotAFile);
    EXPECT_TRUE(outcome.spooled);
    EXPECT_EQ(Spooled(), BuildRecord(kExample));
  } else {
    ASSERT_TRUE(outcome.Saved());
    EXPECT_EQ(outcome.detailsError, AppendError::NotAFile);
    EXPECT_TRUE(outcome.detailsSpooled);
    EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
  }
  EXPECT_EQ(SpooledWith(".jsonl"), DetailsLine(Id(1)));
  EXPECT_TRUE(fs::is_directory(Folder() / name));
}

INSTANTIATE_TEST_SUITE_P(Cases, FolderInTheWay,
                         ::testing::Values(InTheWayCase{"Results", "rez.txt"},
                                           InTheWayCase{"Details", "rez.jsonl"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, MissingProgramDirectoryIsReportedAndNothingIsCreated) {
  const fs::path missing = dir.path() / "gone";
  const AppendOutcome outcome = AppendResultRecord(support::Utf8Of(missing), kExample, options);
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

// The results folder cannot be made for a reason other than a missing program folder: that
// reason is told, not "the program's folder is gone".
struct MakeFolderCase {
  const char* name;
  const char* code;
  AppendError kind;
};

void PrintTo(const MakeFolderCase& c, std::ostream* os) {
  *os << c.name;
}

class FolderNotMade : public Append, public ::testing::WithParamInterface<MakeFolderCase> {};

TEST_P(FolderNotMade, ForItsOwnReason) {
  faults::Inject({Call::MakeFolder, "rezultat", SystemCode(GetParam().code)});
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, GetParam().kind);
  EXPECT_EQ(outcome.systemCode, SystemCode(GetParam().code));
  EXPECT_TRUE(outcome.spooled);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderNotMade,
    ::testing::Values(MakeFolderCase{"DiskFull", "no-space", AppendError::DiskFull},
                      MakeFolderCase{"Quota", "quota", AppendError::QuotaExceeded},
                      MakeFolderCase{"DeviceError", "io", AppendError::DeviceError},
                      MakeFolderCase{"ShareDropped", "share-dropped", AppendError::ShareDropped},
                      MakeFolderCase{"PathTooLong", "path-too-long", AppendError::PathTooLong},
                      MakeFolderCase{"Denied", "denied", AppendError::NoPermission}),
    [](const auto& info) { return std::string(info.param.name); });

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

// A class finishing at once on a slow server: 30 writers, every one saved, every record and
// every details line whole and once.
struct SlowServerCase {
  const char* name;
  std::vector<std::string> faults;
  bool details;
};

void PrintTo(const SlowServerCase& c, std::ostream* os) {
  *os << c.name;
}

class SlowServer : public Append, public ::testing::WithParamInterface<SlowServerCase> {};

TEST_P(SlowServer, ServesAClassAtOnceWithNoneRefused) {
  constexpr int kWriters = 30;
  std::vector<std::thread> writers;
  std::vector<int> codes(kWriters, -1);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w, &codes] {
      std::vector<std::string> extra = {"--wait", "10000", "--details",
                                        GetParam().details ? "1" : "0"};
      for (const std::string& f : GetParam().faults) {
        extra.insert(extra.end(), {"--fault", f});
      }
      codes[static_cast<std::size_t>(w)] = RunWriter(std::to_string(w), 1, extra);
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
  if (GetParam().details) {
    const std::string details = ReadFile(DetailsFile());
    for (int w = 0; w < kWriters; ++w) {
      const std::string name = "\"writer\":\"w" + std::to_string(w) + "-0\"";
      const std::size_t at = details.find(name);
      EXPECT_NE(at, std::string::npos) << "writer " << w;
      EXPECT_EQ(details.find(name, at + 1), std::string::npos) << "twice: writer " << w;
    }
    EXPECT_EQ(std::count(details.begin(), details.end(), '\n'), kWriters);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlowServer,
    ::testing::Values(
        // Each writer holds the lock 100 ms: 3 s of lock time against a 10 s wait.
        SlowServerCase{"SlowWrites", {"Write:rez.txt~100"}, false},
        // Each flush takes 250 ms, and a save flushes both files: 15 s if flushed in turn.
        SlowServerCase{"SlowFlushesWithDetails", {"Flush~250"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReasonTexts, DifferForEveryCase) {
  std::set<std::string> reasons;
  int kinds = 0;
  for (int k = static_cast<int>(AppendError::FolderMissing);
       k <= static_cast<int>(AppendError::PathTooLong); ++k, ++kinds) {
    reasons.insert(ReasonInRussian(static_cast<AppendError>(k)));
  }
  EXPECT_EQ(reasons.size(), static_cast<std::size_t>(kinds));
}

// Spooled records go into the results file oldest first, each once, whatever step of the
// move a writer is killed at.
struct KillCase {
  const char* name;
  const char* fault;  // the helper dies right after this call
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

class SpoolMove : public Append, public ::testing::WithParamInterface<KillCase> {
 protected:
  // Two records that could not be appended while rez.txt was a folder.
  void SpoolTwo() {
    fs::create_directories(dir.file());
    ASSERT_TRUE(Save(first, Id(1)).spooled);
    ASSERT_TRUE(Save(second, Id(2)).spooled);
    fs::remove(dir.file());
    ASSERT_EQ(Spooled(), BuildRecord(first) + BuildRecord(second));
  }
  const session::ResultFigures first = Figures("Первый", "", "7а", 1, 1);
  const session::ResultFigures second = Figures("Второй", "", "7а", 1, 2);
};

TEST_P(SpoolMove, WriterKilledAtAStepLosesAndDoublesNothing) {
  SpoolTwo();
  // The writer dies while moving the first spooled record; its own record was never saved.
  EXPECT_EQ(RunWriter("killed", 1, {"--details", "1", "--fault", GetParam().fault}),
            support::kKilled)
      << "the writer was to be killed at this step";
  ASSERT_EQ(RunWriter("next", 1, {"--details", "1"}), 0);
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(first) + BuildRecord(second) + HelperRecord("next", 0));
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledWith(".jsonl"), "");
  EXPECT_EQ(SpooledWith(".moving"), "");
  // Every record has its details; a line written twice is read once by its id.
  const std::string details = ReadFile(DetailsFile());
  for (const std::string& id : {Id(1), Id(2)}) {
    EXPECT_NE(details.find(id), std::string::npos) << id;
  }
  EXPECT_EQ(details.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(Steps, SpoolMove,
                         ::testing::Values(KillCase{"DetailsWritten", "Write:rez.jsonl!1"},
                                           KillCase{"NoteWritten", "Rename:.moving!1"},
                                           KillCase{"RecordWritten", "Write:rez.txt!1"},
                                           KillCase{"RecordSynced", "Flush:rez.txt!1"},
                                           KillCase{"SpoolRemoved", "Remove:.rec!1"},
                                           KillCase{"NoteRemoved", "Remove:.moving!1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpoolMove, TornCopyAtTheEndIsCutAndTheRecordMovedWhole) {
  SpoolTwo();
  // What an earlier version's writer killed in the middle of its write leaves: its one note,
  // and part of the record.
  const std::string bytes = BuildRecord(first);
  const std::string stem = "00000000000000000001-" + Id(1);
  WriteFile(SpoolDir() / "moving", stem + ".rec 0 " + std::to_string(bytes.size()) + "\n");
  WriteFile(dir.file(), bytes.substr(0, 20));
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(first) + BuildRecord(second) + BuildRecord(kExample));
  EXPECT_EQ(Spooled(), "");
}

// A note of a record that may stand in the file is checked against the file's bytes, never
// its size alone: another writer's record in that place, of any length, is not taken for it.
struct OtherRecordCase {
  const char* name;
  const char* surname;  // of the other writer's record, against "Дддд" of the spooled one
};

void PrintTo(const OtherRecordCase& c, std::ostream* os) {
  *os << c.name;
}

class NoteChecked : public Append, public ::testing::WithParamInterface<OtherRecordCase> {};

TEST_P(NoteChecked, AgainstTheBytesWhateverStandsThere) {
  const auto late = Figures("Дддд", "", "7а", 1, 5);
  ASSERT_TRUE(AppendExample().Saved());
  {
    HeldLock held(dir.file());
    options.lockWait = std::chrono::milliseconds(100);
    ASSERT_TRUE(AppendOne(late).spooled);
  }
  // A save killed right after its note, before the record's bytes; then another writer.
  EXPECT_EQ(RunWriter("killed", 1, {"--fault", "Rename:.moving!1"}), support::kKilled);
  options.lockWait = std::chrono::milliseconds(10000);
  const auto other = Figures(GetParam().surname, "", "7а", 1, 5);
  {
    AppendOptions noSpool = options;
    noSpool.spoolRoot = "-";
    ASSERT_TRUE(AppendResultRecord(dir.dir(), other, noSpool).Saved());
  }
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + BuildRecord(other) + BuildRecord(late) + BuildRecord(kExample));
  EXPECT_EQ(Spooled(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, NoteChecked,
                         ::testing::Values(OtherRecordCase{"SameLength", "Жжжж"},
                                           OtherRecordCase{"Shorter", "Жж"},
                                           OtherRecordCase{"Longer", "Жжжжжжжж"}),
                         [](const auto& info) { return std::string(info.param.name); });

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
  for (const Fault& f : c.faults) {
    faults::Inject(f);
  }
  const AppendOutcome outcome = AppendOne(second);
  faults::ClearFaults();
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

const int kIo = SystemCode("io");

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendWithFaults,
    ::testing::Values(
        FaultCase{"CloseFailsAfterTheSync", {{Call::Close, "rez.txt", kIo}}, false, true, false},
        FaultCase{"WriteFailsAndIsCutBack", {{Call::Write, "rez.txt", kIo}}, false, false, false},
        FaultCase{"WriteFailsAndCannotBeCutBack",
                  {{Call::Write, "rez.txt", kIo}, {Call::Truncate, "rez.txt", kIo}},
                  false,
                  false,
                  false},
        // The flush comes once the lock is let go: nothing is cut, the next save looks.
        FaultCase{"SyncFails", {{Call::Flush, "rez.txt", kIo}}, false, false, true},
        FaultCase{"MoveSyncFailsAndIsCutBack", {{Call::Flush, "rez.txt", kIo}}, true, false, false},
        FaultCase{"MoveSyncFailsAndCannotBeCutBack",
                  {{Call::Flush, "rez.txt", kIo}, {Call::Truncate, "rez.txt", kIo}},
                  true,
                  false,
                  true},
        // A note that cannot be removed does not fail a save that could succeed.
        FaultCase{"OldNoteCannotBeRemoved", {{Call::Remove, ".moving", kIo}}, true, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the file cannot be read or locked, each test goes into a file of its own; rez.txt is
// left as it is.
struct OwnFileCase {
  const char* name;
  Fault fault;
};

void PrintTo(const OwnFileCase& c, std::ostream* os) {
  *os << c.name;
}

class OwnFile : public Append, public ::testing::WithParamInterface<OwnFileCase> {};

TEST_P(OwnFile, TakesEachTestWithItsDetailsOnceAndLeavesTheFileAsItWas) {
  ASSERT_TRUE(Save(kExample, Id(1)).Saved());
  const std::string before = ReadFile(dir.file());
  const auto late = Figures("Дддд", "", "7а", 1, 5);
  {
    HeldLock held(dir.file());
    options.lockWait = std::chrono::milliseconds(50);
    ASSERT_TRUE(Save(late, Id(2)).spooled);  // busy: to be moved by the next save
    options.lockWait = std::chrono::milliseconds(10000);
  }
  faults::Inject(GetParam().fault);
  for (int n = 3; n <= 4; ++n) {
    const AppendOutcome outcome = Save(kExample, Id(n));
    ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
    EXPECT_TRUE(outcome.ownFile);
    EXPECT_TRUE(outcome.detailsWritten);
    EXPECT_EQ(outcome.path, support::Utf8Of(Folder() / ("rez-" + Id(n) + ".txt")));
    EXPECT_FALSE(outcome.spooled);
  }
  // A second try of a test already saved finds its file and stops.
  ASSERT_TRUE(Save(kExample, Id(4)).Saved());
  EXPECT_EQ(ReadFile(dir.file()), before);
  const std::map<std::string, std::string> expected = {
      {"rez-" + Id(2) + ".txt", BuildRecord(late) + DetailsLine(Id(2))},
      {"rez-" + Id(3) + ".txt", BuildRecord(kExample) + DetailsLine(Id(3))},
      {"rez-" + Id(4) + ".txt", BuildRecord(kExample) + DetailsLine(Id(4))}};
  EXPECT_EQ(OwnFiles(), expected);
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledWith(".jsonl"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OwnFile,
    ::testing::Values(
        OwnFileCase{"FolderPupilsMayNotList", {Call::ListFolder, "rezultat", SystemCode("denied")}},
        OwnFileCase{"FileThisAccountMayNotRead",
                    {Call::OpenToRead, "rez.txt", SystemCode("denied")}},
        OwnFileCase{"FileSystemWithoutLocks", {Call::Lock, "rez.txt", SystemCode("no-locks")}}),
    [](const auto& info) { return std::string(info.param.name); });

// A drop box: a test spooled there (the disk full), then a writer killed at each step of
// moving it into its own file, then more saves: each test once, none torn, none lost but the
// killed writer's own.
class DropBoxMove : public Append, public ::testing::WithParamInterface<KillCase> {};

TEST_P(DropBoxMove, KeepsEveryTestOnceWhateverStepAWriterIsKilledAt) {
  MakeDropBox();
  faults::Inject({Call::Write, "rezultat/.new-", SystemCode("no-space")});
  const AppendOutcome full = Save(kExample, Id(1));
  EXPECT_EQ(full.error, AppendError::DiskFull);
  ASSERT_TRUE(full.spooled);
  EXPECT_TRUE(OwnFiles().empty()) << "a file written in part is never seen";
  faults::ClearFaults();
  const std::vector<std::string> box = {"--fault", "ListFolder:rezultat=denied", "--details", "1"};
  std::vector<std::string> killed = box;
  killed.insert(killed.end(), {"--fault", GetParam().fault});
  EXPECT_EQ(RunWriter("killed", 1, killed), support::kKilled);
  ASSERT_EQ(RunWriter("next", 1, box), 0);
  MakeDropBox();
  ASSERT_TRUE(Save(kExample, Id(2)).Saved());
  std::map<std::string, std::string> files = OwnFiles();
  EXPECT_EQ(files["rez-" + Id(1) + ".txt"], BuildRecord(kExample) + DetailsLine(Id(1)));
  EXPECT_EQ(files["rez-" + Id(2) + ".txt"], BuildRecord(kExample) + DetailsLine(Id(2)));
  int next = 0;
  for (const auto& [name, bytes] : files) {
    EXPECT_EQ(ParseRecords(bytes.substr(0, bytes.find('{'))).fault, "") << name;
    next += bytes.starts_with(HelperRecord("next", 0)) ? 1 : 0;
  }
  EXPECT_EQ(next, 1);
  EXPECT_EQ(files.size(), 3u);  // the killed writer died before its own test
  EXPECT_EQ(Spooled(), "");
  EXPECT_FALSE(fs::exists(dir.file()));
}

INSTANTIATE_TEST_SUITE_P(Steps, DropBoxMove,
                         ::testing::Values(KillCase{"TemporaryWritten", "Flush:!1"},
                                           KillCase{"FileNamed", "Rename:rezultat/rez-!1"},
                                           KillCase{"SpoolRemoved", "Remove:.rec!1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Many writers with no lock to be had: each record whole in a file of its own, each once, and
// a writer that saves its tests again adds nothing.
TEST_F(Append, WithoutLocksManyWritersKeepEveryRecordWholeAndOnce) {
  constexpr int kWriters = 8;
  constexpr int kRecords = 50;
  fs::create_directories(Folder());
  for (int round = 0; round < 2; ++round) {
    std::vector<support::Process> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back(std::vector<std::string>{HelperPath(), dir.dir(), std::to_string(w),
                                                    std::to_string(kRecords), "--fault",
                                                    "Lock=no-locks", "--details", "1"});
    }
    for (auto& writer : writers) {
      EXPECT_EQ(writer.Wait(), 0);
    }
  }
  const std::map<std::string, std::string> files = OwnFiles();
  EXPECT_EQ(files.size(), static_cast<std::size_t>(kWriters * kRecords));
  std::set<std::string> records;
  for (const auto& [name, bytes] : files) {
    const std::size_t details = bytes.find('{');
    ASSERT_NE(details, std::string::npos) << name;
    const auto parsed = ParseRecords(bytes.substr(0, details));
    EXPECT_EQ(parsed.fault, "") << name;
    EXPECT_EQ(parsed.records.size(), 1u) << name;
    records.insert(bytes.substr(0, details));
  }
  for (int w = 0; w < kWriters; ++w) {
    for (int n = 0; n < kRecords; ++n) {
      EXPECT_TRUE(records.count(HelperRecord(std::to_string(w), n))) << w << " " << n;
    }
  }
  EXPECT_EQ(ReadFile(dir.file()), "");
}

// A save stuck in the file system is given up at the deadline: the pupil is told and the record
// spooled; when the stuck call comes back the save writes nothing more, and the next save puts
// the record in once.
struct StuckCase {
  const char* name;
  Fault stuck;
  bool dropBox;
};

void PrintTo(const StuckCase& c, std::ostream* os) {
  *os << c.name;
}

class StuckSave : public Append, public ::testing::WithParamInterface<StuckCase> {};

TEST_P(StuckSave, IsGivenUpAtTheDeadlineAndTheRecordKeptOnce) {
  ASSERT_TRUE(Save(kExample, Id(1)).Saved());
  const std::string before = ReadFile(dir.file());
  if (GetParam().dropBox) {
    MakeDropBox();
  }
  Fault stuck = GetParam().stuck;
  stuck.stuck = true;
  faults::Inject(stuck);
  options.lockWait = std::chrono::milliseconds(300);
  const auto started = std::chrono::steady_clock::now();
  const AppendOutcome outcome = Save(kExample, Id(2));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_LT(took, std::chrono::seconds(5)) << "the save waited on the stuck call";
  EXPECT_EQ(faults::StuckCalls(), 1);
  EXPECT_EQ(outcome.error, AppendError::ShareUnreachable);
  EXPECT_TRUE(outcome.spooled);
  faults::ReleaseStuck();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the abandoned save goes on
  EXPECT_NE(Spooled(), "") << "the save given up moved the spool the waiter was writing to";
  options.lockWait = std::chrono::milliseconds(10000);
  const AppendOutcome next = Save(kExample, Id(3));
  ASSERT_TRUE(next.Saved()) << next.DescribeInRussian();
  EXPECT_EQ(Spooled(), "");
  if (GetParam().dropBox) {
    EXPECT_EQ(ReadFile(dir.file()), before);
    EXPECT_EQ(OwnFiles().size(), 2u);
  } else {
    EXPECT_EQ(ReadFile(dir.file()), before + BuildRecord(kExample) + BuildRecord(kExample));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StuckSave,
    ::testing::Values(StuckCase{"OpeningTheFile", {Call::Open, "rez.txt"}, false},
                      StuckCase{"WritingTheRecord", {Call::Write, "rez.txt"}, false},
                      StuckCase{"FlushingTheRecord", {Call::Flush, "rez.txt"}, false},
                      StuckCase{"MakingTheFolder", {Call::MakeFolder, "rezultat"}, false},
                      StuckCase{"NamingItsOwnFile", {Call::Rename, "rezultat/rez-"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes that put down only part of their bytes are carried on, in the results file, the
// details file, the spool and a test's own file alike.
TEST_F(Append, ShortWritesAreCarriedOnEverywhere) {
  faults::Inject({Call::Write, "", 0, 0, false, 0, true});
  fs::create_directories(dir.file());  // the first test waits in the spool
  ASSERT_TRUE(Save(kExample, Id(1)).spooled);
  fs::remove(dir.file());
  ASSERT_TRUE(Save(kExample, Id(2)).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(kExample));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(1)) + DetailsLine(Id(2)));
  MakeDropBox();
  ASSERT_TRUE(Save(kExample, Id(3)).Saved());
  EXPECT_EQ(OwnFiles().at(OwnFileName(Id(3))), BuildRecord(kExample) + DetailsLine(Id(3)));
}

// Temporary files that killed writers left in the spool go with the next save.
TEST_F(Append, TemporaryFilesOfKilledWritersLeaveTheSpool) {
  fs::create_directories(SpoolDir());
  const fs::path stale = SpoolDir() / ".new-4242-0";
  const fs::path fresh = SpoolDir() / ".new-4243-0";
  WriteFile(stale, "part of a rec");
  WriteFile(fresh, "being written");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh)) << "a writer still at work keeps its file";
}

// A name in the spool that looks like a record's but whose number is too large for one is
// passed over, not fatal.
TEST_F(Append, SpoolNameWithATooLargeNumberIsPassedOver) {
  fs::create_directories(dir.file());
  ASSERT_TRUE(AppendExample().spooled);
  WriteFile(SpoolDir() / "99999999999999999999.rec", "not ours");
  ASSERT_TRUE(AppendExample().spooled) << "a second record spooled beside it";
  fs::remove(dir.file());
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + BuildRecord(kExample) + BuildRecord(kExample));
}

TEST_F(Append, FileWhereTheResultsFolderShouldBeIsNamedAsSuch) {
  WriteFile(Folder(), "not a folder");
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, AppendError::FileInPlaceOfFolder);
#ifdef _WIN32
  EXPECT_EQ(outcome.systemCode, ERROR_PATH_NOT_FOUND);
#else
  EXPECT_EQ(outcome.systemCode, ENOTDIR);
#endif
  EXPECT_NE(outcome.DescribeInRussian().find("на месте папки rezultat находится файл"),
            std::string::npos);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(ReadFile(Folder()), "not a folder");
}

// Writers killed at random moments, some while they hold the lock: no record of the others is
// lost or torn, none is written twice, and nobody waits on a dead writer's lock.
TEST_F(Append, WritersKilledAtRandomLeaveTheOthersWholeAndOnce) {
  constexpr int kWriters = 12;
  constexpr int kRecords = 4;
  std::vector<support::Process> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back(std::vector<std::string>{HelperPath(), dir.dir(), std::to_string(w),
                                                  std::to_string(kRecords), "--fault",
                                                  "Write:rez.txt~15"});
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
  const std::string head = support::Iconv1251("фамилия  ");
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
    EXPECT_EQ(count, 1) << "written twice: " << support::Utf8From1251(line);
  }
  for (int w = 0; w < kWriters; ++w) {
    if (killed.count(w) != 0) {
      continue;
    }
    EXPECT_EQ(codes[static_cast<std::size_t>(w)], 0) << "writer " << w;
    for (int n = 0; n < kRecords; ++n) {
      EXPECT_NE(bytes.find(HelperRecord(std::to_string(w), n)), std::string::npos)
          << "writer " << w << " record " << n;
    }
  }
  EXPECT_NE(bytes.find(HelperRecord("after", 0)), std::string::npos);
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
  std::vector<support::Process> writers;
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
    const std::string one = HelperRecord(std::to_string(w), 0);
    EXPECT_TRUE(firstLines.count(one.substr(0, one.find("\r\n")))) << "writer " << w;
  }
}

}  // namespace
}  // namespace resultlog
