#pragma once

// Which attempt of the details file goes with which record of the results file.

#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "Details.h"
#include "Journal.h"

namespace journal {

// A record and an attempt are one test when they name the same pupil (as the results file
// could hold the names), class, variant and figures; among such, in file order. A line missing
// or extra on either side costs only its own pair.
struct Pairing {
  std::vector<int> attemptOf;         // by entry of the document: the attempt, or -1
  std::vector<std::size_t> unpaired;  // attempts with no record, in file order
};
Pairing Pair(const Document& document, const std::vector<Details>& attempts);

// The same pairs kept up while both files grow: each record and attempt that arrives pairs
// with the first one of the other side that waits with the same names and figures.
class Pairer {
 public:
  // The document's entries from `from` on (those before were added already).
  void AddRecords(const Document& document, std::size_t from);
  // The attempts past those added so far.
  void AddAttempts(const std::vector<Details>& attempts);
  int attemptOf(std::size_t entry) const {
    return entry < attemptOf_.size() ? attemptOf_[entry] : -1;
  }
  std::vector<std::size_t> Unpaired() const;

 private:
  std::vector<int> attemptOf_;
  std::vector<bool> paired_;  // by attempt
  std::unordered_map<std::string, std::deque<std::size_t>> attemptsWaiting_;
  std::unordered_map<std::string, std::deque<std::size_t>> recordsWaiting_;
};

}  // namespace journal
