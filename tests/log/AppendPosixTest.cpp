// Cases that need POSIX: other accounts (setpriv), file modes, FIFOs and links, small tmpfs
// disks, errno.
#include <gtest/gtest.h>

#include "AppendFixture.h"

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/File.h"
#endif

namespace resultlog {
namespace {

#ifdef _WIN32

// On Windows this one skipped test takes the place of the cases below, so a run there reports the
// gap and its reason.
TEST(PosixOnly, AccountsFileModesFifosAndSmallDisks) {
  GTEST_SKIP() << "setpriv accounts, file modes, FIFOs and tmpfs mounts are POSIX; the Windows "
                  "forms of these cases are in AppendWindowsTest";
}

#else

// Something planted where rez.txt or rez.jsonl should be: refused at once with its name, the
// planter's file untouched, nothing waited on. A refused rez.txt spools the record; a refused
// rez.jsonl keeps the record and spools the details.
struct PlantedCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must differ from case to case.
  const char* name;
  // Bare name inside the results folder. It also picks the branch of expectations in the test,
  // which treats anything but "rez.txt" as the details file.
  const char* file;
  // Puts the obstacle at `at`. `elsewhere` lies outside the results folder and is the target for
  // the links; the FIFO planters ignore it.
  void (*plant)(const fs::path& at, const fs::path& elsewhere);
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing case would be printed as raw bytes.
void PrintTo(const PlantedCase& c, std::ostream* os) {
  *os << c.name;
}

// The planters return void because ASSERT_EQ needs that. A failed assertion leaves only the
// planter, and the test that called it goes on.
void Fifo0622(const fs::path& at, const fs::path&) {
  ASSERT_EQ(::mkfifo(at.c_str(), 0622), 0);
}
void Fifo0666(const fs::path& at, const fs::path&) {
  ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0);
}
// The target is written first, so the test can read its bytes before the save and compare them
// afterwards. A save that followed the link would add to them.
void LinkToAFile(const fs::path& at, const fs::path& elsewhere) {
  WriteFile(elsewhere, "the planter's\n");
  fs::create_symlink(elsewhere, at);
}
// Here the target is never made. Opening the link for writing with creation allowed would bring it
// into being, and whatever was written would show up at `elsewhere`.
void LinkToNothing(const fs::path& at, const fs::path& elsewhere) {
  fs::create_symlink(elsewhere, at);
}

// Append is already a GoogleTest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class Planted : public Append, public ::testing::WithParamInterface<PlantedCase> {};

// Plants the obstacle, saves one test with its details, then checks three places: what the outcome
// reports, what reached the spool, and whether the obstacle and its target are as they were.
TEST_P(Planted, IsRefusedByNameWithinTheDeadlineAndNothingGoesThroughIt) {
  const PlantedCase& c = GetParam();
  fs::create_directories(Folder());
  const fs::path at = Folder() / c.file;
  const fs::path elsewhere = dir.path() / "planters-file";
  c.plant(at, elsewhere);
  // A missing target counts as empty here and in the comparison after the save, so the same check
  // serves the FIFOs, the link to a file and the link to nothing.
  const std::string before = fs::exists(elsewhere) ? ReadFile(elsewhere) : "";
  const AppendOutcome outcome = Save(kExample, Id(1));
  const std::string reason = "вместо файла " + std::string(c.file) + " находится не файл";
  EXPECT_NE(outcome.DescribeInRussian().find(reason), std::string::npos)
      << outcome.DescribeInRussian();
  if (std::string(c.file) == "rez.txt") {
    EXPECT_EQ(outcome.error, AppendError::NotAFile);
    EXPECT_TRUE(outcome.spooled);
    EXPECT_EQ(Spooled(), BuildRecord(kExample));
  } else {
    // Saved() speaks for the record alone. Trouble with the details is reported apart, in
    // detailsError and detailsSpooled, so a test can be saved and still have its details waiting.
    EXPECT_TRUE(outcome.Saved());
    EXPECT_EQ(outcome.detailsError, AppendError::NotAFile);
    EXPECT_TRUE(outcome.detailsSpooled);
    EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample));
  }
  // Holds in both branches: when the record is refused, its details wait in the spool with it
  // instead of going into rez.jsonl on their own.
  EXPECT_EQ(SpooledWith(".jsonl"), DetailsLine(Id(1)));
  EXPECT_EQ(fs::exists(elsewhere) ? ReadFile(elsewhere) : "", before);
  // is_symlink looks at the link itself, so a link to nothing still counts. This fails if the save
  // replaced the planted thing with a regular file.
  EXPECT_TRUE(fs::is_symlink(at) || fs::is_fifo(at));
}

