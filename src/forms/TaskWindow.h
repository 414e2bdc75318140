#pragma once

#include <QLabel>
#include <QPushButton>

#include <array>

#include "FormWindow.h"
#include "formula/FormulaView.h"
#include "session/Colour.h"

namespace forms {

using formula::FormulaView;

// Formz<k>v<v>: one class for all twenty task windows, built from the window's layout entry and
// its question bank entry.
class TaskWindow : public FormWindow {
 public:
  TaskWindow(session::SessionCore& core, int task, int variant);

  // The load step: the task geometry from the session record.
  void Load();

  void SetOptionBorder(int option, bool on);
  void SetOptionEnabled(int option, bool on);
  void SetVerdictVisible(bool on);
  void SetVerdictText(const QString& text);
  void SetVerdictColour(session::Colour colour);
  void SetNextVisible(bool on);

  FormulaView* question() const { return ole_; }
  FormulaView* option(int n) const { return options_[static_cast<std::size_t>(n - 1)]; }
  FormulaView* placeholder() const { return ole5_; }
  QLabel* prompt() const { return label1_; }
  QLabel* verdict() const { return label2_; }
  QPushButton* next() const { return command1_; }

 private:
  int task_;
  int variant_;
  QLabel* label1_;
  FormulaView* ole_;
  std::array<FormulaView*, 4> options_{};
  FormulaView* ole5_ = nullptr;
  QLabel* label2_;
  QPushButton* command1_;
};

}  // namespace forms
