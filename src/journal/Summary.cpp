/*
 * Sums a chosen list of a document's rows and settles how its classes are named. ClassNames groups
 * the class spellings of the records by ClassKey and picks one spelling for each key; Classes
 * sorts those names, and Summarize files its sums by class under them. No state outlives a call:
 * Summarize walks the whole document for the names first, then the rows it was given.
 */
#include "Summary.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "Collation.h"

namespace journal {

std::map<std::string, std::string> ClassNames(const Document& document) {
  // The spelling seen most often, the first seen among equals.
  std::map<std::string, std::map<std::string, int>> counts;
  // The order of first sight needs a list of its own, as the map of counts walks its spellings
  // sorted by their bytes.
  std::map<std::string, std::vector<std::string>> order;
  for (const Entry& e : document.entries()) {
    if (e.isRecord) {
      const std::string spelling = document.Text(e.record.klass);
      const std::string key = ClassKey(spelling);
      if (counts[key][spelling]++ == 0) {
        order[key].push_back(spelling);
      }
    }
  }
  std::map<std::string, std::string> names;
  for (const auto& [key, spellings] : order) {
    std::string best = spellings.front();
    for (const std::string& spelling : spellings) {
      if (counts[key][spelling] > counts[key][best]) {
        best = spelling;
      }
    }
    names[key] = best;
  }
  return names;
}

int Sums::SpreadEnd() const {
  // With tasks at 10 and a record of 12 right, the loop meets the count at 12 and the end becomes
  // 12.
  int end = attempts > 0 ? tasks : session::kTaskCount;
  for (int k = end + 1; k <= session::kMaxTasks; ++k) {
    if (rightAnswers[static_cast<std::size_t>(k)] > 0) {
      end = k;
    }
  }
  return end;
}

Summary Summarize(const Document& document, const std::vector<std::size_t>& rows) {
  Summary summary;
  std::unordered_map<std::string, std::size_t> pupilOf;  // by PupilKey
  // The pupils summed so far into each of the sums.
  std::map<const Sums*, std::set<std::size_t>> seen;
  const auto add = [&seen](Sums& sums, const Record& r, std::size_t pupil) {
    // A running mean, so it must be worked out before attempts goes up: grades 4 and 5 give (0 * 0
    // + 4) / 1 = 4, then (4 * 1 + 5) / 2 = 4.5.
    sums.meanGrade = (sums.meanGrade * sums.attempts + r.grade) / (sums.attempts + 1);
    ++sums.attempts;
    ++sums.rightAnswers[static_cast<std::size_t>(std::clamp(r.right, 0, session::kMaxTasks))];
    sums.tasks = std::max(sums.tasks, std::clamp(r.total, 0, session::kMaxTasks));
    // The address of a sum can be its key because map nodes stay where they are while more classes
    // and variants are added.
    if (seen[&sums].insert(pupil).second) {
      ++sums.pupils;
    }
  };
  const std::map<std::string, std::string> names = ClassNames(document);
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    const std::size_t pupil =
        pupilOf.try_emplace(PupilKey(document, e.record), pupilOf.size()).first->second;
    add(summary.all, e.record, pupil);
    // The key is there for any record of the document, since ClassNames went through them all, not
    // just these rows.
    add(summary.byClass[names.at(ClassKey(document.Text(e.record.klass)))], e.record, pupil);
    add(summary.byVariant[e.record.variant], e.record, pupil);
  }
  return summary;
}

std::vector<std::string> Classes(const Document& document) {
  std::vector<std::string> classes;
  for (const auto& [key, name] : ClassNames(document)) {
    classes.push_back(name);
  }
  // Names that compare equal keep the order of their class keys.
  std::stable_sort(classes.begin(), classes.end(), [](const std::string& a, const std::string& b) {
    return CompareClasses(a, b) < 0;
  });
  return classes;
}

}  // namespace journal
