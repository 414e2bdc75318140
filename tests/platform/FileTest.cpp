// The file layer's own guarantees, below what the log and the journal make of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/TestSupport.h"
#include "platform/File.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::WriteFile;

const std::string kRecord = "a whole record\r\n";

// A file cut back after a failed write is the file that was opened, never one that has taken
// its name since.
TEST(SharedFile, CutBackActsOnTheFileItOpened) {
  support::TempDir dir;
  const fs::path folder = dir.path() / "rezultat";
  fs::create_directories(folder);
  WriteFile(dir.file(), kRecord);
  platform::SharedFile log;
  ASSERT_FALSE(log.Open(support::Utf8Of(dir.file()), std::chrono::steady_clock::now()));
  ASSERT_FALSE(log.Lock(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
  std::error_code moved;
  fs::rename(dir.file(), folder / "rez.old", moved);
  if (moved) {
    log.Close();
    GTEST_SKIP() << "this system keeps an open file from being replaced: " << moved.message();
  }
  WriteFile(dir.file(), "another file\r\n");
  ASSERT_FALSE(log.Append("torn"));
  ASSERT_FALSE(log.TruncateTo(static_cast<std::int64_t>(kRecord.size())));
  log.Close();
  EXPECT_EQ(ReadFile(folder / "rez.old"), kRecord);
  EXPECT_EQ(ReadFile(dir.file()), "another file\r\n");
}

// What a writer holding rez.txt learns through its handle once it has the lock: whether the
// file is still the one its path names.
struct MovedCase {
  const char* name;
  void (*change)(const fs::path& file);
  bool moved;
};

void PrintTo(const MovedCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldFile : public ::testing::TestWithParam<MovedCase> {};

TEST_P(HeldFile, TellsWhetherItWasMoved) {
  support::TempDir dir;
  fs::create_directories(dir.file().parent_path());
  WriteFile(dir.file(), kRecord);
  platform::SharedFile log;
  ASSERT_FALSE(log.Open(support::Utf8Of(dir.file()), std::chrono::steady_clock::now()));
  ASSERT_FALSE(log.Lock(std::chrono::steady_clock::now() + std::chrono::seconds(5)));
  GetParam().change(dir.file());
  EXPECT_EQ(log.Moved(), GetParam().moved);
  log.Close();
}

fs::path Beside(const fs::path& file) {
  return file.parent_path() / "rez-2025-2026.txt";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeldFile,
    ::testing::Values(
        MovedCase{"Untouched", [](const fs::path&) {}, false},
        MovedCase{"AppendedTo", [](const fs::path& f) { WriteFile(f, kRecord + kRecord); }, false},
        // Marked read-only by hand where it stands: still the file to write.
        MovedCase{"MarkedReadOnlyInPlace",
                  [](const fs::path& f) { ASSERT_FALSE(MarkReadOnly(support::Utf8Of(f))); }, false},
        MovedCase{"RenamedAndMarkedAsTheNewYearDoes",
                  [](const fs::path& f) {
                    bool taken = false;
                    ASSERT_FALSE(RenameNew(support::Utf8Of(f), support::Utf8Of(Beside(f)), taken));
                    ASSERT_FALSE(MarkReadOnly(support::Utf8Of(Beside(f))));
                  },
                  true},
        MovedCase{"RenamedMarkedAndReplaced",
                  [](const fs::path& f) {
                    bool taken = false;
                    ASSERT_FALSE(RenameNew(support::Utf8Of(f), support::Utf8Of(Beside(f)), taken));
                    ASSERT_FALSE(MarkReadOnly(support::Utf8Of(Beside(f))));
                    WriteFile(f, "a new year\r\n");
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
INSTANTIATE_TEST_SUITE_P(
    Posix, HeldFile,
    ::testing::Values(
        // On Windows a rename alone is told only where the handle's name is kept up with it (a
        // local disk; not Wine, nor a share's client): the new school year marks its archive.
        MovedCase{"Renamed", [](const fs::path& f) { fs::rename(f, Beside(f)); }, true},
        MovedCase{"RenamedAndReplaced",
                  [](const fs::path& f) {
                    fs::rename(f, Beside(f));
                    WriteFile(f, "a new year\r\n");
                  },
                  true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// A rename never goes over a file that stands at the new name.
TEST(RenameNew, NeverReplacesAFile) {
  support::TempDir dir;
  fs::create_directories(dir.file().parent_path());
  WriteFile(dir.file(), kRecord);
  const fs::path other = Beside(dir.file());
  WriteFile(other, "last year's archive");
  bool taken = false;
  EXPECT_TRUE(RenameNew(support::Utf8Of(dir.file()), support::Utf8Of(other), taken));
  EXPECT_TRUE(taken);
  EXPECT_EQ(ReadFile(dir.file()), kRecord);
  EXPECT_EQ(ReadFile(other), "last year's archive");
  fs::remove(other);
  EXPECT_FALSE(RenameNew(support::Utf8Of(dir.file()), support::Utf8Of(other), taken));
  EXPECT_FALSE(taken);
  EXPECT_FALSE(fs::exists(dir.file()));
  EXPECT_EQ(ReadFile(other), kRecord);
}

}  // namespace
}  // namespace platform
