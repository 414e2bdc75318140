#pragma once

#include <chrono>
#include <string>

#include "session/TestSession.h"

namespace resultlog {

// Why a record could not be appended.
enum class AppendError {
  None,
  FolderMissing,  // the folder is missing and could not be created
  NoPermission,
  ReadOnly,
  DiskFull,
  LockTimeout,  // another computer held the file for too long
  Other,
};

struct AppendOutcome {
  AppendError error = AppendError::None;
  int systemCode = 0;         // errno, or GetLastError() on Windows
  std::string systemMessage;  // the system's own words for systemCode
  std::string path;           // the results file's full path

  bool Saved() const { return error == AppendError::None; }
  // What went wrong, in Russian, with the path and the system's message.
  std::string DescribeInRussian() const;
};

struct AppendOptions {
  std::chrono::milliseconds lockWait{10000};  // longest wait for the file lock
};

// The results file's path: the program's directory, the folder "rezultat", the file "rez.txt".
std::string ResultFilePath(const std::string& programDir);

// Appends the record of one finished test to the results file, creating the folder "rezultat"
// and the file when missing. The record lands whole or not at all; the file is never left with
// part of it. Never throws.
AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options = {});

// Appends bytes that are already a whole record, with the same guarantees.
AppendOutcome AppendRecordBytes(const std::string& programDir, const std::string& record,
                                const AppendOptions& options = {});

}  // namespace resultlog