// Four obstacles for each of the two files. A plain blocking open of a FIFO for writing waits
// until a reader comes, so a save that opened one that way would hang here.
INSTANTIATE_TEST_SUITE_P(
    Cases, Planted,
    ::testing::Values(PlantedCase{"ResultsFifo0622", "rez.txt", Fifo0622},
                      PlantedCase{"ResultsFifo0666", "rez.txt", Fifo0666},
                      PlantedCase{"ResultsLinkToAFile", "rez.txt", LinkToAFile},
                      PlantedCase{"ResultsLinkToNothing", "rez.txt", LinkToNothing},
                      PlantedCase{"DetailsFifo0622", "rez.jsonl", Fifo0622},
                      PlantedCase{"DetailsFifo0666", "rez.jsonl", Fifo0666},
                      PlantedCase{"DetailsLinkToAFile", "rez.jsonl", LinkToAFile},
                      PlantedCase{"DetailsLinkToNothing", "rez.jsonl", LinkToNothing}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs `command` as an unprivileged user (with more groups, when given); empty when that cannot
// be done here.
std::vector<std::string> AsUser(const std::string& user, const std::string& group,
                                std::vector<std::string> command, const std::string& groups = "") {
  // Without root the command comes back unchanged and would run as the current account, so a test
  // that depends on the switch must first pass SKIP_UNLESS_ACCOUNTS.
  if (::geteuid() != 0) {
    return command;
  }
  std::vector<std::string> drop = {"setpriv", "--reuid=" + user, "--regid=" + group};
  // setpriv wants to be told what to do with the supplementary groups when the group is changed.
  // Clearing them keeps root's own groups from giving the account access it should not have.
  drop.push_back(groups.empty() ? "--clear-groups" : "--groups=" + groups);
  // Tries the same switch with the harmless `true` first. A failure here means that setpriv is
  // absent or the switch refused, which would otherwise look like a failure of the program under
  // test.
  std::vector<std::string> probe = drop;
  probe.push_back("true");
  if (RunProgram(probe) != 0) {
    return {};
  }
  // The prefix goes in front, so setpriv starts the rest: {"ls", "/x"} for nobody becomes setpriv
  // --reuid=nobody --regid=nogroup --clear-groups ls /x.
  command.insert(command.begin(), drop.begin(), drop.end());
  return command;
}

// Whether `user` can reach into `folder` (every folder above it searchable).
bool Reachable(const std::string& user, const std::string& group, const fs::path& folder) {
  // `test -x` has to walk the path as that account, so a closed folder higher up fails it as well.
  // An empty probe means the switch itself failed, and is not run.
  const auto probe = AsUser(user, group, {"test", "-x", folder.string()});
  return !probe.empty() && RunProgram(probe) == 0;
}

// Cases run as other accounts need root to switch to them and folders they can reach.
#define SKIP_UNLESS_ACCOUNTS(folder)                                                    \
  if (::geteuid() != 0) {                                                               \
    GTEST_SKIP() << "needs root to run as unprivileged accounts with setpriv";          \
  }                                                                                     \
  if (!Reachable("nobody", "nogroup", folder)) {                                        \
    GTEST_SKIP() << "another account cannot reach " << (folder) << " or setpriv fails"; \
  }

// Refusals that only a user other than root meets; as root the helper runs as nobody.
struct RefusalCase {
  const char* name;
  // Whether rez.txt is there before the save; the test also expects this to be unchanged after it.
  bool fileExists;
  fs::perms folderMode;
  // Applied only when fileExists is true, so in the ReadOnlyFolder case the value has no effect.
  fs::perms fileMode;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class AppendRefused : public Append, public ::testing::WithParamInterface<RefusalCase> {};

// The helper runs as nobody because root is not held back by file modes. The modes are set by the
// test's own account beforehand, and the files are compared from that account afterwards.
TEST_P(AppendRefused, ByFileModesReportsNoPermissionAndChangesNothing) {
  const RefusalCase& c = GetParam();
  fs::create_directory(Folder());
  std::string before;
  if (c.fileExists) {
    before = BuildRecord(kExample);
    WriteFile(dir.file(), before);
    fs::permissions(dir.file(), c.fileMode);
  }
  fs::permissions(Folder(), c.folderMode);
  SKIP_UNLESS_ACCOUNTS(dir.path());
  const auto command = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
  // The helper's exit code carries the error: 10 plus the number of the AppendError, so it cannot
  // be mistaken for the 0 of a save that worked.
  EXPECT_EQ(RunProgram(command), 10 + static_cast<int>(AppendError::NoPermission));
  fs::permissions(Folder(), fs::perms::owner_all, fs::perm_options::add);
  EXPECT_EQ(c.fileExists, fs::exists(dir.file()));
  if (c.fileExists) {
    EXPECT_EQ(ReadFile(dir.file()), before);
  }
  // A file that can be read but not written is a refusal. It does not send the test into a file of
  // its own, as a file that cannot be read does.
  EXPECT_TRUE(OwnFiles().empty());
}

// Mode 0444 still lets nobody read rez.txt, so the refusal comes from writing. Mode 0555 lets
// nobody list the folder but not add a file to it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendRefused,
    ::testing::Values(RefusalCase{"ReadOnlyFile", true, fs::perms(0755), fs::perms(0444)},
                      RefusalCase{"ReadOnlyFolder", false, fs::perms(0555), fs::perms(0644)}),
    [](const auto& info) { return std::string(info.param.name); });

// Used by number throughout, so the group needs no entry in the system's group list.
constexpr gid_t kTeachers = 4242;

// A drop box as the teacher's guide has it made: the teacher's, with the teachers' group,
// set-group-ID and sticky, pupils may add files but not list, read, remove or rename them.
void MakeTeachersDropBox(const fs::path& folder) {
  fs::create_directories(folder);
  // The owner is changed before the mode, since a change of owner may clear the set-group-ID bit.
  ASSERT_EQ(::chown(folder.c_str(), 0, kTeachers), 0) << std::strerror(errno);
  // 03773 is 02000 (new files take the folder's group), 01000 (only the owner of a file or of the
  // folder, or root, may remove or rename it) and 0773, whose last 3 gives others write and search
  // but no listing. chmod is not subject to the umask.
  ASSERT_EQ(::chmod(folder.c_str(), 03773), 0);
}

TEST_F(Append, FirstSaveIntoADropBoxAnotherAccountMadeKeepsTheTestInAFileOfItsOwn) {
  fs::create_directories(Folder());
  // Others get 3, write and search without read: the helper can make a file here but cannot list
  // the folder.
  fs::permissions(Folder(), fs::perms(0733));
  SKIP_UNLESS_ACCOUNTS(dir.path());
  const auto command =
      AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1", "--details", "1"});
  EXPECT_EQ(RunProgram(command), 0);
  // The helper's test ids follow from the writer's name and the number of the test, so the file's
  // name is known without searching for it.
  const std::string name = OwnFileName(support::WriterTestId("1", 0));
  const auto files = OwnFiles();
  // Must be an ASSERT: at() below would throw if the file were missing.
  ASSERT_EQ(files.count(name), 1u);
  EXPECT_TRUE(files.at(name).starts_with(HelperRecord("1", 0)));
  EXPECT_FALSE(fs::exists(dir.file())) << "nothing others would append to is made";
  EXPECT_FALSE(fs::exists(DetailsFile()));
  EXPECT_EQ(fs::status(Folder() / name).permissions(), fs::perms(0640));
}

TEST_F(Append, TwoPupilsInADropBoxCannotReadEachOthersTests) {
  MakeTeachersDropBox(Folder());
  SKIP_UNLESS_ACCOUNTS(dir.path());
  // Two different accounts with no group in common. The numeric ids need no user entry on the
  // machine.
  const auto a = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "a", "1", "--details", "1"});
  const auto b = AsUser("12345", "12345", {HelperPath(), dir.dir(), "b", "1", "--details", "1"});
  ASSERT_EQ(RunProgram(a), 0);
  ASSERT_EQ(RunProgram(b), 0);
  const fs::path fileOfA = Folder() / OwnFileName(support::WriterTestId("a", 0));
  const fs::path fileOfB = Folder() / OwnFileName(support::WriterTestId("b", 0));
  for (const fs::path& f : {fileOfA, fileOfB}) {
    struct stat info {};
    ASSERT_EQ(::stat(f.c_str(), &info), 0) << f;
    // st_mode also holds the file's type; the mask 07777 leaves the permission bits and the three
    // special ones, so a stray set-ID or sticky bit would fail this too.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << f;
    // The group comes from the folder's set-group-ID bit. Without that bit the files would carry
    // the pupils' own groups, and the teachers could not read them at 0640.
    EXPECT_EQ(info.st_gid, kTeachers) << f;
  }
  // Neither pupil can read the other's test, nor list the folder to find it.
  EXPECT_NE(RunProgram(AsUser("12345", "12345", {"cat", fileOfA.string()})), 0);
  EXPECT_NE(RunProgram(AsUser("nobody", "nogroup", {"cat", fileOfB.string()})), 0);
  EXPECT_NE(RunProgram(AsUser("12345", "12345", {"ls", Folder().string()})), 0);
  // A teacher, in the teachers' group, reads both.
  const std::string teachers = std::to_string(kTeachers);
  // The teachers' group is given as a supplementary one, so access rests on the group bits alone:
  // read on the file, read and search on the folder.
  EXPECT_EQ(RunProgram(AsUser("23456", "23456", {"cat", fileOfA.string()}, teachers)), 0);
  EXPECT_EQ(RunProgram(AsUser("23456", "23456", {"ls", Folder().string()}, teachers)), 0);
  // Nor remove or rename the other's test, or the teacher's files, by name.
  EXPECT_NE(RunProgram(AsUser("12345", "12345", {"rm", "-f", fileOfA.string()})), 0);
  EXPECT_TRUE(fs::exists(fileOfA));
  EXPECT_FALSE(fs::exists(dir.file()));
  EXPECT_FALSE(fs::exists(DetailsFile()));
}

