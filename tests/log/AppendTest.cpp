#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "LogTestSupport.h"
#include "log/LogFile.h"
#include "log/ResultLog.h"
#include "log/ResultRecord.h"

extern char** environ;

namespace resultlog {
namespace {

namespace fs = std::filesystem;
using testing::Figures;
using testing::HeldLock;
using testing::ParseRecords;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const session::ResultFigures kExample = Figures("Аааа", "Бббб", "7б", 2, 4);

// Runs a program and returns its exit code (-1 when it did not exit normally).
int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return -1;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Append : public ::testing::Test {
 protected:
  Append() { options.spoolRoot = (dir.path() / "spool").string(); }
  AppendOutcome AppendExample() {
    return AppendResultRecord(dir.path().string(), kExample, options);
  }
  AppendOutcome AppendOne(const session::ResultFigures& figures) {
    return AppendResultRecord(dir.path().string(), figures, options);
  }
  // The records waiting in the spool, oldest first.
  std::string Spooled() {
    std::vector<fs::path> files;
    const fs::path spool = SpoolFolder(dir.file().string(), options);
    if (fs::exists(spool)) {
      for (const auto& entry : fs::directory_iterator(spool)) {
        if (entry.path().extension() == ".rec") {
          files.push_back(entry.path());
        }
      }
    }
    std::sort(files.begin(), files.end());
    std::string bytes;
    for (const auto& f : files) {
      bytes += ReadFile(f);
    }
    return bytes;
  }
  // Runs the helper as a writer with the same spool; extra are its options.
  int RunWriter(const std::string& id, int count, std::vector<std::string> extra = {}) {
    std::vector<std::string> command = {
        APPEND_HELPER,         dir.path().string(), id,
        std::to_string(count), "--spool",           options.spoolRoot};
    command.insert(command.end(), extra.begin(), extra.end());
    return RunProgram(command);
  }
  TempDir dir;
  AppendOptions options;
};

TEST_F(Append, CreatesTheFolderAndTheFileWithExactlyTheRecord) {
  const AppendOutcome outcome = AppendExample();
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, (dir.path() / "rezultat" / "rez.txt").string());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
  EXPECT_FALSE(fs::exists(SpoolFolder(dir.file().string(), options)));
}

TEST_F(Append, SecondRecordFollowsTheFirstWithNothingBetween) {
  const auto second = Figures("Вввв", "", "", 3, 0);
  ASSERT_TRUE(AppendExample().Saved());
  ASSERT_TRUE(AppendOne(second).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(second));
}

TEST_F(Append, TrailingSeparatorOfTheProgramDirectoryIsNotDoubled) {
  const AppendOutcome outcome = AppendResultRecord(dir.path().string() + "/", kExample, options);
  EXPECT_EQ(outcome.path, (dir.path() / "rezultat" / "rez.txt").string());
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

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendToNotAFile,
    ::testing::Values(
        NotAFileCase{"Folder", [](const fs::path& p) { fs::create_directory(p); }},
        NotAFileCase{"Fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, MissingProgramDirectoryIsReportedAndNothingIsCreated) {
  const fs::path missing = dir.path() / "gone";
  const AppendOutcome outcome = AppendResultRecord(missing.string(), kExample, options);
  EXPECT_EQ(outcome.error, AppendError::FolderMissing);
  EXPECT_EQ(outcome.systemCode, ENOENT);
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_TRUE(outcome.spooled);
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find("не записан"), std::string::npos);
  EXPECT_NE(text.find(outcome.path), std::string::npos);
  EXPECT_NE(text.find(outcome.spoolPath), std::string::npos);
  EXPECT_NE(text.find("(код 2)"), std::string::npos);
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
  // 20 writers each hold the lock 100 ms: 2 s of lock time against a 3.5 s wait.
  constexpr int kWriters = 20;
  std::vector<std::thread> writers;
  std::vector<int> codes(kWriters, -1);
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([this, w, &codes] {
      codes[static_cast<std::size_t>(w)] =
          RunWriter(std::to_string(w), 1, {"--hold", "100", "--wait", "3500"});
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

// Runs `command` as an unprivileged user; empty when that cannot be done here.
std::vector<std::string> AsUser(const std::string& user, const std::string& group,
                                std::vector<std::string> command) {
  if (::geteuid() != 0) {
    return command;
  }
  const std::vector<std::string> drop = {"setpriv", "--reuid=" + user, "--regid=" + group,
                                         "--clear-groups"};
  std::vector<std::string> probe = drop;
  probe.push_back("true");
  if (RunProgram(probe) != 0) {
    return {};
  }
  command.insert(command.begin(), drop.begin(), drop.end());
  return command;
}

// Refusals that only a user other than root meets; as root the helper runs as nobody.
struct RefusalCase {
  const char* name;
  bool fileExists;
  fs::perms folderMode;
  fs::perms fileMode;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendRefused : public Append, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AppendRefused, ByFileModesReportsNoPermissionAndChangesNothing) {
  const RefusalCase& c = GetParam();
  const fs::path folder = dir.path() / "rezultat";
  fs::create_directory(folder);
  std::string before;
  if (c.fileExists) {
    before = BuildRecord(kExample);
    WriteFile(dir.file(), before);
    fs::permissions(dir.file(), c.fileMode);
  }
  fs::permissions(folder, c.folderMode);

  const auto command = AsUser("nobody", "nogroup", {APPEND_HELPER, dir.path().string(), "1", "1"});
  if (command.empty()) {
    GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
  }
  EXPECT_EQ(RunProgram(command), 10 + static_cast<int>(AppendError::NoPermission));
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(c.fileExists, fs::exists(dir.file()));
  if (c.fileExists) {
    EXPECT_EQ(ReadFile(dir.file()), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendRefused,
    ::testing::Values(RefusalCase{"ReadOnlyFile", true, fs::perms(0755), fs::perms(0444)},
                      RefusalCase{"ReadOnlyFolder", false, fs::perms(0555), fs::perms(0644)}),
    [](const auto& info) { return std::string(info.param.name); });

// What the program creates is writable by whoever may write the program's folder.
struct SharingCase {
  const char* name;
  fs::perms programDir;
  fs::perms folder;
  fs::perms file;
};

void PrintTo(const SharingCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendCreates : public Append, public ::testing::WithParamInterface<SharingCase> {};

TEST_P(AppendCreates, FolderAndFileWithTheWriteBitsOfTheProgramFolder) {
  const mode_t saved = ::umask(077);  // a strict umask must not decide
  fs::permissions(dir.path(), GetParam().programDir);
  const AppendOutcome outcome = AppendExample();
  ::umask(saved);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(fs::status(dir.path() / "rezultat").permissions(), GetParam().folder);
  EXPECT_EQ(fs::status(dir.file()).permissions(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AppendCreates,
    ::testing::Values(SharingCase{"OpenToAll", fs::perms(0777), fs::perms(0777), fs::perms(0666)},
                      SharingCase{"OpenToGroup", fs::perms(0775), fs::perms(0775), fs::perms(0664)},
                      SharingCase{"OwnerOnly", fs::perms(0755), fs::perms(0755), fs::perms(0644)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, TwoAccountsShareOneFolder) {
  fs::permissions(dir.path(), fs::perms(0777));
  fs::create_directories(options.spoolRoot);
  fs::permissions(options.spoolRoot, fs::perms(0777));
  std::vector<std::string> first = {APPEND_HELPER, dir.path().string(), "1", "1"};
  std::vector<std::string> second = {APPEND_HELPER, dir.path().string(), "2", "1"};
  first = AsUser("nobody", "nogroup", first);
  second = AsUser("12345", "12345", second);
  if (::geteuid() != 0 || first.empty() || second.empty()) {
    GTEST_SKIP() << "needs root to run as two unprivileged accounts with setpriv";
  }
  ASSERT_EQ(RunProgram(first), 0);
  EXPECT_EQ(RunProgram(second), 0);
  const auto parsed = ParseRecords(ReadFile(dir.file()));
  EXPECT_EQ(parsed.fault, "");
  EXPECT_EQ(parsed.records.size(), 2u);
}

// A small tmpfs of its own, for full and read-only disks; skipped where mounting is refused.
class AppendOnSmallDisk : public Append {
 protected:
  void SetUp() override {
    programDir = dir.path() / "disk";
    fs::create_directory(programDir);
    if (::mount("tmpfs", programDir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted = true;
  }
  void TearDown() override {
    if (mounted) {
      ::umount2(programDir.c_str(), MNT_DETACH);
    }
  }
  fs::path programDir;
  bool mounted = false;
};

TEST_F(AppendOnSmallDisk, FullDiskLeavesOnlyWholeRecordsAndSpoolsTheRest) {
  // A long surname makes each record about 1 KiB, so the disk fills mid-record.
  std::string surname;
  for (int i = 0; i < 1000; ++i) {
    surname += "Ж";
  }
  const auto big = Figures(surname, "Бббб", "7б", 2, 4);
  AppendOutcome outcome;
  std::string before;
  int saved = 0;
  for (; saved < 1000; ++saved) {
    before = ReadFile(programDir / "rezultat" / "rez.txt");
    outcome = AppendResultRecord(programDir.string(), big, options);
    if (!outcome.Saved()) {
      break;
    }
  }
  ASSERT_FALSE(outcome.Saved()) << "the disk never filled";
  EXPECT_EQ(outcome.error, AppendError::DiskFull);
  EXPECT_TRUE(outcome.spooled);
  const std::string after = ReadFile(programDir / "rezultat" / "rez.txt");
  EXPECT_EQ(after, before);
  const auto parsed = ParseRecords(after);
  EXPECT_EQ(parsed.fault, "");
  EXPECT_EQ(parsed.records.size(), static_cast<std::size_t>(saved));
  EXPECT_EQ(
      ReadFile(fs::path(SpoolFolder((programDir / "rezultat" / "rez.txt").string(), options)) /
               "00000000000000000001.rec"),
      BuildRecord(big));
}

TEST_F(AppendOnSmallDisk, ReadOnlyDiskIsReportedAndChangesNothing) {
  ASSERT_TRUE(AppendResultRecord(programDir.string(), kExample, options).Saved());
  const std::string before = ReadFile(programDir / "rezultat" / "rez.txt");
  ASSERT_EQ(::mount("tmpfs", programDir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const AppendOutcome outcome = AppendResultRecord(programDir.string(), kExample, options);
  EXPECT_EQ(outcome.error, AppendError::ReadOnly);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(ReadFile(programDir / "rezultat" / "rez.txt"), before);
}

// The system's codes sorted into the cases, each told in Russian with the code kept.
struct ReasonCase {
  const char* name;
  int code;
  AppendError kind;
};

void PrintTo(const ReasonCase& c, std::ostream* os) {
  *os << c.name;
}

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, EachCaseHasItsOwnRussianReasonAndKeepsTheCode) {
  const file::SysError error = file::FromSystem(GetParam().code);
  EXPECT_EQ(error.kind, GetParam().kind);
  AppendOutcome outcome;
  outcome.error = error.kind;
  outcome.systemCode = error.code;
  outcome.path = "/школа/rezultat/rez.txt";
  const std::string reason = ReasonInRussian(error.kind);
  EXPECT_EQ(reason.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos)
      << reason;
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find(reason), std::string::npos);
  EXPECT_NE(text.find("(код " + std::to_string(GetParam().code) + ")"), std::string::npos);
  EXPECT_EQ(text.find(std::strerror(GetParam().code)), std::string::npos) << "English text shown";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reasons,
    ::testing::Values(ReasonCase{"NoSuchFolder", ENOENT, AppendError::FolderMissing},
                      ReasonCase{"Denied", EACCES, AppendError::NoPermission},
                      ReasonCase{"NotPermitted", EPERM, AppendError::NoPermission},
                      ReasonCase{"ReadOnlyMedium", EROFS, AppendError::ReadOnly},
                      ReasonCase{"NoSpace", ENOSPC, AppendError::DiskFull},
                      ReasonCase{"OverQuota", EDQUOT, AppendError::DiskFull},
                      ReasonCase{"Locked", EWOULDBLOCK, AppendError::Busy},
                      ReasonCase{"Folder", EISDIR, AppendError::NotAFile},
                      ReasonCase{"InputOutput", EIO, AppendError::ShareUnreachable},
                      ReasonCase{"StaleHandle", ESTALE, AppendError::ShareUnreachable},
                      ReasonCase{"NotConnected", ENOTCONN, AppendError::ShareUnreachable},
                      ReasonCase{"HostDown", EHOSTDOWN, AppendError::ShareUnreachable},
                      ReasonCase{"Invalid", EINVAL, AppendError::Other}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReasonTexts, DifferForEveryCase) {
  std::set<std::string> reasons;
  for (int k = static_cast<int>(AppendError::FolderMissing);
       k <= static_cast<int>(AppendError::Other); ++k) {
    reasons.insert(ReasonInRussian(static_cast<AppendError>(k)));
  }
  EXPECT_EQ(reasons.size(), 8u);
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
  EXPECT_EQ(RunWriter("killed", 1, {"--die-at", std::to_string(static_cast<int>(GetParam()))}), -1)
      << "the writer was to be killed at this step";
  ASSERT_EQ(RunWriter("next", 1), 0);
  const auto next = Figures("wnext", "0", "7б", 2, 0);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(first) + BuildRecord(second) + BuildRecord(next));
  EXPECT_EQ(Spooled(), "");
  EXPECT_FALSE(fs::exists(fs::path(SpoolFolder(dir.file().string(), options)) / "moving"));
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
  const std::string spool = SpoolFolder(dir.file().string(), options);
  const std::string bytes = BuildRecord(first);
  WriteFile(fs::path(spool) / "moving",
            "00000000000000000001.rec 0 " + std::to_string(bytes.size()) + "\n");
  WriteFile(dir.file(), bytes.substr(0, 20));
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(first) + BuildRecord(second) + BuildRecord(kExample));
  EXPECT_EQ(Spooled(), "");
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
  std::vector<pid_t> pids;
  for (int w = 0; w < kWriters; ++w) {
    std::vector<std::string> args = {APPEND_HELPER, dir.path().string(), std::to_string(w),
                                     std::to_string(kRecords)};
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
