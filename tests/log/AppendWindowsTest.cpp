// Cases that Windows answers in its own way: the read-only attribute, a file held open by
// another program without write sharing, the system's error codes.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "AppendFixture.h"
#include "platform/File.h"

namespace resultlog {
namespace {

// The first append leaves a real file to protect. The second must fail with ReadOnlyFile, put its
// record in the spool and leave the file's bytes equal to the snapshot taken before.
TEST_F(Append, ReadOnlyFileIsReportedAndChangesNothing) {
  ASSERT_TRUE(AppendExample().Saved());
  const std::string before = ReadFile(dir.file());
  ASSERT_TRUE(SetFileAttributesW(dir.file().c_str(), FILE_ATTRIBUTE_READONLY));
  // Tries the same kind of access an append needs. If the open succeeds despite the attribute, the
  // refusal tested below can't be expected, so the test clears the attribute and skips.
  HANDLE probe = CreateFileW(dir.file().c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    SetFileAttributesW(dir.file().c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "the read-only attribute is not enforced here (Wine run as root)";
  }
  const AppendOutcome outcome = AppendExample();
  // Cleared before the checks, so the file is writable again whichever of them fails; Windows also
  // refuses to delete a file that is read-only.
  SetFileAttributesW(dir.file().c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(outcome.error, AppendError::ReadOnlyFile);
  EXPECT_NE(outcome.DescribeInRussian().find("только для чтения"), std::string::npos);
  EXPECT_TRUE(outcome.spooled);
  EXPECT_EQ(ReadFile(dir.file()), before);
}

// Another program (an editor, a spreadsheet) holding the file without sharing it for writing.
class HeldOpen {
 public:
  // FILE_SHARE_READ alone means that, while this handle lives, any other open asking for write
  // access fails with a sharing violation, though readers that accept this handle still get in.
  // The open can fail, so callers check held() first.
  explicit HeldOpen(const fs::path& file)
      : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldOpen() { Release(); }
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Can be called again harmlessly: the handle is reset after closing, so the destructor does
  // nothing after an early release.
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
  }

 private:
  HANDLE handle_;
};

// Three appends, three records: the first is written directly, the second runs out of its 200 ms
// wait and is spooled, and the third outlasts the holder, writing its own record and the spooled
// one. Hence movedFromSpool is 1.
TEST_F(Append, FileHeldOpenWithoutWriteSharingIsWaitedForLikeALock) {
  ASSERT_TRUE(AppendExample().Saved());
  HeldOpen held(dir.file());
  ASSERT_TRUE(held.held());
  options.lockWait = std::chrono::milliseconds(200);
  const AppendOutcome refused = AppendExample();
  EXPECT_EQ(refused.error, AppendError::Busy);
  EXPECT_TRUE(refused.spooled);

  // Lets go at about 300 ms, well inside the 10000 ms wait set below, so the append starts against
  // a held file and still has time to succeed.
  std::thread release([&held] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    held.Release();
  });
  options.lockWait = std::chrono::milliseconds(10000);
  const AppendOutcome outcome = AppendExample();
  // Joined before the ASSERT, which returns from the test on failure; destroying a thread that is
  // still joinable would terminate the whole run.
  release.join();
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.movedFromSpool, 1);
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + BuildRecord(kExample) + BuildRecord(kExample));
}

TEST_F(Append, FileHeldOpenByAnotherProgramIsWaitedForThenAppended) {
  ASSERT_TRUE(AppendExample().Saved());
  const fs::path signals = dir.path() / "signals";
  fs::create_directory(signals);
  support::Process holder(
      {HelperPath(), "--hold-open", support::Utf8Of(dir.file()), support::Utf8Of(signals)});
  // Polls for the helper's "held" file for up to 6000 × 10 ms, about a minute, so the append
  // doesn't start before the file is really held.
  for (int i = 0; i < 6000 && !fs::exists(signals / "held"); ++i) {
    Sleep(10);
  }
  ASSERT_TRUE(fs::exists(signals / "held")) << "the other program never held the file";
  // It lets go while this writer waits for it.
  std::thread release([&signals] {
    Sleep(300);
    WriteFile(signals / "release", "go");
  });
  const AppendOutcome outcome = AppendExample();
  release.join();
  EXPECT_EQ(holder.Wait(), 0);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(kExample) + BuildRecord(kExample));
}

// One system code and the kind it must map to. The name becomes part of the test's name, so it
// must be unique and made of letters and digits.
struct ReasonCase {
  const char* name;
  DWORD code;
  AppendError kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the
// struct's raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* os) {
  *os << c.name;
}

class Reasons : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(Reasons, EachCaseHasItsOwnRussianReasonAndKeepsTheCode) {
  const platform::Error error = platform::FromSystem(static_cast<int>(GetParam().code));
  EXPECT_EQ(error.kind, GetParam().kind);
  AppendOutcome outcome;
  outcome.error = error.kind;
  outcome.systemCode = error.code;
  outcome.path = "\\\\сервер\\класс\\rezultat\\rez.txt";
  const std::string text = outcome.DescribeInRussian();
  EXPECT_NE(text.find(ReasonInRussian(error.kind)), std::string::npos);
  // The number must survive into the text because several codes share a kind:
  // ERROR_SHARING_VIOLATION (32) and ERROR_LOCK_VIOLATION (33) both give Busy, and only "(код 32)"
  // or "(код 33)" tells them apart.
  EXPECT_NE(text.find("(код " + std::to_string(GetParam().code) + ")"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reasons,
    ::testing::Values(
        ReasonCase{"PathNotFound", ERROR_PATH_NOT_FOUND, AppendError::FolderMissing},
        ReasonCase{"DirectoryNameInvalid", ERROR_DIRECTORY, AppendError::FileInPlaceOfFolder},
        ReasonCase{"DriveNotReady", ERROR_NOT_READY, AppendError::ShareUnreachable},
        ReasonCase{"AccessDenied", ERROR_ACCESS_DENIED, AppendError::NoPermission},
        ReasonCase{"WriteProtect", ERROR_WRITE_PROTECT, AppendError::ReadOnly},
        ReasonCase{"ReadOnlyFile", ERROR_FILE_READ_ONLY, AppendError::ReadOnlyFile},
        ReasonCase{"DiskFull", ERROR_DISK_FULL, AppendError::DiskFull},
        ReasonCase{"Quota", 1295, AppendError::QuotaExceeded},
        ReasonCase{"Sharing", ERROR_SHARING_VIOLATION, AppendError::Busy},
        ReasonCase{"Locked", ERROR_LOCK_VIOLATION, AppendError::Busy},
        ReasonCase{"BadNetPath", ERROR_BAD_NETPATH, AppendError::ShareUnreachable},
        ReasonCase{"NetNameDeleted", ERROR_NETNAME_DELETED, AppendError::ShareDropped},
        ReasonCase{"DeviceError", ERROR_IO_DEVICE, AppendError::DeviceError},
        ReasonCase{"Link", ERROR_CANT_RESOLVE_FILENAME, AppendError::NotAFile},
        ReasonCase{"NameTooLong", ERROR_FILENAME_EXCED_RANGE, AppendError::PathTooLong},
        ReasonCase{"Invalid", ERROR_INVALID_PARAMETER, AppendError::Other}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace resultlog