// A pupil's program killed while it writes its test into a drop box leaves nothing a reader
// sees in part; the next pupil's test is whole.
TEST_F(Append, WriterKilledInADropBoxLeavesNoTornFile) {
  MakeTeachersDropBox(Folder());
  SKIP_UNLESS_ACCOUNTS(dir.path());
  // The fault kills the writer right after its first write to the temporary .new- file, before
  // that file is renamed to the name a reader looks for.
  EXPECT_EQ(RunProgram(AsUser("nobody", "nogroup",
                              {HelperPath(), dir.dir(), "killed", "1", "--details", "1", "--fault",
                               "Write:rezultat/.new-!1"})),
            support::kKilled);
  // OwnFiles() counts only names that IsOwnFileName accepts, so a leftover temporary file does not
  // appear here.
  EXPECT_TRUE(OwnFiles().empty());
  ASSERT_EQ(RunProgram(
                AsUser("12345", "12345", {HelperPath(), dir.dir(), "next", "1", "--details", "1"})),
            0);
  const auto files = OwnFiles();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_TRUE(files.begin()->second.starts_with(HelperRecord("next", 0)));
  // The details line is the last thing in the file, so its closing brace and line feed show that
  // the end was not cut off.
  EXPECT_TRUE(files.begin()->second.ends_with("}\n"));
}

