#include "Analysis.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "session/AnswerKey.h"
#include "session/WindowId.h"

namespace journal {

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which) {
  std::map<std::pair<int, int>, std::vector<double>> seconds;
  std::map<std::pair<int, int>, TaskSums> sums;
  std::set<int> variants;
  for (const std::size_t i : which) {
    const Details& a = attempts[i];
    // A teacher's test file's tasks are not the built-in ones: the built-in key would judge
    // them wrong, so they are not summed here.
    if (a.FromTestFile() || a.variant < 1 || a.variant > session::kVariantCount) {
      continue;
    }
    variants.insert(a.variant);
    for (const session::Answer& answer : a.answers) {
      if (answer.task < 1 || answer.task > session::kTaskCount) {
        continue;
      }
      TaskSums& t = sums[{a.variant, answer.task}];
      ++t.answered;
      t.right += answer.right ? 1 : 0;
      if (answer.chosen >= 1 && answer.chosen <= session::kOptionCount) {
        ++t.chosen[static_cast<std::size_t>(answer.chosen - 1)];
      }
      seconds[{a.variant, answer.task}].push_back(answer.seconds);
    }
  }
  std::vector<TaskSums> tasks;
  for (const int variant : variants) {
    for (int task = 1; task <= session::kTaskCount; ++task) {
      TaskSums t = sums[{variant, task}];
      t.variant = variant;
      t.task = task;
      t.rightOption = session::AnswerKey(task, variant);
      std::vector<double>& s = seconds[{variant, task}];
      if (!s.empty()) {
        std::sort(s.begin(), s.end());
        t.medianSeconds =
            s.size() % 2 == 1 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
      }
      tasks.push_back(t);
    }
  }
  return tasks;
}

int HardestTask(const std::vector<TaskSums>& tasks) {
  int hardest = -1;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    if (tasks[k].answered > 0 &&
        (hardest < 0 ||
         tasks[k].PercentRight() < tasks[static_cast<std::size_t>(hardest)].PercentRight())) {
      hardest = static_cast<int>(k);
    }
  }
  return hardest;
}

}  // namespace journal
