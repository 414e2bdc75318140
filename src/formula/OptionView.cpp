/*
 * Turns mouse, key and accessibility input into one clicked() signal, and layers the painting: the
 * subclass's content first, then the frame, then the focus cue. The setters store a flag and ask
 * for a repaint, and paintEvent reads the flags back. Whether the widget is an option is settled
 * in the constructor through its focus policy and enabled state; the accessible interface takes
 * its role, and with it its actions, from that policy.
 */
#include "OptionView.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace formula {

namespace {

// What a screen reader or an automated accessibility client sees of a formula container: its
// name (its content in linear form), and for an option a button that can be pressed.
class OptionAccessible : public QAccessibleWidget {
 public:
  // The role is fixed here from the focus policy, so that policy must be set before the interface
  // is created.
  explicit OptionAccessible(OptionView* view)
      : QAccessibleWidget(view, view->focusPolicy() == Qt::NoFocus ? QAccessible::StaticText
                                                                   : QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const auto* view = static_cast<const OptionView*>(widget());
    state.checkable = role() == QAccessible::Button;
    state.checked = view->border();
    return state;
  }
  QStringList actionNames() const override {
    return role() == QAccessible::Button ? QStringList{pressAction()} : QStringList{};
  }
  void doAction(const QString& action) override {
    auto* view = static_cast<OptionView*>(widget());
    // An accessibility call doesn't arrive as an input event, which Qt withholds from a disabled
    // widget, so the enabled state is tested here.
    if (action == pressAction() && role() == QAccessible::Button && view->isEnabled()) {
      emit view->clicked();
    }
  }
};

// Asked for each class of the object's chain in turn, so this one name serves every container.
QAccessibleInterface* OptionAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("formula::OptionView")) {
    if (auto* view = qobject_cast<OptionView*>(object)) {
      return new OptionAccessible(view);
    }
  }
  return nullptr;
}

}  // namespace

OptionView::OptionView(bool option, QWidget* parent)
    : QWidget(parent), option_(option), margin_(option ? kOptionMargin : 0) {
  // The static runs the installation once for all containers; the comma gives the void call a
  // value to initialise it with.
  static const bool factoryInstalled =
      (QAccessible::installFactory(&OptionAccessibleFactory), true);
  (void)factoryInstalled;
  setFocusPolicy(option ? Qt::StrongFocus : Qt::NoFocus);
  setEnabled(option);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void OptionView::setBorder(bool on) {
  if (border_ != on) {
    border_ = on;
    update();
  }
}

void OptionView::setFocusCue(bool on) {
  if (focusCue_ != on) {
    focusCue_ = on;
    update();
  }
}

void OptionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  PaintContent(painter);
  if (border_) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Half-pixel insets centre the line on pixels: at width 100 it runs from 0.5 to 99.5, in
    // columns 0 and 99.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (focusCueShown()) {
    // Round the ink, not through it, and inside the option's frame.
    const QRectF inside = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QRectF cue = ContentInk().adjusted(-3, -3, 3, 3).intersected(inside);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(std::floor(cue.left()) + 0.5, std::floor(cue.top()) + 0.5,
                            std::round(cue.width()), std::round(cue.height())));
  }
}

void OptionView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void OptionView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    pressed_ = false;
    // Qt sends the release to the widget that took the press, even from outside it, so dragging
    // off before letting go cancels the click.
    if (rect().contains(event->position().toPoint())) {
      emit clicked();
    }
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void OptionView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A held key clicks once; its repeats are still accepted, so they don't travel on to the
      // parent.
      if (!event->isAutoRepeat()) {
        emit clicked();
      }
      event->accept();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

void OptionView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // Disabling in mid-press forgets the press, so a release that arrives after re-enabling
    // doesn't click.
    pressed_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace formula