TEST_F(Append, DropBoxProgramFolderGetsAResultsFolderNobodyElseCanAppendTo) {
  // Set before the account check, because that check tests this very folder: the last 3 of 0733
  // gives nobody the search bit it needs.
  fs::permissions(dir.path(), fs::perms(0733));
  SKIP_UNLESS_ACCOUNTS(dir.path());
  const auto command = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
  EXPECT_EQ(RunProgram(command), 0);
  // The new folder takes the mode of the program folder. Its owner is nobody, who can therefore
  // list it, and still the test goes into a file of its own.
  EXPECT_EQ(fs::status(Folder()).permissions(), fs::perms(0733));
  EXPECT_FALSE(fs::exists(dir.file()));
  EXPECT_EQ(OwnFiles().size(), 1u);
}

// What the program creates is writable by whoever may write the program's folder.
struct SharingCase {
  const char* name;
  // The only input of the case; the two fields after it are the modes expected of what the save
  // creates.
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
  // No assertion stands between the two umask calls. An ASSERT that failed there would leave the
  // test early, with 077 in force for the tests that follow in this process.
  const AppendOutcome outcome = AppendExample();
  ::umask(saved);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(fs::status(Folder()).permissions(), GetParam().folder);
  EXPECT_EQ(fs::status(dir.file()).permissions(), GetParam().file);
}

