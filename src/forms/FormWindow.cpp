#include "FormWindow.h"

#include <QCloseEvent>

#include "WindowStyle.h"

namespace forms {

FormWindow::FormWindow(session::SessionCore& core, const QString& caption) : core_(core) {
  setWindowTitle(caption);
  setFont(DialogFont());
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  core_.OnWindowUnload();
}

}  // namespace forms
