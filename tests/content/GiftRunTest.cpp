// A teacher's test run through the session core, as the windows would drive it: the variants
// the file has, its number of tasks and options, its keys, and its grade by the scale or, for
// five tasks with no scale, by the built-in rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../session/RecordingHost.h"
#include "content/GiftTest.h"
#include "content/QuestionBank.h"
#include "session/SessionCore.h"

namespace content {
namespace {

using session::Field;
using session::WindowId;

// n tasks in each of the given variants; task t's right option is (t % options) + 1.
std::string MakeTest(const std::vector<int>& variants, int tasks, int options,
                     const std::string& header = "") {
  std::string text = header;
  for (int v : variants) {
    if (variants.size() > 1 || v != 1) {
      text += "$CATEGORY: Вариант " + std::to_string(v) + "\n\n";
    }
    for (int t = 1; t <= tasks; ++t) {
      text += "Задание " + std::to_string(t) + ": \\( x^{" + std::to_string(t) + "} \\) {\n";
      for (int o = 1; o <= options; ++o) {
        text +=
            (o == t % options + 1 ? "=" : "~") + std::string("\\( ") + std::to_string(o) + " \\)\n";
      }
      text += "}\n\n";
    }
  }
  return text;
}

struct RunCase {
  const char* name;
  std::string file;
  int variant;
  int rightAnswers;  // the first ones answered right, the rest wrong
  std::vector<int> variants;
  int tasks;
  int options;
  int grade;
};

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class GiftRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(GiftRun, GoesThroughTheTasksAndGrades) {
  const RunCase& c = GetParam();
  const GiftRead read = ReadGiftTest(c.file);
  ASSERT_TRUE(read.ok()) << (read.errors.empty() ? "" : read.errors[0].reason);
  const session::TestPlan plan = PlanOf(read.test);
  EXPECT_EQ(plan.Variants(), c.variants);
  EXPECT_EQ(plan.taskCount, c.tasks);

  session::testing::RecordingHost host;
  session::SessionCore core(host, session::Clock::System(), plan);
  core.OnRegistrationLoad();
  host.ShowWindow(WindowId::Form1());
  host.Type(Field::T1, "Аааа");
  host.Type(Field::Combo1, std::to_string(c.variant));
  core.OnVariantClick();
  core.OnStartClick();
  for (int task = 1; task <= c.tasks; ++task) {
    const WindowId window = WindowId::Task(task, c.variant);
    ASSERT_EQ(host.visible, std::set<WindowId>{window}) << "task " << task;
    const int right = task % c.options + 1;
    EXPECT_EQ(plan.RightOption(task, c.variant), right);
    const int chosen = task <= c.rightAnswers ? right : right % c.options + 1;
    core.OnOptionClick(task, c.variant, chosen);
    // Every option the task has is locked, and none past them is touched.
    const auto& look = host.Look(window);
    for (int o = 1; o <= session::kOptionCount; ++o) {
      EXPECT_EQ(look.enabled[static_cast<std::size_t>(o - 1)], o > c.options) << o;
    }
    EXPECT_EQ(look.verdictText, task <= c.rightAnswers ? "ПРАВИЛЬНО" : "НЕПРАВИЛЬНО");
    core.OnNextClick(task, c.variant);
  }
  EXPECT_EQ(host.visible, std::set<WindowId>{WindowId::Formrez()});
  const session::ResultFigures figures = core.ResultFigures();
  EXPECT_EQ(figures.CorrectCount.Number(), c.rightAnswers);
  EXPECT_EQ(figures.AnsweredCount.Number(), c.tasks);
  EXPECT_EQ(figures.IncorrectCount.Number(), c.tasks - c.rightAnswers);
  EXPECT_EQ(figures.Grade.Number(), c.grade);
  EXPECT_EQ(figures.Grade.Number(), read.test.Grade(c.rightAnswers));
  ASSERT_TRUE(core.Details().has_value());
  EXPECT_EQ(core.Details()->answers.size(), static_cast<std::size_t>(c.tasks));

  // "заново" resets only the variant's own tasks and options.
  host.calls.clear();
  core.OnRestartClick();
  int resets = 0;
  for (const std::string& call : host.calls) {
    resets += call.starts_with("SetOptionEnabled");
  }
  EXPECT_EQ(resets, c.tasks * c.options);
}

const std::string kScale = "// Оценки: 5 — 80 %, 4 — 60 %, 3 — 40 %\n";

INSTANTIATE_TEST_SUITE_P(
    Tests, GiftRun,
    ::testing::Values(
        // Five tasks and no scale: the grade is the number right, as the built-in test's.
        RunCase{"FiveTasksByCount", MakeTest({1, 2, 3, 4}, 5, 4), 3, 4, {1, 2, 3, 4}, 5, 4, 4},
        RunCase{"FiveTasksNoneRight", MakeTest({1, 2}, 5, 3), 2, 0, {1, 2}, 5, 3, 0},
        // Five tasks with a scale written: 3 of 5 is 60 %.
        RunCase{"FiveTasksByScale", kScale + MakeTest({1}, 5, 4), 1, 3, {1}, 5, 4, 4},
        // Any other number: the default scale, 90 / 70 / 50 %.
        RunCase{"SixTasksDefaultScale", MakeTest({1, 2, 3, 4}, 6, 4), 4, 5, {1, 2, 3, 4}, 6, 4, 4},
        RunCase{"SixTasksHalfRight", MakeTest({1}, 6, 4), 1, 3, {1}, 6, 4, 3},
        RunCase{"ThirtyTasksAllRight", MakeTest({1, 2}, 30, 4), 1, 30, {1, 2}, 30, 4, 5},
        RunCase{"ThirtyTasksBelowHalf", MakeTest({1, 2}, 30, 4), 1, 14, {1, 2}, 30, 4, 2},
        RunCase{"OneTaskTwoOptions", MakeTest({1}, 1, 2), 1, 1, {1}, 1, 2, 5},
        // Three variants of three tasks with three options: the last variant runs.
        RunCase{"ThreeVariantsThreeOptions", MakeTest({1, 2, 3}, 3, 3), 3, 2, {1, 2, 3}, 3, 3, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GiftPlan, BuiltInPlanKeepsTheBuiltInRule) {
  const session::TestPlan& plan = session::TestPlan::BuiltIn();
  EXPECT_EQ(plan.Variants(), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(plan.GradedByCount());
  EXPECT_EQ(plan.Grade(3), 3);
  EXPECT_EQ(plan.OptionCount(5, 4), 4);
  EXPECT_EQ(plan.RightOption(6, 1), 0);
  EXPECT_FALSE(plan.HasVariant(5));
}

// The built-in test in a test file's shape gives the built-in plan: the same variants, tasks,
// options and keys, graded by the number right; its texts and formulas are the bank's.
TEST(GiftPlan, BuiltInTestAsAFileHasTheBuiltInPlan) {
  const GiftTest& test = BuiltInTest();
  const session::TestPlan plan = PlanOf(test);
  const session::TestPlan& builtIn = session::TestPlan::BuiltIn();
  EXPECT_EQ(plan.Variants(), builtIn.Variants());
  EXPECT_EQ(plan.taskCount, builtIn.taskCount);
  EXPECT_EQ(plan.keys, builtIn.keys);
  EXPECT_EQ(plan.optionCounts, builtIn.optionCounts);
  EXPECT_TRUE(plan.GradedByCount());
  const GiftTask& fifth = test.variants[2].tasks[4];
  ASSERT_EQ(fifth.prompt.size(), 4u);
  EXPECT_EQ(fifth.prompt[0].text, "замените выражение ");
  EXPECT_EQ(LinearText(fifth.prompt[1].formula), "Ω");
  EXPECT_EQ(fifth.prompt[2].text, " так, чтобы получить верное неравенство:");
  EXPECT_EQ(fifth.prompt[3].kind, SegmentKind::DisplayFormula);
  EXPECT_EQ(LinearText(fifth.prompt[3].formula),
            LinearText(QuestionBank::Instance().Get(5, 3).Question));
  EXPECT_EQ(LinearText(test.variants[1].tasks[0].options[2].content[0].formula),
            LinearText(QuestionBank::Instance().Get(1, 2).Options[2]));
}

}  // namespace
}  // namespace content