// The folder repeats the program folder's mode and the file has the same without the execute bits:
// 0775 gives 0664. Under the umask of 077 alone they would come out as 0700 and 0600.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppendCreates,
    ::testing::Values(SharingCase{"OpenToAll", fs::perms(0777), fs::perms(0777), fs::perms(0666)},
                      SharingCase{"OpenToGroup", fs::perms(0775), fs::perms(0775), fs::perms(0664)},
                      SharingCase{"OwnerOnly", fs::perms(0755), fs::perms(0755), fs::perms(0644)}),
    [](const auto& info) { return std::string(info.param.name); });

// A readable share, as the program has always used one: both accounts append to rez.txt.
TEST_F(Append, TwoAccountsShareOneReadableFolder) {
  fs::permissions(dir.path(), fs::perms(0777));
  fs::create_directories(options.spoolRoot);
  fs::permissions(options.spoolRoot, fs::perms(0777));
  SKIP_UNLESS_ACCOUNTS(dir.path());
  const auto first = AsUser("nobody", "nogroup", {HelperPath(), dir.dir(), "1", "1"});
  const auto second = AsUser("12345", "12345", {HelperPath(), dir.dir(), "2", "1"});
  // The first account creates rezultat and rez.txt, which take the open write bits of the program
  // folder. That is what lets the second account append to a file it does not own.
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
    // Only the program folder lies on the small disk. The spool stays beside it under dir.path(),
    // so a full or read-only disk does not stop a record from being spooled.
    programDir = dir.path() / "disk";
    fs::create_directory(programDir);
    if (::mount("tmpfs", programDir.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
      // A skip in SetUp keeps the test body from running, but TearDown still runs; `mounted` tells
      // it that there is nothing to unmount.
      GTEST_SKIP() << "cannot mount a small tmpfs here: " << std::strerror(errno);
    }
    mounted = true;
  }
  // Runs before the fixture's members are destroyed, so the disk is gone by the time `dir` is.
  // MNT_DETACH takes the mount out of the tree even if something on it is still open.
  void TearDown() override {
    if (mounted) {
      ::umount2(programDir.c_str(), MNT_DETACH);
    }
  }
  // Used in place of dir.file(), which belongs to the program folder at dir.path() and not to the
  // one on the small disk.
  fs::path Results() const { return programDir / "rezultat" / "rez.txt"; }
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
  // `before` is read anew for each save, so after the break it holds the file as it stood just
  // before the save that failed. The limit of 1000 ends the loop if the disk never fills; at about
  // 1 KiB a record, 64 KiB runs out long before.
  for (; saved < 1000; ++saved) {
    before = ReadFile(Results());
    outcome = AppendResultRecord(support::Utf8Of(programDir), big, options);
    if (!outcome.Saved()) {
      break;
    }
  }
  ASSERT_FALSE(outcome.Saved()) << "the disk never filled";
  EXPECT_EQ(outcome.error, AppendError::DiskFull);
  EXPECT_TRUE(outcome.spooled);
  const std::string after = ReadFile(Results());
  // Equal bytes mean that the part of the record that did fit was taken out again.
  EXPECT_EQ(after, before);
  const auto parsed = ParseRecords(after);
  EXPECT_EQ(parsed.fault, "");
  // The break comes before the increment, so `saved` counts only the saves that worked.
  EXPECT_EQ(parsed.records.size(), static_cast<std::size_t>(saved));
  // The spool folder is chosen by the path of the results file, so SpoolDir(), which asks for
  // dir.file(), would look in a different one.
  const fs::path spool = support::PathOf(SpoolFolder(support::Utf8Of(Results()), options));
  std::string spooled;
  for (const auto& entry : fs::directory_iterator(spool)) {
    if (entry.path().extension() == ".rec") {
      spooled += ReadFile(entry.path());
    }
  }
  EXPECT_EQ(spooled, BuildRecord(big));
}

