#pragma once

// The details file beside a results file (rez.jsonl): when each test was taken, on which
// computer, and every answer; read whole or followed as it grows.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Journal.h"
#include "record/Details.h"

namespace journal {

// One line of the details file, as read.
using record::Details;

using record::DetailsProblem;
using record::ParseDetails;

// Reads the details file beside a results file, with the details of the tests kept beside it
// in files of their own; none when it is missing or unreadable. The file's lines that were not
// read go to `problems`; a file past the read limit is not read, and its size goes to
// `tooLarge` (0 when it was not too large).
std::vector<Details> ReadDetailsBeside(const std::string& resultsPath,
                                       std::vector<DetailsProblem>* problems = nullptr,
                                       std::uint64_t* tooLarge = nullptr);

// The lines of the details file `fileName` that were not read, in Russian: one sentence for
// the damaged ones, one for each other version of the format; none when every line was read.
std::vector<std::string> DescribeDetailsProblems(const std::vector<DetailsProblem>& problems,
                                                 const std::string& fileName);

// That the details file `fileName` of `bytes` is past the read limit and was not read, in
// Russian.
std::string DescribeDetailsTooLarge(const std::string& fileName, std::uint64_t bytes);

// The attempts of a details file kept up as it grows: only what was appended is read, and a
// line still being written waits until it is whole.
class DetailsFile {
 public:
  enum class Change { None, Grew, Replaced };
  // `own` are the details lines of the tests kept in files of their own, read after the file's.
  Change Refresh(const std::string& path, std::string_view own = {});
  // Attempts read elsewhere (several files' merged, each id once already), in place of any
  // file's; a Refresh after them reads its file afresh.
  void Assign(std::vector<Details> attempts);
  // More attempts read elsewhere, after those assigned.
  void Add(std::vector<Details> attempts);
  const std::vector<Details>& attempts() const { return attempts_; }
  // The lines of the file read so far that were not read as attempts.
  const std::vector<DetailsProblem>& problems() const { return problems_; }
  // The file's size when it is past the read limit and so not read; 0 when it is not.
  std::uint64_t tooLarge() const { return tooLarge_; }
  // How much of the file was read, up to the end of its last whole line.
  std::uint64_t bytesRead() const { return read_; }

 private:
  void Rebuild();  // the file's lines, then those of the own files, each id once

  std::uint64_t read_ = 0;  // the bytes read, up to the end of the last whole line
  std::string tail_;        // their last ones, to tell the file grew rather than was replaced
  std::uint64_t tooLarge_ = 0;
  std::size_t lines_ = 0;  // in what was read
  std::vector<DetailsProblem> problems_;
  std::string own_;
  std::vector<Details> fromFile_;
  std::vector<Details> fromOwn_;
  std::vector<Details> attempts_;
  std::set<std::string> ids_;
};

}  // namespace journal
