#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "LogTestSupport.h"
#include "log/ResultLog.h"
#include "log/ResultRecord.h"

extern char** environ;

namespace resultlog {
namespace {

namespace fs = std::filesystem;
using testing::Figures;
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
  AppendOutcome AppendExample() { return AppendResultRecord(dir.path().string(), kExample); }
  TempDir dir;
};

TEST_F(Append, CreatesTheFolderAndTheFileWithExactlyTheRecord) {
  const AppendOutcome outcome = AppendExample();
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.path, (dir.path() / "rezultat" / "rez.txt").string());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
}

TEST_F(Append, SecondRecordFollowsTheFirstWithNothingBetween) {
  const auto second = Figures("Вввв", "", "", 3, 0);
  ASSERT_TRUE(AppendExample().Saved());
  ASSERT_TRUE(AppendResultRecord(dir.path().string(), second).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(second));
}

TEST_F(Append, TrailingSeparatorOfTheProgramDirectoryIsNotDoubled) {
  const AppendOutcome outcome = AppendResultRecord(dir.path().string() + "/", kExample);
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
                      TailCase{"OneByte", "x", "\r\n"}, TailCase{"BareLineFeed", "note\n", "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Append, FileThatIsAFolderFailsEvenForRoot) {
  fs::create_directories(dir.file());
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, AppendError::Other);
  EXPECT_EQ(outcome.systemCode, EISDIR);
  EXPECT_FALSE(outcome.systemMessage.empty());
  EXPECT_TRUE(fs::is_directory(dir.file()));
}

TEST_F(Append, MissingProgramDirectoryIsReportedAndNothingIsCreated) {
  const fs::path missing = dir.path() / "gone";
  const AppendOutcome outcome = AppendResultRecord(missing.string(), kExample);
  EXPECT_EQ(outcome.error, AppendError::FolderMissing);
  EXPECT_EQ(outcome.systemCode, ENOENT);
  EXPECT_FALSE(fs::exists(missing));
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find("не сохранён"), std::string::npos);
  EXPECT_NE(text.find(outcome.path), std::string::npos);
  EXPECT_NE(text.find(outcome.systemMessage), std::string::npos);
}

TEST_F(Append, LockHeldByAnotherWriterTimesOutAndLeavesTheFile) {
  ASSERT_TRUE(AppendExample().Saved());
  const std::string before = ReadFile(dir.file());
  const int fd = ::open(dir.file().c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);

  AppendOptions options;
  options.lockWait = std::chrono::milliseconds(150);
  const AppendOutcome outcome = AppendResultRecord(dir.path().string(), kExample, options);
  ::close(fd);
  EXPECT_EQ(outcome.error, AppendError::LockTimeout);
  EXPECT_EQ(ReadFile(dir.file()), before);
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

  std::vector<std::string> command = {APPEND_HELPER, dir.path().string(), "1", "1"};
  if (::geteuid() == 0) {
    if (RunProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "true"}) !=
        0) {
      GTEST_SKIP() << "running as root and cannot drop privileges with setpriv";
    }
    command.insert(command.begin(),
                   {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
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

TEST_F(AppendOnSmallDisk, FullDiskLeavesOnlyWholeRecords) {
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
    outcome = AppendResultRecord(programDir.string(), big);
    if (!outcome.Saved()) {
      break;
    }
  }
  ASSERT_FALSE(outcome.Saved()) << "the disk never filled";
  EXPECT_EQ(outcome.error, AppendError::DiskFull);
  const std::string after = ReadFile(programDir / "rezultat" / "rez.txt");
  EXPECT_EQ(after, before);
  const auto parsed = ParseRecords(after);
  EXPECT_EQ(parsed.fault, "");
  EXPECT_EQ(parsed.records.size(), static_cast<std::size_t>(saved));
}

TEST_F(AppendOnSmallDisk, ReadOnlyDiskIsReportedAndChangesNothing) {
  ASSERT_TRUE(AppendResultRecord(programDir.string(), kExample).Saved());
  const std::string before = ReadFile(programDir / "rezultat" / "rez.txt");
  ASSERT_EQ(::mount("tmpfs", programDir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const AppendOutcome outcome = AppendResultRecord(programDir.string(), kExample);
  EXPECT_EQ(outcome.error, AppendError::ReadOnly);
  EXPECT_EQ(ReadFile(programDir / "rezultat" / "rez.txt"), before);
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