// On a file system without locks and with its disk full, a pupil told that the test is kept
// on this computer finds it saved once, whoever saves in between.
TEST_F(AppendOnSmallDisk, FullDiskWithoutLocksKeepsTheSpooledTestOnce) {
  fs::create_directories(programDir / "rezultat");
  WriteFile(Results(), "");
  WriteFile(programDir / "filler", std::string(56 * 1024, 'x'));  // a few KiB stay free
  // With no lock to be had, each test goes into a file of its own. The fault stays in force for
  // the later save in this process; the helper is given the same one on its command line.
  faults::Inject({Call::Lock, "rez.txt", faults::SystemCode("no-locks")});
  // The filler leaves at most 64 - 56 = 8 KiB, or 8192 bytes, so a test with 12000 bytes added
  // cannot fit.
  std::string big(12000, 'a');
  const std::string id = Id(7);
  const AppendOutcome full = SaveTest(support::Utf8Of(programDir),
                                      {id, BuildRecord(kExample), DetailsLine(id) + big}, options);
  ASSERT_FALSE(full.Saved());
  EXPECT_EQ(full.error, AppendError::DiskFull);
  ASSERT_TRUE(full.spooled);
  // Makes room again, so the saves below can succeed and the spooled test can be moved out.
  fs::remove(programDir / "filler");
  ASSERT_EQ(RunProgram({HelperPath(), support::Utf8Of(programDir), "other", "1", "--fault",
                        "Lock=no-locks"}),
            0);
  // This save first moves the waiting test into its own file, then writes its own record.
  ASSERT_TRUE(AppendResultRecord(support::Utf8Of(programDir), kExample, options).Saved());
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(programDir / "rezultat")) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), OwnFileName(id)), 1);
  EXPECT_EQ(names.size(), 4u) << "rez.txt and three tests, each in a file of its own";
  // The whole content is compared, added bytes included, so a copy cut short by the full disk
  // would be noticed.
  EXPECT_EQ(ReadFile(programDir / "rezultat" / OwnFileName(id)),
            BuildRecord(kExample) + DetailsLine(id) + big);
}

