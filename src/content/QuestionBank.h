#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Formula.h"
#include "GiftTest.h"

namespace content {

struct TaskContent {
  std::string Prompt;
  Formula Question;
  std::array<Formula, 4> Options;      // option n is Options[n - 1]
  std::optional<Formula> Placeholder;  // task 5 only
};

// A task window's formulas as written in the one-line notation.
struct TaskNotation {
  int task;
  int variant;
  std::string_view question;
  std::array<std::string_view, 4> options;
  std::string_view placeholder;  // empty unless task 5
};

// The constant content of the twenty task windows.
class QuestionBank {
 public:
  static const QuestionBank& Instance();

  // task 1..5, variant 1..4
  const TaskContent& Get(int task, int variant) const;

  static std::string_view Prompt(int task);
  static const std::array<TaskNotation, 20>& Source();
  // "Formz1v1 option 2" and the like, for messages.
  static std::string FormulaName(int task, int variant, std::string_view container);

 private:
  QuestionBank();
  std::array<TaskContent, 20> entries_;
};

// The built-in test in the shape of a teacher's test file: four variants of five tasks, each
// prompt as text (task 5's placeholder a formula in its line), each question a standing formula
// and each option one formula, all the bank's own trees; five tasks with no scale, so graded as
// the built-in test grades. What shows the built-in test and a test file alike reads it.
const GiftTest& BuiltInTest();

}  // namespace content
