#pragma once

// The teacher's journal: reads a results file into records, never writing to it.

#include <cstdint>
#include <string>
#include <vector>

#include "OwnTests.h"
#include "record/ResultsFile.h"

namespace journal {

using record::Document;
using record::Entries;
using record::Entry;
using record::kMaxFileBytes;
using record::Record;
using record::Span;

// Reads a results file, opened for reading only and shared, so the test program can go on
// appending to it, and the tests kept beside it in files of their own, as records of the same
// file after its own (as gathering them appends them). A file past `limit` bytes is refused:
// no school writes that many results.
struct ReadOutcome {
  bool ok = false;
  std::string message;  // in Russian, when not ok
  Document document;
  std::uint64_t fileBytes = 0;    // of the results file itself; 0 when only own tests were read
  std::size_t ownTests = 0;       // the records read from files of their own
  std::size_t ownUnreadable = 0;  // such files this account could not read
  std::size_t ownInvalid = 0;     // files named as such that hold no test of the program's
  std::string warning;  // in Russian: what stands in the results file's place, beside own tests
};
ReadOutcome ReadResultsFile(const std::string& path, std::uint64_t limit = kMaxFileBytes);

// What a results file read before holds now: when it only grew, the bytes written since it
// was read (from the end of `current`); otherwise, shortened or replaced, or with tests in
// files of their own beside it, the whole read again.
struct FollowOutcome {
  bool grew = false;
  std::string more;   // when it grew
  ReadOutcome whole;  // when it did not
};
FollowOutcome ReadFollowing(const std::string& path, const Document& current,
                            std::uint64_t limit = kMaxFileBytes);

// A system error code in words a teacher understands, the code after them for an
// administrator: "нет доступа (код 5)".
std::string ReasonInWords(int code);

// The results file beside a program in `programDir`.
std::string DefaultResultsPath(const std::string& programDir);

}  // namespace journal
