#pragma once

// Gathering into rez.txt the tests a drop box keeps in files of their own: done on the
// teacher's account, which may read the folder.

#include <chrono>
#include <string>

#include "platform/File.h"

namespace journal {

struct GatherOutcome {
  platform::ErrorKind error = platform::ErrorKind::None;
  int systemCode = 0;
  std::string path;   // rez.txt
  int gathered = 0;   // tests appended to rez.txt (and their details to rez.jsonl)
  int alreadyIn = 0;  // files of tests rez.jsonl held already, only removed
  int left = 0;       // files that could not be read or removed, left where they are

  bool Done() const { return error == platform::ErrorKind::None; }
  // What happened, in Russian.
  std::string DescribeInRussian() const;
};

// Appends each test kept in a file of its own beside `resultsPath` (rez.txt) to it and its
// details line to rez.jsonl, oldest first, under the writers' lock, both flushed; then removes
// their files. A test whose id rez.jsonl holds already is not appended again, so gathering
// that was cut off is finished by the next. Files rez.txt and rez.jsonl made here are for the
// teacher and the folder's group alone. Temporary files of writers stopped long ago go too.
GatherOutcome GatherOwnFiles(const std::string& resultsPath,
                             std::chrono::milliseconds wait = std::chrono::milliseconds(10000));

}  // namespace journal
