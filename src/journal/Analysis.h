#pragma once

// How a class answered each task: the attempts of a details file summed per variant and task.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <queue>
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
  bool operator==(const TaskSums&) const = default;
};

// The test whose attempts are summed: those taken from `source` (empty: the built-in test),
// judged by `plan` when the test is known; without it, by what the answers say (each answer's
// task, the option chosen and whether it was right).
struct AnalysedTest {
  record::TestSource source;
  const session::TestPlan* plan = nullptr;
};

// The sums of AnalyseTasks kept as attempts arrive: each attempt added once, in any order, and
// the sums read whenever wanted. Without the plan the right option is as the right answer of
// the attempt earliest in the file chose it, whatever the order they were added in.
class TaskAnalysis {
 public:
  explicit TaskAnalysis(const AnalysedTest& test);
  // The attempt at `index` of the file; each attempt once.
  void Add(const Details& attempt, std::size_t index);
  std::vector<TaskSums> Sums() const;
  // How many attempts were added, of the test or not.
  std::size_t added() const { return added_; }
  // Whether these are the sums of `test`: the same source and the same plan, or none.
  bool Of(const AnalysedTest& test) const;

 private:
  // One task of one variant: its sums so far and its seconds, the lower half in a heap with
  // the largest on top, the upper in one with the smallest on top, so that the median is read
  // from their tops.
  struct Cell {
    TaskSums sums;
    std::priority_queue<double> lower;
    std::priority_queue<double, std::vector<double>, std::greater<>> upper;
    // Without the plan: the right answer of the earliest attempt, and the option it chose.
    std::size_t rightFrom = 0;
    int rightChosen = 0;
    void AddSeconds(double seconds);
    double Median() const;
  };
  bool Takes(const Details& a) const;
  Cell& At(int variant, int task) {
    return cells_[static_cast<std::size_t>(variant - 1)][static_cast<std::size_t>(task - 1)];
  }
  const Cell& At(int variant, int task) const {
    return cells_[static_cast<std::size_t>(variant - 1)][static_cast<std::size_t>(task - 1)];
  }

  record::TestSource source_;
  std::optional<session::TestPlan> plan_;  // a copy, so that the sums outlive the plan given
  std::array<std::array<Cell, session::kMaxTasks>, session::kVariantCount> cells_;
  std::array<bool, session::kVariantCount> variants_{};  // those the attempts took
  int taskCount_ = 0;
  std::array<int, session::kMaxTasks> mostChosen_{};  // by task, without the plan
  std::size_t added_ = 0;
};

// Per variant and task over the attempts given that were taken from the test: each variant
// the attempts took is listed, each of its tasks (the plan's, or as many as the attempts had);
// answers to tasks past those are passed over, and an option past the task's is counted as
// answered only. The sums of a TaskAnalysis given the attempts `which`.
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
