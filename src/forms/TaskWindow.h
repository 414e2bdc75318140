#pragma once

#include <QLabel>
#include <QPushButton>

#include <array>

#include "FormWindow.h"
#include "TaskLayouts.h"
#include "content/GiftTest.h"
#include "formula/FormulaView.h"
#include "formula/RichTextView.h"
#include "session/Colour.h"

namespace forms {

using formula::FormulaView;
using formula::OptionView;

// Formz<k>v<v>: one class for every task window, built from the window's layout entry and its
// content: the built-in test's from its stored layout and the question bank, a teacher's test
// file's from a computed layout and the file's question.
class TaskWindow : public FormWindow {
 public:
  TaskWindow(session::SessionCore& core, int task, int variant);
  TaskWindow(session::SessionCore& core, const TaskLayout& layout, const content::GiftTask& task);

  // The load step: the built-in test's task geometry from the session record; a computed
  // layout's own size at the session record's place.
  void Load();

  void SetOptionBorder(int option, bool on);
  void SetOptionEnabled(int option, bool on);
  void SetVerdictVisible(bool on);
  void SetVerdictText(const QString& text);
  void SetVerdictColour(session::Colour colour);
  void SetNextVisible(bool on);

  QWidget* question() const { return ole_; }
  OptionView* option(int n) const { return options_[static_cast<std::size_t>(n - 1)]; }
  int optionCount() const { return optionCount_; }
  FormulaView* placeholder() const { return ole5_; }
  QWidget* prompt() const { return label1_; }
  QLabel* verdict() const { return label2_; }
  QPushButton* next() const { return command1_; }

 private:
  // The verdict, "Далее" and the keys, alike in every task window.
  void MakeCommonControls(const TaskLayout& layout);

  int task_;
  int variant_;
  const TaskLayout* computed_ = nullptr;  // a test file's layout; none for the built-in test
  int optionCount_ = 4;
  QWidget* label1_;
  QWidget* ole_;
  std::array<OptionView*, 4> options_{};
  FormulaView* ole5_ = nullptr;
  QLabel* label2_;
  QPushButton* command1_;
};

}  // namespace forms
