#pragma once

// How a class answered each task: the attempts of a details file summed per variant and task.

#include <array>
#include <vector>

#include "Details.h"

namespace journal {

// How a class answered one task of one variant.
struct TaskSums {
  int variant = 0;
  int task = 0;
  int answered = 0;
  int right = 0;
  std::array<int, 4> chosen{};  // how often each option was clicked
  int rightOption = 0;          // the right option, 1..4
  double medianSeconds = 0;
  double PercentRight() const { return answered > 0 ? 100.0 * right / answered : 0; }
};

// Per variant and task (variants 1 to 4, tasks 1 to 5, each listed), over the attempts given
// of the built-in test; answers to tasks or options past those, and attempts taken from a
// teacher's test file, are passed over.
std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which);
// The task most often answered wrong among those answered (the first among equals); -1 when
// none was answered.
int HardestTask(const std::vector<TaskSums>& tasks);

}  // namespace journal
