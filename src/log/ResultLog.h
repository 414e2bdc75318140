#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/File.h"
#include "record/Folder.h"
#include "session/TestSession.h"

namespace resultlog {

using record::DetailsFilePath;
using record::IsOwnFileName;
using record::OwnFileName;
using record::ResultFilePath;

// Why a record could not be appended: the file layer's cases.
using AppendError = platform::ErrorKind;

struct AppendOutcome {
  AppendError error = AppendError::None;
  int systemCode = 0;  // errno, or GetLastError() on Windows, for an administrator
  std::string path;    // where the record went or was to go: rez.txt, or its own file

  bool spooled = false;         // the record could not be appended and waits in the local spool
  std::string spoolPath;        // the spool's folder
  int movedFromSpool = 0;       // earlier spooled records appended before this one
  bool ownFile = false;         // the record went into a file of its own beside rez.txt
  bool detailsWritten = false;  // the details line is in the results folder beside the record
  bool detailsSpooled = false;  // the details line waits in the spool
  AppendError detailsError = AppendError::None;  // why the details line was not written
  int detailsCode = 0;
  std::string detailsPath;  // where the details line was to go

  bool Saved() const { return error == AppendError::None; }
  // The record is kept, but its details are not in the results folder.
  bool DetailsMissing() const { return detailsError != AppendError::None; }
  // What happened, in Russian: where the record went, and why it could not go to the file.
  std::string DescribeInRussian() const;
};

struct AppendOptions {
  // Longest time a save may take on the share: the wait for the file to be free and every
  // other step. Past it the record goes to the spool, whatever the file system is doing.
  std::chrono::milliseconds lockWait{10000};
  // Where records wait that could not be appended; empty for the user's local data folder.
  // Set to "-" for no spool at all.
  std::string spoolRoot;
};

// One finished test as it is saved: the five-line record, and its details line (none when
// empty), told apart from every other test by `id` (32 lowercase hex digits). `resultsStem`
// names the results file it goes to: empty (or "rez") for the built-in test's rez.txt, else a
// teacher's test file's stem (record::ResultsStemOf), "<stem>.txt" with "<stem>.jsonl" and the
// drop box's own files "<stem>-ID.txt" beside it. A stem ResultsStemOf would not give is made
// one by it, so that no stem names a file outside the folder or another test's.
struct FinishedTest {
  std::string id;
  std::string record;
  std::string details;
  // Given a default, so that {id, record, details} stays free of warnings.
  std::string resultsStem = {};
};

// The spool folder that holds the records waiting for this results file.
std::string SpoolFolder(const std::string& resultFile, const AppendOptions& options = {});

// Saves one finished test into the results folder "rezultat" beside the program, creating the
// folder when missing, into the test's results file (below rez.txt, the built-in test's; a
// test file's "<stem>.txt" the same way). Where this account may read and lock rez.txt, the
// record is appended to it and the details line to rez.jsonl beside it, under rez.txt's lock:
// the details first, so
// that a record in the file always has its details (a save cut off between them leaves details
// with no record, which a reader shows as such). Where it may not (a drop box pupils may only
// add files to, or a file system that cannot lock), the test goes into a file of its own,
// named by its id, which no other save touches.
// Tests that earlier calls could not save go first, oldest first. Each lands whole and once, or
// waits in the spool; every step on the share is bounded by the options' wait. Details that
// cannot be written wait in the spool too, and the outcome says so. Never throws.
AppendOutcome SaveTest(const std::string& programDir, const FinishedTest& test,
                       const AppendOptions& options = {});

// The same for the figures alone, with no details, under a new id.
AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options = {});

// The Russian reason for one failure case; `file` names the file a NotAFile case is about.
std::string ReasonInRussian(AppendError error, const std::string& file = "rez.txt");

}  // namespace resultlog
