#pragma once

// The tests a drop box keeps beside rez.txt in files of their own, because the pupil's account
// could not read rez.txt or lock it: "rez-ID.txt" (its record, then its details line) and
// "rez-ID.jsonl" (a details line alone, whose record went into rez.txt). A test file's results
// file "Алгебра 7.txt" has its own the same way, "Алгебра 7-ID.txt" and "Алгебра 7-ID.jsonl";
// below, rez stands for the results file's stem.

#include <string>
#include <string_view>
#include <vector>

namespace journal {

struct OwnTest {
  std::string name;
  std::string record;   // its five lines, or none
  std::string details;  // its details line, or none (rez.jsonl holds it already)
};

struct OwnTests {
  // Those whose tests rez.txt and rez.jsonl do not hold yet, in the order they were finished.
  std::vector<OwnTest> tests;
  std::string records;  // their records, one after another, as gathering appends them
  std::string details;  // their details lines
  std::size_t records_ = 0;
  // Files whose tests rez.txt and rez.jsonl hold already (a gathering cut off before it
  // removed them): only to be removed.
  std::vector<std::string> gathered;
  std::vector<std::string> unreadable;  // files this account could not read
  std::vector<std::string> invalid;     // named so, but holding no test of the program's
  std::size_t recordCount() const { return records_; }
};

// Reads the files of its stem beside `resultsPath` (none unless its name ends with ".txt";
// those of another stem are another results file's). A test counts as
// gathered when rez.jsonl holds its details line and that line pairs with a record of rez.txt:
// a details line alone (written before a record that then failed) is no proof of the record.
// `results` and `details` are rez.txt's and rez.jsonl's bytes when the caller holds them;
// otherwise they are read as needed.
OwnTests ReadOwnTests(const std::string& resultsPath);
OwnTests ReadOwnTests(const std::string& resultsPath, std::string_view results,
                      std::string_view details);

// The names of those files, to tell cheaply whether they changed; empty when there are none.
std::string OwnTestsSignature(const std::string& resultsPath);

// What stands after `bytes` so that more starts on a line of its own, as the writer heals a
// tail: nothing after LF, LF after a lone CR, CR LF after anything else.
std::string LineEndAfter(std::string_view bytes);

}  // namespace journal
