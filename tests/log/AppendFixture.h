#pragma once

// The fixture the results-log tests share: a program folder of their own, with its own spool.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "LogTestSupport.h"
#include "log/ResultLog.h"
#include "log/ResultRecord.h"

namespace resultlog {

namespace fs = std::filesystem;
using testing::Figures;
using testing::HeldLock;
using testing::ParseRecords;
using testing::ReadFile;
using testing::RunProgram;
using testing::TempDir;
using testing::WriteFile;

// The writer program the tests run as other processes, built beside them.
inline std::string HelperPath() {
#ifdef _WIN32
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return testing::Utf8Of(fs::path(std::wstring(self, n)).parent_path() / "append_helper.exe");
#else
  return APPEND_HELPER;
#endif
}

inline const session::ResultFigures kExample = Figures("Аааа", "Бббб", "7б", 2, 4);

class Append : public ::testing::Test {
 protected:
  Append() { options.spoolRoot = testing::Utf8Of(dir.path() / "spool"); }
  AppendOutcome AppendExample() { return AppendResultRecord(dir.dir(), kExample, options); }
  AppendOutcome AppendOne(const session::ResultFigures& figures) {
    return AppendResultRecord(dir.dir(), figures, options);
  }
  // The records waiting in the spool, oldest first.
  std::string Spooled() {
    std::vector<fs::path> files;
    const fs::path spool = testing::PathOf(SpoolFolder(testing::Utf8Of(dir.file()), options));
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
    std::vector<std::string> command = {HelperPath(),          dir.dir(), id,
                                        std::to_string(count), "--spool", options.spoolRoot};
    command.insert(command.end(), extra.begin(), extra.end());
    return RunProgram(command);
  }
  TempDir dir;
  AppendOptions options;
};

}  // namespace resultlog
