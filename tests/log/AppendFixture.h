#pragma once

// The fixture the results-log tests share: a program folder of their own, with its own spool.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../platform/Faults.h"
#include "../support/TestSupport.h"
#include "log/DetailsLine.h"
#include "log/ResultLog.h"
#include "record/Record.h"

namespace resultlog {

using record::BuildRecord;

namespace fs = std::filesystem;
using faults::Call;
using faults::Fault;
using support::Figures;
using support::HeldLock;
using support::ParseRecords;
using support::ReadFile;
using support::RunProgram;
using support::TempDir;
using support::WriteFile;

// The writer program the tests run as other processes, built beside them.
inline std::string HelperPath() {
#ifdef _WIN32
  wchar_t self[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return support::Utf8Of(fs::path(std::wstring(self, n)).parent_path() / "append_helper.exe");
#else
  return APPEND_HELPER;
#endif
}

inline const session::ResultFigures kExample = Figures("Аааа", "Бббб", "7б", 2, 4);

// The record the helper writes as its n-th of writer `id`, and that test's id.
inline std::string HelperRecord(const std::string& id, int n) {
  return BuildRecord(Figures("w" + id, std::to_string(n), "7б", 2, n % 6));
}

class Append : public ::testing::Test {
 protected:
  Append() { options.spoolRoot = support::Utf8Of(dir.path() / "spool"); }
  fs::path Folder() const { return dir.path() / "rezultat"; }
  fs::path DetailsFile() const { return Folder() / "rez.jsonl"; }
  AppendOutcome AppendExample() { return AppendResultRecord(dir.dir(), kExample, options); }
  AppendOutcome AppendOne(const session::ResultFigures& figures) {
    return AppendResultRecord(dir.dir(), figures, options);
  }
  // Saves a test with its record and a details line naming it.
  AppendOutcome Save(const session::ResultFigures& figures, const std::string& id) {
    return SaveTest(dir.dir(), {id, BuildRecord(figures), DetailsLine(id)}, options);
  }
  static std::string DetailsLine(const std::string& id) {
    return "{\"format\":\"mathtest-attempt/1\",\"id\":\"" + id + "\"}\n";
  }
  // A test id: 32 hex digits from a small number.
  static std::string Id(int n) {
    char id[33];
    std::snprintf(id, sizeof id, "%032x", n);
    return id;
  }
  fs::path SpoolDir() const {
    return support::PathOf(SpoolFolder(support::Utf8Of(dir.file()), options));
  }
  // The files of the spool with a suffix, oldest first, their bytes joined.
  std::string SpooledWith(const std::string& suffix) {
    std::vector<fs::path> files;
    if (fs::exists(SpoolDir())) {
      for (const auto& entry : fs::directory_iterator(SpoolDir())) {
        if (entry.path().extension() == suffix) {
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
  std::string Spooled() { return SpooledWith(".rec"); }
  // The files the tests went into one each, by name ("rez-ID.txt"), with their bytes.
  std::map<std::string, std::string> OwnFiles() const {
    std::map<std::string, std::string> files;
    if (fs::exists(Folder())) {
      for (const auto& entry : fs::directory_iterator(Folder())) {
        const std::string name = support::Utf8Of(entry.path().filename());
        if (IsOwnFileName(name)) {
          files[name] = ReadFile(entry.path());
        }
      }
    }
    return files;
  }
  // Runs the helper as a writer with the same spool; extra are its options.
  int RunWriter(const std::string& id, int count, std::vector<std::string> extra = {}) {
    std::vector<std::string> command = {HelperPath(),          dir.dir(), id,
                                        std::to_string(count), "--spool", options.spoolRoot};
    command.insert(command.end(), extra.begin(), extra.end());
    return RunProgram(command);
  }
  // A folder this account may add files to but not look into, as a drop box is to a pupil.
  void MakeDropBox() {
    fs::create_directories(Folder());
    faults::Inject({Call::ListFolder, "rezultat", faults::SystemCode("denied")});
  }
  TempDir dir;
  AppendOptions options;
  faults::Scope faults;
};

}  // namespace resultlog
