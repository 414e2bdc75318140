#pragma once

// How a class answered each task: the attempts of a details file summed per variant and task.

#include <array>
#include <vector>

#include "Details.h"
#include "session/TestPlan.h"

namespace journal {

// How a class answered one task of one variant.
struct TaskSums {
  int variant = 0;
  int task = 0;
  int answered = 0;
  int right = 0;
  std::array<int, 4> chosen{};  // how often each option was clicked
  int options = 4;              // how many the task has, 2 to 4
  int rightOption = 0;          // the right option, 1..options; 0 when not known
  double medianSeconds = 0;
  double PercentRight() const { return answered > 0 ? 100.0 * right / answered : 0; }
};

// The test whose attempts are summed: those taken from `source` (empty: the built-in test),
// judged by `plan` when the test is known; without it, by what the answers say (each answer's
// task, the option chosen and whether it was right).
struct AnalysedTest {
  record::TestSource source;
  const session::TestPlan* plan = nullptr;
};

// Per variant and task over the attempts given that were taken from the test: each variant
// the attempts took is listed, each of its tasks (the plan's, or as many as the attempts had);
// answers to tasks past those are passed over, and an option past the task's is counted as
// answered only.
std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which, const AnalysedTest& test);
// The same for the built-in test (five tasks of four options in four variants).
std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which);
// The task most often answered wrong among those answered (the first among equals); -1 when
// none was answered.
int HardestTask(const std::vector<TaskSums>& tasks);

// Of the attempts given that were taken from the test, those that chose each option of a task
// of a variant (options 1 to 4 at [0..3]), in the order given; an attempt that answered the task
// twice stands under each option it chose, once.
std::array<std::vector<std::size_t>, 4> ChoosersOf(const std::vector<Details>& attempts,
                                                   const std::vector<std::size_t>& which,
                                                   const AnalysedTest& test, int variant, int task);

}  // namespace journal
