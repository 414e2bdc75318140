#pragma once

// The shape and the keys of the test being run: the built-in test's five tasks in four
// variants, or a teacher's test file's.

#include <array>
#include <vector>

#include "WindowId.h"

namespace session {

// "5 — 90 %": grade 5 from 90 % of the tasks right.
struct GradeStep {
  int grade = 5;
  int percent = 90;
};

// The grade for `right` answers of `tasks` by a scale, from its highest grade down: the first
// whose share is reached, else 2.
int GradeByScale(const std::vector<GradeStep>& scale, int right, int tasks);

struct TestPlan {
  int taskCount = kTaskCount;  // in every variant, 1 to kMaxTasks
  // For each variant 1..4 that the test has, each task's right option and number of options;
  // empty for a variant it has not.
  std::array<std::vector<int>, kVariantCount> keys;
  std::array<std::vector<int>, kVariantCount> optionCounts;
  // From the highest grade down; empty: the grade is the number of right answers, as the
  // built-in test grades.
  std::vector<GradeStep> scale;

  // The built-in test: five tasks of four options in each of the four variants.
  static const TestPlan& BuiltIn();

  bool HasVariant(int variant) const;
  // The variants the test has, in order.
  std::vector<int> Variants() const;
  // task 1..taskCount of a variant the test has
  int RightOption(int task, int variant) const;
  int OptionCount(int task, int variant) const;
  // Form1, each task window of each variant in order, Formrez.
  std::vector<WindowId> Windows() const;
  bool GradedByCount() const { return scale.empty(); }
  int Grade(int right) const;
};

}  // namespace session
