#pragma once

#include <QLabel>
#include <QPushButton>

#include <array>
#include <string>

#include "FormWindow.h"

namespace forms {

// Formrez: the figures of the finished test; each activation also appends them to the log.
class ResultsWindow : public FormWindow {
 public:
  ResultsWindow(session::SessionCore& core, std::string programDir);

  // Fills the six value labels, then appends the record; tells when it could not be saved.
  void Activate();

  QLabel* value(int index) const { return values_[static_cast<std::size_t>(index)]; }
  QPushButton* restart() const { return command1_; }

 private:
  std::string programDir_;
  std::array<QLabel*, 6> values_{};  // Label5, 6, 7, 8, 10, 12
  QPushButton* command1_;
};

}  // namespace forms
