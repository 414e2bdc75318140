#pragma once

// The sums of the rows shown (attempts, pupils, mean grade, right answers) for all, by class
// and by variant, and the classes a document names.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Journal.h"
#include "session/WindowId.h"

namespace journal {

struct Sums {
  int attempts = 0;      // the records summed
  int pupils = 0;        // whose they are, each pupil once however many of their records are summed
  double meanGrade = 0;  // over the records summed
  // How many of the records summed had 0, 1, … right, up to as many as a test may have tasks.
  std::array<int, session::kMaxTasks + 1> rightAnswers{};
  int tasks = 0;  // the most tasks a record summed had: how far the spread of right answers goes
  // The spread's last count: the tasks, or further where a record had more right.
  int SpreadEnd() const;
};
struct Summary {
  Sums all;
  // By class, named by the spelling seen most often; in school order when walked with
  // CompareClasses.
  std::map<std::string, Sums> byClass;
  std::map<int, Sums> byVariant;
  // False while the pupils of a fresh document are still being told apart: the pupils are
  // then 0, the rest is whole.
  bool pupilsKnown = true;
};
Summary Summarize(const Document& document, const std::vector<std::size_t>& rows);

// The classes written in the document, each by the spelling seen most often, in school order.
std::vector<std::string> Classes(const Document& document);
// The same by each class's key (ClassKey).
std::map<std::string, std::string> ClassNames(const Document& document);

}  // namespace journal
