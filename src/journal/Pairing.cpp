/*
 * Matches records with attempts through a text key built from the names, class, variant and
 * figures. Whichever side arrives first waits in a queue under its key, and the other side takes
 * the front of that queue, so equal keys pair in order of arrival. Pair runs both steps once over
 * whole inputs, while a Pairer that is kept can take further calls as either side grows.
 */
#include "Pairing.h"

#include <string_view>

#include "text/Cp1251.h"

namespace journal {

namespace {

// A text as the results file holds it: in Windows-1251, so a letter it has not is '?'.
std::string AsRecorded(std::string_view utf8) {
  // Applied to both sides, so a letter the file could not hold is '?' in the attempt's key too and
  // the two still match.
  return text::DecodeCp1251(text::EncodeCp1251(utf8));
}

// The slashes keep neighbouring numbers apart: variant 1 with 12 right starts "1/12/", variant 11
// with 2 right starts "11/2/".
std::string Figures(int variant, int right, int wrong, int total, int grade) {
  return std::to_string(variant) + '/' + std::to_string(right) + '/' + std::to_string(wrong) + '/' +
         std::to_string(total) + '/' + std::to_string(grade);
}

std::string KeyOf(const Details& a) {
  return AsRecorded(a.surname) + '\n' + AsRecorded(a.firstName) + '\n' + AsRecorded(a.klass) +
         '\n' + Figures(a.variant, a.right, a.wrong, a.total, a.grade);
}

std::string KeyOf(const Document& document, const Record& r) {
  return AsRecorded(document.Text(r.surname)) + '\n' + AsRecorded(document.Text(r.firstName)) +
         '\n' + AsRecorded(document.Text(r.klass)) + '\n' +
         Figures(r.variant, r.right, r.wrong, r.total, r.grade);
}

}  // namespace

void Pairer::AddRecords(const Document& document, std::size_t from) {
  const auto& entries = document.entries();
  attemptOf_.resize(entries.size(), -1);
  for (std::size_t e = from; e < entries.size(); ++e) {
    attemptOf_[e] = -1;
    if (!entries[e].isRecord) {
      continue;
    }
    const std::string key = KeyOf(document, entries[e].record);
    const auto waiting = attemptsWaiting_.find(key);
    // An emptied queue stays in the map, so finding the key is not enough.
    if (waiting != attemptsWaiting_.end() && !waiting->second.empty()) {
      attemptOf_[e] = static_cast<int>(waiting->second.front());
      paired_[waiting->second.front()] = true;
      waiting->second.pop_front();
    } else {
      recordsWaiting_[key].push_back(e);
    }
  }
}

void Pairer::AddAttempts(const std::vector<Details>& attempts) {
  // paired_ has one element per attempt taken, so its size is where the new ones start.
  for (std::size_t i = paired_.size(); i < attempts.size(); ++i) {
    paired_.push_back(false);
    const std::string key = KeyOf(attempts[i]);
    const auto waiting = recordsWaiting_.find(key);
    if (waiting != recordsWaiting_.end() && !waiting->second.empty()) {
      attemptOf_[waiting->second.front()] = static_cast<int>(i);
      paired_[i] = true;
      waiting->second.pop_front();
    } else {
      attemptsWaiting_[key].push_back(i);
    }
  }
}

std::vector<std::size_t> Pairer::Unpaired() const {
  std::vector<std::size_t> unpaired;
  for (std::size_t i = 0; i < paired_.size(); ++i) {
    if (!paired_[i]) {
      unpaired.push_back(i);
    }
  }
  return unpaired;
}

Pairing Pair(const Document& document, const std::vector<Details>& attempts) {
  Pairer pairer;
  pairer.AddAttempts(attempts);
  pairer.AddRecords(document, 0);
  Pairing pairing;
  pairing.attemptOf.resize(document.entries().size());
  for (std::size_t e = 0; e < pairing.attemptOf.size(); ++e) {
    pairing.attemptOf[e] = pairer.attemptOf(e);
  }
  pairing.unpaired = pairer.Unpaired();
  return pairing;
}

}  // namespace journal
