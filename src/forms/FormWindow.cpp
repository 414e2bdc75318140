#include "FormWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>

#include "WindowStyle.h"
#include "formula/OptionView.h"

namespace forms {

// Watches the keys pressed in the window's controls: moving the focus or pressing a control
// from the keyboard turns the cues on.
class FormWindow::KeyWatch : public QObject {
 public:
  explicit KeyWatch(FormWindow* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
          window_->ShowKeyboardCues(true);
          break;
        default:
          break;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  FormWindow* window_;
};

FormWindow::FormWindow(session::SessionCore& core, const QString& caption)
    : core_(core), keyWatch_(new KeyWatch(this)) {
  setWindowTitle(caption);
  setFont(DialogFont());
}

void FormWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  core_.OnWindowUnload();
}

void FormWindow::showEvent(QShowEvent* event) {
  // Controls are all made by now; installing the watch twice has no further effect.
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->focusPolicy() != Qt::NoFocus) {
      child->installEventFilter(keyWatch_);
    }
  }
  ShowKeyboardCues(false);
  QWidget::showEvent(event);
  // Placed where its layout says, then kept on the screen; a window manager may frame the
  // window only after it is shown, so the frame is looked at again once it has.
  KeepOnScreen();
  QTimer::singleShot(0, this, &FormWindow::KeepOnScreen);
  QTimer::singleShot(250, this, &FormWindow::KeepOnScreen);
}

QPoint FormWindow::KeptInside(const QRect& frame, const QRect& area) {
  const auto axis = [](int start, int size, int areaStart, int areaSize) {
    if (size >= areaSize) {
      return areaStart;
    }
    return std::clamp(start, areaStart, areaStart + areaSize - size);
  };
  return QPoint(axis(frame.left(), frame.width(), area.left(), area.width()),
                axis(frame.top(), frame.height(), area.top(), area.height()));
}

void FormWindow::KeepOnScreen() {
  if (!isVisible() || screen() == nullptr) {
    return;
  }
  const QRect frame = frameGeometry();
  const QPoint place = KeptInside(frame, screen()->availableGeometry());
  if (place != frame.topLeft()) {
    move(pos() + (place - frame.topLeft()));
  }
}

void FormWindow::ShowKeyboardCues(bool on) {
  if (keyboardCues_ == on) {
    return;
  }
  keyboardCues_ = on;
  for (formula::OptionView* view : findChildren<formula::OptionView*>()) {
    view->setFocusCue(on);
  }
  for (PushButton* button : findChildren<PushButton*>()) {
    button->setFocusCue(on);
  }
}

}  // namespace forms
