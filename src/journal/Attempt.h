#pragma once

// One pupil's attempt as the journal opens it from a row: who, when, the figures and each task
// with the option chosen and the right one, for its window and its printed page.

#include <string>
#include <vector>

#include "Details.h"
#include "Journal.h"
#include "content/GiftTest.h"

namespace journal {

// How much of the attempt can be shown.
enum class AttemptShown {
  Tasks,    // each task drawn as the pupil saw it, from the test
  Numbers,  // the answers as numbers: the test they were given on is not at hand
  Figures,  // only the record's figures: the answers were not recorded
};

struct AttemptTask {
  int number = 0;       // from 1
  int chosen = 0;       // the option chosen, from 1; 0 when the task has no answer
  bool right = false;   // as the pupil was judged
  int key = 0;          // the right option, from 1; 0 when the test is not at hand
  double seconds = -1;  // spent on the task; negative when it has no answer
  // What to draw, a task of the test the window was given; null unless AttemptShown::Tasks.
  const content::GiftTask* content = nullptr;
};

struct AttemptPage {
  AttemptShown shown = AttemptShown::Figures;
  std::string pupil;               // "Белова Анна"
  std::string klass;               // "7б"
  std::vector<std::string> facts;  // the lines under the name: variant, when, figures, grade
  std::string note;                // why the tasks are not drawn, in Russian; empty when they are
  std::vector<AttemptTask> tasks;  // in the variant's order; empty for AttemptShown::Figures
};

// The page of a record and its attempt's details (null when none pairs with it), drawn from
// `test` when the answers fit it: the test has the variant, as many tasks, the options chosen,
// and each answer judged right exactly when it is the test's right option. Otherwise the
// answers are told as numbers. `test` (null: not found) must outlive the page.
AttemptPage DescribeAttempt(const Document& document, const Entry& entry,
                            const record::Details* details, const content::GiftTest* test);

// "37 с", "меньше 1 с".
std::string SecondsText(double seconds);
// "4 мин 38 с", "45 с".
std::string DurationText(double seconds);

}  // namespace journal
