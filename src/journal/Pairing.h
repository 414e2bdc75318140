#pragma once

// Which attempt of the details file goes with which record of the results file.

#include <cstddef>
#include <cstdint>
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
  // How many records have their attempt.
  std::size_t pairs() const { return pairs_; }

 private:
  // The records or the attempts of one pupil and figures still waiting for their pair (never
  // both: one that arrives pairs with the first of the other side). `key` is what they share,
  // exactly (the names in Windows-1251 and the figures).
  struct Waiting {
    std::string key;
    std::vector<std::size_t> queue;  // from `next` on, in the order they arrived
    std::size_t next = 0;
    bool records = false;  // whether those waiting are records rather than attempts
  };
  // Pairs `item` (a record's entry or an attempt) with the first of the other side waiting with
  // the same key, or has it wait; the one it pairs with, or -1.
  std::ptrdiff_t Meet(const std::string& key, std::size_t item, bool record);

  std::vector<int> attemptOf_;
  std::vector<bool> paired_;  // by attempt
  std::size_t pairs_ = 0;
  std::size_t unpaired_ = 0;  // attempts
  // By the key's hash; several keys of one hash are told apart by the key itself.
  std::unordered_multimap<std::uint64_t, Waiting> waiting_;
  std::string key_;  // the key being made, kept for its room
};

}  // namespace journal
