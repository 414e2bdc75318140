/*
 * Sums a class's answers per variant and task, and finds which attempts chose each option.
 * TaskAnalysis::Add sorts the answers of each accepted attempt into a grid of cells by variant and
 * task; Sums reads that grid without changing it, so more attempts can be added afterwards. The
 * free function Takes decides for both TaskAnalysis and ChoosersOf whether an attempt belongs to
 * the test. AnalyseTasks runs a TaskAnalysis over a chosen set in one go, and HardestTask works on
 * the resulting rows.
 */
#include "Analysis.h"

#include <algorithm>
#include <functional>

namespace journal {

namespace {

// The range check on the variant also guards the arrays: Add and At index them with variant - 1,
// so it has to pass before either is reached.
bool Takes(const AnalysedTest& test, const Details& a) {
  return a.source == test.source && a.variant >= 1 && a.variant <= session::kVariantCount &&
         (test.plan == nullptr || test.plan->HasVariant(a.variant));
}

}  // namespace

TaskAnalysis::TaskAnalysis(const AnalysedTest& test)
    : source_(test.source),
      plan_(test.plan != nullptr ? std::optional<session::TestPlan>(*test.plan) : std::nullopt),
      taskCount_(test.plan != nullptr ? test.plan->taskCount : 0) {}

// Plans are compared by content, not by address, because plan_ is a copy: another plan object with
// equal task count, keys and option counts still matches.
bool TaskAnalysis::Of(const AnalysedTest& test) const {
  if (test.source != source_ || (test.plan != nullptr) != plan_.has_value()) {
    return false;
  }
  return test.plan == nullptr ||
         (test.plan->taskCount == plan_->taskCount && test.plan->keys == plan_->keys &&
          test.plan->optionCounts == plan_->optionCounts);
}

bool TaskAnalysis::Takes(const Details& a) const {
  return journal::Takes({source_, plan_ ? &*plan_ : nullptr}, a);
}

void TaskAnalysis::Cell::AddSeconds(double seconds) {
  // The lower half holds as many as the upper, or one more.
  if (lower.empty() || seconds <= lower.top()) {
    lower.push(seconds);
  } else {
    upper.push(seconds);
  }
  // One move is enough to restore the balance, as each call adds a single value. Adding 10, 20, 30
  // leaves 10 below and 20, 30 above, so 20 moves down and is the median; adding 40 then gives 10,
  // 20 and 30, 40, with the median 25.
  if (lower.size() > upper.size() + 1) {
    upper.push(lower.top());
    lower.pop();
  } else if (upper.size() > lower.size()) {
    lower.push(upper.top());
    upper.pop();
  }
}

double TaskAnalysis::Cell::Median() const {
  if (lower.empty()) {
    return 0;
  }
  return lower.size() > upper.size() ? lower.top() : (lower.top() + upper.top()) / 2;
}

void TaskAnalysis::Add(const Details& a, std::size_t index) {
  ++added_;
  if (!Takes(a)) {
    return;
  }
  variants_[static_cast<std::size_t>(a.variant - 1)] = true;
  // Without the plan, what the answers say: as many tasks as an attempt had, the right option
  // as a right answer chose it, as many options as were chosen.
  if (!plan_) {
    taskCount_ = std::max(taskCount_, std::min(a.total, session::kMaxTasks));
  }
  for (const session::Answer& answer : a.answers) {
    if (answer.task < 1 || answer.task > session::kMaxTasks ||
        (plan_ && answer.task > taskCount_)) {
      continue;
    }
    if (!plan_) {
      taskCount_ = std::max(taskCount_, answer.task);
    }
    const int options = plan_ ? plan_->OptionCount(answer.task, a.variant) : 4;
    Cell& c = At(a.variant, answer.task);
    ++c.sums.answered;
    c.sums.right += answer.right ? 1 : 0;
    if (answer.chosen >= 1 && answer.chosen <= options) {
      ++c.sums.chosen[static_cast<std::size_t>(answer.chosen - 1)];
      if (!plan_) {
        int& most = mostChosen_[static_cast<std::size_t>(answer.task - 1)];
        most = std::max(most, answer.chosen);
        // A rightChosen of 0 means no right answer has been seen yet, so rightFrom is not compared
        // until it has been set. If attempt 5 is added before attempt 2, the option from attempt 2
        // replaces that of attempt 5.
        if (answer.right && (c.rightChosen == 0 || index < c.rightFrom)) {
          c.rightFrom = index;
          c.rightChosen = answer.chosen;
        }
      }
    }
    // Counted even when the chosen option is out of range, so the median covers the same answers
    // as `answered`.
    c.AddSeconds(answer.seconds);
  }
}

std::vector<TaskSums> TaskAnalysis::Sums() const {
  std::vector<TaskSums> tasks;
  for (int variant = 1; variant <= session::kVariantCount; ++variant) {
    if (!variants_[static_cast<std::size_t>(variant - 1)]) {
      continue;
    }
    for (int task = 1; task <= taskCount_; ++task) {
      // A plan's task past those an answer can name has none.
      const Cell* c = task <= session::kMaxTasks ? &At(variant, task) : nullptr;
      TaskSums t = c != nullptr ? c->sums : TaskSums{};
      t.variant = variant;
      t.task = task;
      if (plan_) {
        t.rightOption = plan_->RightOption(task, variant);
        t.options = plan_->OptionCount(task, variant);
      } else {
        // The cell exists here: without a plan, Add keeps taskCount_ within kMaxTasks.
        t.rightOption = c->rightChosen;
        t.options = std::clamp(mostChosen_[static_cast<std::size_t>(task - 1)], 2, 4);
      }
      t.medianSeconds = c != nullptr ? c->Median() : 0;
      tasks.push_back(t);
    }
  }
  return tasks;
}

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which,
                                   const AnalysedTest& test) {
  TaskAnalysis analysis(test);
  for (const std::size_t i : which) {
    // The position in `attempts` is passed, not the position in `which`, so the order of `which`
    // does not affect the right option found without a plan.
    analysis.Add(attempts[i], i);
  }
  return analysis.Sums();
}

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which) {
  return AnalyseTasks(attempts, which, {{}, &session::TestPlan::BuiltIn()});
}

int HardestTask(const std::vector<TaskSums>& tasks) {
  int hardest = -1;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    // Unanswered tasks must be skipped: their PercentRight is 0, which would make them look
    // hardest.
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
