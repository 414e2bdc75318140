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

}  // namespace
}  // namespace platform
