// Cases that need POSIX: other accounts (setpriv), file modes, FIFOs, small tmpfs disks, errno.
#include <gtest/gtest.h>

#include "AppendFixture.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "log/LogFile.h"
#endif

namespace resultlog {
namespace {

#ifdef _WIN32

TEST(PosixOnly, AccountsFileModesFifosAndSmallDisks) {
  GTEST_SKIP() << "setpriv accounts, file modes, FIFOs and tmpfs mounts are POSIX; the Windows "
                  "forms of these cases are in AppendWindowsTest";
}

#else

TEST_F(Append, FifoWhereTheFileShouldBeIsNotAFile) {
  fs::create_directories(dir.path() / "rezultat");
  ASSERT_EQ(::mkfifo(dir.file().c_str(), 0666), 0);
  const AppendOutcome outcome = AppendExample();
  EXPECT_EQ(outcome.error, AppendError::NotAFile);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(Spooled(), BuildRecord(kExample));
  EXPECT_EQ(fs::status(dir.file()).type(), fs::file_type::fifo);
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

  const auto command = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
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

// A drop box: pupils may create and append in the results folder, but not read it.
TEST_F(Append, DropBoxThatPupilsMayNotReadIsAppendedTo) {
  const fs::path folder = dir.path() / "rezultat";
  fs::create_directory(folder);
  const std::string before = BuildRecord(kExample);
  WriteFile(dir.file(), before);
  fs::permissions(dir.file(), fs::perms(0622));
  fs::permissions(folder, fs::perms(0733));
  const auto command = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
  if (command.empty() || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run as an unprivileged account with setpriv";
  }
  EXPECT_EQ(RunProgram(command), 0);
  EXPECT_EQ(ReadFile(dir.file()), before + BuildRecord(Figures("w1", "0", "7б", 2, 0)));
}

TEST_F(Append, DropBoxProgramFolderGetsAResultsFolderAndFileOthersMayOnlyAppendTo) {
  fs::permissions(dir.path(), fs::perms(0733));
  const auto command = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
  if (command.empty() || ::geteuid() != 0) {
    GTEST_SKIP() << "needs root to run as an unprivileged account with setpriv";
  }
  EXPECT_EQ(RunProgram(command), 0);
  EXPECT_EQ(fs::status(dir.path() / "rezultat").permissions(), fs::perms(0733));
  EXPECT_EQ(fs::status(dir.file()).permissions(), fs::perms(0622));
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(Figures("w1", "0", "7б", 2, 0)));
}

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
  std::vector<std::string> first = {HelperPath(), dir.dir(), "1", "1"};
  std::vector<std::string> second = {HelperPath(), dir.dir(), "2", "1"};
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
    outcome = AppendResultRecord(testing::Utf8Of(programDir), big, options);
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
  EXPECT_EQ(ReadFile(testing::PathOf(SpoolFolder(
                         testing::Utf8Of(programDir / "rezultat" / "rez.txt"), options)) /
                     "00000000000000000001.rec"),
            BuildRecord(big));
}

TEST_F(AppendOnSmallDisk, ReadOnlyDiskIsReportedAndChangesNothing) {
  ASSERT_TRUE(AppendResultRecord(testing::Utf8Of(programDir), kExample, options).Saved());
  const std::string before = ReadFile(programDir / "rezultat" / "rez.txt");
  ASSERT_EQ(::mount("tmpfs", programDir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const AppendOutcome outcome = AppendResultRecord(testing::Utf8Of(programDir), kExample, options);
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
  std::string words = reason;  // Latin letters only in the folder's own name
  if (const std::size_t at = words.find("rezultat"); at != std::string::npos) {
    words.erase(at, 8);
  }
  EXPECT_EQ(words.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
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
                      ReasonCase{"FileInPlaceOfFolder", ENOTDIR, AppendError::FileInPlaceOfFolder},
                      ReasonCase{"InputOutput", EIO, AppendError::ShareUnreachable},
                      ReasonCase{"StaleHandle", ESTALE, AppendError::ShareUnreachable},
                      ReasonCase{"NotConnected", ENOTCONN, AppendError::ShareUnreachable},
                      ReasonCase{"HostDown", EHOSTDOWN, AppendError::ShareUnreachable},
                      ReasonCase{"Invalid", EINVAL, AppendError::Other}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace resultlog
