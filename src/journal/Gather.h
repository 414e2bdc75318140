#pragma once

// Gathering into rez.txt the tests a drop box keeps in files of their own: done on the
// teacher's account, which may read the folder. A test file's results file ("Алгебра 7.txt")
// gathers its own files ("Алгебра 7-ID.txt") the same way, and no other stem's.

#include <chrono>
#include <string>

#include "platform/File.h"

namespace journal {

struct GatherOutcome {
  platform::ErrorKind error = platform::ErrorKind::None;
  int systemCode = 0;
  bool readDenied = false;  // the error is that `problemFile` may not be read
  std::string path;         // rez.txt
  std::string problemFile;  // the file the error is about
  int gathered = 0;         // records appended to rez.txt, each with its details line
  int detailsOnly = 0;      // details lines appended alone: their records were in rez.txt
  int alreadyIn = 0;        // files of tests rez.txt and rez.jsonl held already, only removed
  int unreadable = 0;       // files this account could not read, left where they are
  int invalid = 0;          // files named as tests that hold no test of the program's, left
  int left = 0;             // files gathered that could not be removed

  bool Done() const { return error == platform::ErrorKind::None; }
  // Whether everything went: no error and no file left behind unread.
  bool All() const { return Done() && unreadable == 0 && left == 0; }
  // What happened, in Russian.
  std::string DescribeInRussian() const;
};

// Appends each test kept in a file of its own beside `resultsPath` (rez.txt) to it and its
// details line to rez.jsonl, oldest first, under the writers' lock, both flushed; then removes
// their files. A test rez.txt and rez.jsonl hold already is not appended again, so gathering
// that was cut off is finished by the next; one that fails leaves both files as they were.
// In a drop box rez.txt and rez.jsonl are the teacher's and the folder's group's alone: ones
// made, or left open to others, by a pupil are replaced by the teacher's own copies first.
// Temporary files of writers stopped long ago go too.
GatherOutcome GatherOwnFiles(const std::string& resultsPath,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(10000));

}  // namespace journal
