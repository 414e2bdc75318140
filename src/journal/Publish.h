#pragma once

// A teacher's test published for the class: its GIFT file written as "<имя>.mtest", the right
// options out of the pupils' sight (content/PublishedTest.h).

#include <string>

namespace journal {

struct PublishOutcome {
  bool ok = false;
  // In Russian: where the test went and what it holds, or why it was not written (with the
  // test's errors as "mathtest --check" prints them, one a line).
  std::string message;
};

// "<имя>.mtest" beside the test file `giftPath`.
std::string PublishedPathOf(const std::string& giftPath);

// Reads the test at `giftPath` and writes it published to `outPath`, whole or not at all (a new
// file, then renamed into place). Refuses a test with errors, a name not ending in ".mtest",
// the test file itself, and any file already there that is not a published test, so that
// neither the teacher's test nor a results file is ever written over.
PublishOutcome PublishTest(const std::string& outPath, const std::string& giftPath);

}  // namespace journal
