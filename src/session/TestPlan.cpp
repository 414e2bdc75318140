/*
 * Answers what the test consists of and how it is graded, from tables indexed by variant and task.
 * The other lookups rest on HasVariant, which keeps numbers from outside away from the tables.
 * Variants and tasks count from 1, so each index is one less.
 */
#include "TestPlan.h"

#include "AnswerKey.h"

namespace session {

int GradeByScale(const std::vector<GradeStep>& scale, int right, int tasks) {
  if (tasks <= 0) {
    return 2;
  }
  for (const GradeStep& step : scale) {
    // Multiplied out to stay in whole numbers without rounding: for 90 % of 5 tasks the bound is
    // 450, so 4 right (400) miss it and 5 (500) reach it. The first match wins, hence the order
    // from the highest grade down.
    if (right * 100 >= step.percent * tasks) {
      return step.grade;
    }
  }
  return 2;
}

const TestPlan& TestPlan::BuiltIn() {
  static const TestPlan plan = [] {
    TestPlan p;
    p.taskCount = kTaskCount;
    for (int variant = 1; variant <= kVariantCount; ++variant) {
      for (int task = 1; task <= kTaskCount; ++task) {
        p.keys[static_cast<std::size_t>(variant - 1)].push_back(AnswerKey(task, variant));
        p.optionCounts[static_cast<std::size_t>(variant - 1)].push_back(kOptionCount);
      }
    }
    return p;
  }();
  return plan;
}

bool TestPlan::HasVariant(int variant) const {
  // The range test comes first, as the size test indexes keys.
  return variant >= 1 && variant <= kVariantCount &&
         static_cast<int>(keys[static_cast<std::size_t>(variant - 1)].size()) == taskCount &&
         taskCount > 0;
}

std::vector<int> TestPlan::Variants() const {
  std::vector<int> variants;
  for (int variant = 1; variant <= kVariantCount; ++variant) {
    if (HasVariant(variant)) {
      variants.push_back(variant);
    }
  }
  return variants;
}

std::vector<WindowId> TestPlan::Windows() const {
  std::vector<WindowId> windows{WindowId::Form1()};
  for (int variant : Variants()) {
    for (int task = 1; task <= taskCount; ++task) {
      windows.push_back(WindowId::Task(task, variant));
    }
  }
  windows.push_back(WindowId::Formrez());
  return windows;
}

int TestPlan::RightOption(int task, int variant) const {
  if (!HasVariant(variant) || task < 1 || task > taskCount) {
    // No option has number 0, so a task outside the plan matches no choice.
    return 0;
  }
  return keys[static_cast<std::size_t>(variant - 1)][static_cast<std::size_t>(task - 1)];
}

int TestPlan::OptionCount(int task, int variant) const {
  if (!HasVariant(variant) || task < 1 || task > taskCount) {
    return 0;
  }
  return optionCounts[static_cast<std::size_t>(variant - 1)][static_cast<std::size_t>(task - 1)];
}

int TestPlan::Grade(int right) const {
  return GradedByCount() ? right : GradeByScale(scale, right, taskCount);
}

}  // namespace session
