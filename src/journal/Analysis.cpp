#include "Analysis.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace journal {

namespace {

bool Takes(const AnalysedTest& test, const Details& a) {
  return a.source == test.source && a.variant >= 1 && a.variant <= session::kVariantCount &&
         (test.plan == nullptr || test.plan->HasVariant(a.variant));
}

}  // namespace

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which,
                                   const AnalysedTest& test) {
  std::map<std::pair<int, int>, std::vector<double>> seconds;
  std::map<std::pair<int, int>, TaskSums> sums;
  std::set<int> variants;
  // Without the plan, what the answers say: as many tasks as an attempt had, the right option
  // as a right answer chose it, as many options as were chosen.
  int taskCount = test.plan != nullptr ? test.plan->taskCount : 0;
  std::map<int, int> rightChosen;  // by task
  std::map<int, int> mostChosen;   // by task
  for (const std::size_t i : which) {
    const Details& a = attempts[i];
    if (!Takes(test, a)) {
      continue;
    }
    variants.insert(a.variant);
    if (test.plan == nullptr) {
      taskCount = std::max(taskCount, std::min(a.total, session::kMaxTasks));
    }
    for (const session::Answer& answer : a.answers) {
      if (answer.task < 1 || answer.task > session::kMaxTasks ||
          (test.plan != nullptr && answer.task > taskCount)) {
        continue;
      }
      if (test.plan == nullptr) {
        taskCount = std::max(taskCount, answer.task);
      }
      const int options = test.plan != nullptr ? test.plan->OptionCount(answer.task, a.variant) : 4;
      TaskSums& t = sums[{a.variant, answer.task}];
      ++t.answered;
      t.right += answer.right ? 1 : 0;
      if (answer.chosen >= 1 && answer.chosen <= options) {
        ++t.chosen[static_cast<std::size_t>(answer.chosen - 1)];
        if (test.plan == nullptr) {
          int& most = mostChosen[answer.task];
          most = std::max(most, answer.chosen);
          if (answer.right) {
            rightChosen.try_emplace(answer.task * 8 + a.variant, answer.chosen);
          }
        }
      }
      seconds[{a.variant, answer.task}].push_back(answer.seconds);
    }
  }
  std::vector<TaskSums> tasks;
  for (const int variant : variants) {
    for (int task = 1; task <= taskCount; ++task) {
      TaskSums t = sums[{variant, task}];
      t.variant = variant;
      t.task = task;
      if (test.plan != nullptr) {
        t.rightOption = test.plan->RightOption(task, variant);
        t.options = test.plan->OptionCount(task, variant);
      } else {
        const auto right = rightChosen.find(task * 8 + variant);
        t.rightOption = right != rightChosen.end() ? right->second : 0;
        t.options = std::clamp(mostChosen[task], 2, 4);
      }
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

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which) {
  return AnalyseTasks(attempts, which, {{}, &session::TestPlan::BuiltIn()});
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

std::array<std::vector<std::size_t>, 4> ChoosersOf(const std::vector<Details>& attempts,
                                                   const std::vector<std::size_t>& which,
                                                   const AnalysedTest& test, int variant,
                                                   int task) {
  std::array<std::vector<std::size_t>, 4> choosers;
  for (const std::size_t i : which) {
    const Details& a = attempts[i];
    if (a.variant != variant || !Takes(test, a)) {
      continue;
    }
    std::array<bool, 4> chose{};
    for (const session::Answer& answer : a.answers) {
      if (answer.task == task && answer.chosen >= 1 && answer.chosen <= 4) {
        chose[static_cast<std::size_t>(answer.chosen - 1)] = true;
      }
    }
    for (std::size_t o = 0; o < chose.size(); ++o) {
      if (chose[o]) {
        choosers[o].push_back(i);
      }
    }
  }
  return choosers;
}

}  // namespace journal
