#pragma once

#include <QWidget>

#include "session/SessionCore.h"

namespace forms {

// A top-level window of the program: closing it in any way reaches the core's unload.
class FormWindow : public QWidget {
 public:
  FormWindow(session::SessionCore& core, const QString& caption);

 protected:
  void closeEvent(QCloseEvent* event) override;
  session::SessionCore& core_;
};

}  // namespace forms
