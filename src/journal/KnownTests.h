#pragma once

// Which test a results file's attempts were taken from: the built-in test, or a teacher's test
// file found by the SHA-256 its details name, beside the results, in the pupil's program's folder
// above them or beside the journal.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Analysis.h"
#include "content/GiftTest.h"
#include "record/Details.h"
#include "session/TestPlan.h"

namespace journal {

// The folders a results file's test is looked for in, each once, in this order: the results
// file's own, the one above it (where the pupil's program and its rezultat folder live), the
// journal program's.
std::vector<std::string> TestFolders(const std::string& resultsPath, const std::string& programDir);

// Finds test files by the hash of their bytes among the ".gift" files of some folders. Each
// candidate is read once (plain files only, at most as large as a test file may be) and kept
// by its path; it is read again only when its size changed, or when a lookup misses and it
// bears the name the attempts name.
class TestFinder {
 public:
  explicit TestFinder(std::vector<std::string> folders = {});

  // The test whose file's bytes hash to `source.sha256`, read without errors; null when no
  // candidate's bytes do.
  std::shared_ptr<const content::GiftTest> Find(const record::TestSource& source);
  const std::vector<std::string>& folders() const { return folders_; }

 private:
  struct Candidate {
    std::uint64_t size = 0;
    std::string sha256;
    std::shared_ptr<const content::GiftTest> test;  // null when the file has errors
  };
  void Scan(const std::string& missedName);

  std::vector<std::string> folders_;
  std::map<std::string, Candidate> byPath_;
  std::map<std::string, std::string> pathOf_;  // by hash
};

// One test the attempts were taken from: the built-in test (an empty source) or a version of a
// teacher's test file (by its hash).
struct TestVersion {
  record::TestSource source;
  // What the attempts were taken from, when known: the built-in test's, or the file found.
  std::shared_ptr<const content::GiftTest> test;
  session::TestPlan plan;  // the test's, when `test`
  std::size_t attempts = 0;
  std::size_t latest = 0;  // its latest attempt
  bool BuiltIn() const { return source == record::TestSource{}; }
  // "Алгебра 7": the title written, else the file's name without ".gift"; empty for the
  // built-in test.
  std::string Title() const;
};

// The tests of a results file's attempts, and the one its analysis is of: among the versions
// whose test is known, the one of the latest attempt; with none known, the latest attempt's.
struct TestsOfAttempts {
  std::vector<TestVersion> versions;  // in the order their first attempt comes
  int analysed = -1;                  // the version analysed; -1 with no attempts
  std::vector<int> versionOf;         // by attempt

  const TestVersion* Analysed() const {
    return analysed < 0 ? nullptr : &versions[static_cast<std::size_t>(analysed)];
  }
  // What the analysis sums: the attempts of the version analysed, by its plan when its test is
  // known; with no attempts, the built-in test's.
  AnalysedTest ForAnalysis() const;
  // The test an attempt was taken from, to show it with its own questions; null when its file
  // was not found.
  const content::GiftTest* TestOf(std::size_t attempt) const;
  // The name of the test analysed for a heading ("Алгебра 7"); empty for the built-in test.
  std::string Title() const;
  // In Russian, for the notice above the table: the test file not found, attempts taken from
  // another version of the test. None when every attempt is of the test analysed, found.
  std::vector<std::string> Notices() const;
};
TestsOfAttempts IdentifyTests(const std::vector<record::Details>& attempts, TestFinder& finder);
// The same kept up while the attempts file grows: `tests` identified the attempts before those
// past `tests.versionOf`, which are added. The finder is asked for the versions they bring, and
// again for those whose file was not found (it may have been put there since).
void IdentifyMore(TestsOfAttempts& tests, const std::vector<record::Details>& attempts,
                  TestFinder& finder);

}  // namespace journal
