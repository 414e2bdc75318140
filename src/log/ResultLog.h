#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "session/TestSession.h"

namespace resultlog {

// Why a record could not be appended.
enum class AppendError {
  None,
  FolderMissing,        // the program's folder is gone, so the results folder cannot be made
  NoPermission,         // this account may not write the file or its folder
  ReadOnly,             // the disk or share is read-only
  DiskFull,             // no space left, or over the quota
  Busy,                 // locked or held open by another computer or program for too long
  NotAFile,             // something other than a plain file stands where the file should be
  ShareUnreachable,     // the network share or the disk does not answer
  FileInPlaceOfFolder,  // a file stands where the folder "rezultat" should be
  Other,
};

// One step of moving a spooled record into the results file, or of a save's details, for tests
// that stop there.
enum class MoveStep {
  IntentWritten,   // the spool notes which record goes where
  RecordWritten,   // the record's bytes are in the results file
  RecordSynced,    // ... and on its disk
  SpoolRemoved,    // the record is gone from the spool
  IntentCleared,   // the move is complete
  DetailsWritten,  // a details line is in the details file (a spooled one still in the spool)
};

// File operations that tests make fail, to show what a save does then.
enum class Fault {
  Read,     // reading is refused, as in a folder where pupils may only append
  Lock,     // the lock call fails
  Sync,     // the record does not reach the disk
  CutBack,  // the file cannot be cut back after a failed write
  Close,    // closing the file fails
  Details,  // the details file cannot be written
};

struct AppendOutcome {
  AppendError error = AppendError::None;
  int systemCode = 0;  // errno, or GetLastError() on Windows, for an administrator
  std::string path;    // the results file's full path

  bool spooled = false;         // the record could not be appended and waits in the local spool
  std::string spoolPath;        // the spool's folder
  int movedFromSpool = 0;       // earlier spooled records appended before this one
  bool withoutLock = false;     // the file system cannot lock, so the record was appended unlocked
  bool detailsWritten = false;  // the details line is in the details file beside the record
  bool detailsSpooled = false;  // the details line waits in the spool

  bool Saved() const { return error == AppendError::None; }
  // What happened, in Russian: where the record went, and why it could not go to the file.
  std::string DescribeInRussian() const;
};

struct AppendOptions {
  std::chrono::milliseconds lockWait{10000};  // longest wait for the file to be free
  // Where records wait that could not be appended; empty for the user's local data folder.
  // Set to "-" for no spool at all.
  std::string spoolRoot;
  std::function<void()> whileLocked;         // test hook: runs with the lock held
  std::function<void(MoveStep)> onMoveStep;  // test hook: after each step of a move
  // Test hook: the system error code an operation fails with, or 0 for none.
  std::function<int(Fault)> fault;
};

// The results file's path: the program's directory, the folder "rezultat", the file "rez.txt".
std::string ResultFilePath(const std::string& programDir);

// The details file beside a results file: "rez.jsonl" beside "rez.txt".
std::string DetailsFilePath(const std::string& resultFile);

// The spool folder that holds the records waiting for this results file.
std::string SpoolFolder(const std::string& resultFile, const AppendOptions& options = {});

// Appends the record of one finished test to the results file, creating the folder "rezultat"
// and the file when missing. Records that earlier calls could not append go first, oldest
// first. The record lands whole or not at all; when it cannot land it waits in the spool.
// Never throws.
AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options = {});

// Appends bytes that are already a whole record, with the same guarantees.
AppendOutcome AppendRecordBytes(const std::string& programDir, const std::string& record,
                                const AppendOptions& options = {});

// The details file beside the results file: "rez.jsonl", one line of JSON per finished test.
// Appends a record and, unless `details` is empty, its details line to the details file, under
// the results file's lock and synced like it: the details first, so that a record in the file
// always has its details (a save cut off between them leaves details with no record, which a
// reader shows as such). Details that cannot be written are spooled and written by a later
// save; a record that cannot be appended is spooled, with its details unless they were
// written. Only the record's outcome is an error.
AppendOutcome AppendAttempt(const std::string& programDir, const std::string& record,
                            const std::string& details, const AppendOptions& options = {});

// The Russian reason for one failure case.
std::string ReasonInRussian(AppendError error);

}  // namespace resultlog