TEST_F(AppendOnSmallDisk, ReadOnlyDiskIsReportedAndChangesNothing) {
  // Saved while the disk can still be written, so there is a file whose bytes can be compared
  // later.
  ASSERT_TRUE(AppendResultRecord(support::Utf8Of(programDir), kExample, options).Saved());
  const std::string before = ReadFile(Results());
  // A remount changes the flags of the existing mount and keeps its files; a fresh mount would
  // hide them under an empty disk.
  ASSERT_EQ(::mount("tmpfs", programDir.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);
  const AppendOutcome outcome = AppendResultRecord(support::Utf8Of(programDir), kExample, options);
  EXPECT_EQ(outcome.error, AppendError::ReadOnly);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(ReadFile(Results()), before);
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

// Needs no program folder or spool: the cases only turn codes into kinds and texts, so the fixture
// is not Append.
class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, EachCaseHasItsOwnRussianReasonAndKeepsTheCode) {
  const platform::Error error = platform::FromSystem(GetParam().code);
  EXPECT_EQ(error.kind, GetParam().kind);
  // Filled in by hand, so the wording can be checked for errors that are hard to bring about for
  // real.
  AppendOutcome outcome;
  outcome.error = error.kind;
  outcome.systemCode = error.code;
  outcome.path = "/школа/rezultat/rez.txt";
  const std::string reason = ReasonInRussian(error.kind);
  std::string words = reason;  // Latin letters only in the files' own names
  for (const char* name : {"rezultat", "rez.txt"}) {
    // Removes the first occurrence of each name only, so a reason may mention each name once; a
    // second mention would fail the check for Latin letters.
    if (const std::size_t at = words.find(name); at != std::string::npos) {
      words.erase(at, std::strlen(name));
    }
  }
  EXPECT_EQ(words.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos)
      << reason;
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find(reason), std::string::npos);
  // The number is kept for whoever looks into the trouble: ENOSPC, 28 on Linux, has to appear as
  // "(код 28)".
  EXPECT_NE(text.find("(код " + std::to_string(GetParam().code) + ")"), std::string::npos);
  EXPECT_EQ(text.find(std::strerror(GetParam().code)), std::string::npos) << "English text shown";
}

// Several codes may share one kind. ELOOP is what an open that refuses links returns for one, and
// ENXIO what a non-blocking open for writing returns for a FIFO without a reader, so both count as
// NotAFile. EINVAL stands for the codes with no kind of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Reasons,
    ::testing::Values(ReasonCase{"NoSuchFolder", ENOENT, AppendError::FolderMissing},
                      ReasonCase{"Denied", EACCES, AppendError::NoPermission},
                      ReasonCase{"NotPermitted", EPERM, AppendError::NoPermission},
                      ReasonCase{"ReadOnlyMedium", EROFS, AppendError::ReadOnly},
                      ReasonCase{"NoSpace", ENOSPC, AppendError::DiskFull},
                      ReasonCase{"OverQuota", EDQUOT, AppendError::QuotaExceeded},
                      ReasonCase{"Locked", EWOULDBLOCK, AppendError::Busy},
                      ReasonCase{"Folder", EISDIR, AppendError::NotAFile},
                      ReasonCase{"Link", ELOOP, AppendError::NotAFile},
                      ReasonCase{"Pipe", ENXIO, AppendError::NotAFile},
                      ReasonCase{"FileInPlaceOfFolder", ENOTDIR, AppendError::FileInPlaceOfFolder},
                      ReasonCase{"InputOutput", EIO, AppendError::DeviceError},
                      ReasonCase{"StaleHandle", ESTALE, AppendError::ShareDropped},
                      ReasonCase{"NotConnected", ENOTCONN, AppendError::ShareDropped},
                      ReasonCase{"HostDown", EHOSTDOWN, AppendError::ShareUnreachable},
                      ReasonCase{"TimedOut", ETIMEDOUT, AppendError::ShareUnreachable},
                      ReasonCase{"NameTooLong", ENAMETOOLONG, AppendError::PathTooLong},
                      ReasonCase{"Invalid", EINVAL, AppendError::Other}),
    [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
}  // namespace resultlog
