/*
 * Looks up, by entry index, a record's paired attempt and source file, and finds the earliest and
 * latest start among rows. ShownOf leaves files and fileOf empty, so FileOf returns an empty name
 * until they are filled.
 */
#include "Shown.h"

#include "Pairing.h"
#include "Selection.h"

namespace journal {

const Details* Shown::DetailsOf(std::size_t entry) const {
  // An entry added after the pairing lies past attemptOf and reads as unpaired.
  if (!HasDetails() || entry >= attemptOf.size() || attemptOf[entry] < 0) {
    return nullptr;
  }
  return &(*attempts)[static_cast<std::size_t>(attemptOf[entry])];
}

std::string Shown::FileOf(std::size_t entry) const {
  if (!HasFiles() || entry >= fileOf.size() || fileOf[entry] >= files.size()) {
    return {};
  }
  return files[fileOf[entry]];
}

Shown ShownOf(const Document& document, const std::vector<Details>* attempts) {
  Shown shown;
  shown.attemptNumbers = AttemptNumbers(document);
  if (attempts != nullptr && !attempts->empty()) {
    shown.attempts = attempts;
    // These indices hold only for the vector set just above.
    shown.attemptOf = Pair(document, *attempts).attemptOf;
  }
  return shown;
}

std::string AttemptMark(int attempt) {
  return attempt > 1 ? std::to_string(attempt) + "-я попытка" : std::string();
}

std::optional<TakenSpan> SpanOf(const Shown& shown, const std::vector<std::size_t>& rows) {
  std::optional<TakenSpan> span;
  double first = 0;
  double last = 0;
  for (const std::size_t entry : rows) {
    const Details* details = shown.DetailsOf(entry);
    double at = 0;
    if (details == nullptr || !details->StartInstant(at)) {
      continue;
    }
    if (!span) {
      // One dated row gives first equal to last.
      span = TakenSpan{details, details};
      first = last = at;
      continue;
    }
    // Strict comparisons keep the earlier row on ties: starts 5, 3, 3, 9 pick the second and
    // fourth rows.
    if (at < first) {
      first = at;
      span->first = details;
    }
    if (at > last) {
      last = at;
      span->last = details;
    }
  }
  return span;
}

}  // namespace journal
