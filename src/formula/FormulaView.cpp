/*
 * Shows a formula in a widget and, for an option, turns mouse, keyboard and accessibility presses
 * into the one signal clicked(). The constructor takes the picture from PictureOf and settles
 * focus policy, enabled state and margin; FormulaAccessible later derives its role from that
 * policy. Each paint maps the same picture onto the current rectangle, so a resize needs no new
 * layout. FrameClearance runs this painting into an image and measures it.
 */
#include "FormulaView.h"

#include <QAccessibleWidget>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "FormulaLayout.h"
#include "FormulaPainter.h"

namespace formula {

namespace {

// What a screen reader or an automated accessibility client sees of a formula container: its
// name (the formula in linear form), and for an option a button that can be pressed.
class FormulaAccessible : public QAccessibleWidget {
 public:
  // The role is fixed here, so the view's focus policy must be set before its accessible interface
  // is created.
  explicit FormulaAccessible(FormulaView* view)
      : QAccessibleWidget(view, view->focusPolicy() == Qt::NoFocus ? QAccessible::StaticText
                                                                   : QAccessible::Button) {}

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const auto* view = static_cast<const FormulaView*>(widget());
    state.checkable = role() == QAccessible::Button;
    state.checked = view->border();
    return state;
  }
  QStringList actionNames() const override {
    return role() == QAccessible::Button ? QStringList{pressAction()} : QStringList{};
  }
  // Emits clicked() without any input event, so it must test isEnabled() itself; Qt withholds only
  // real input from a disabled widget.
  void doAction(const QString& action) override {
    auto* view = static_cast<FormulaView*>(widget());
    if (action == pressAction() && role() == QAccessible::Button && view->isEnabled()) {
      emit view->clicked();
    }
  }
};

QAccessibleInterface* FormulaAccessibleFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("formula::FormulaView") && object && object->isWidgetType()) {
    return new FormulaAccessible(static_cast<FormulaView*>(object));
  }
  // Null lets Qt try its other factories for the object.
  return nullptr;
}

}  // namespace

// The view keeps only a pointer to the picture, which must therefore outlive it.
FormulaView::FormulaView(const content::Formula& formula, bool option, QWidget* parent)
    : QWidget(parent), picture_(&PictureOf(formula)), margin_(option ? kOptionMargin : 0) {
  // The static initialiser runs once, so further views do not install the factory again.
  static const bool factoryInstalled =
      (QAccessible::installFactory(&FormulaAccessibleFactory), true);
  (void)factoryInstalled;
  setFocusPolicy(option ? Qt::StrongFocus : Qt::NoFocus);
  setEnabled(option);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void FormulaView::setBorder(bool on) {
  if (border_ != on) {
    border_ = on;
    update();
  }
}

void FormulaView::setFocusCue(bool on) {
  if (focusCue_ != on) {
    focusCue_ = on;
    update();
  }
}

void FormulaView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  PaintFormula(painter, *picture_, QRectF(rect()), margin_);
  if (border_) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // Half-pixel insets centre the line on the outermost pixels: in a width of 100 it runs from
    // 0.5 to 99.5 and fills columns 0 and 99.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (focusCueShown()) {
    // Round the ink, not through it, and inside the option's frame.
    const QRectF ink = FormulaTransform(*picture_, QRectF(rect()), margin_).mapRect(picture_->ink);
    // An inset of 1.5 puts the cue at the nearest in pixel 1, beside the frame's line in pixel 0.
    const QRectF inside = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QRectF cue = ink.adjusted(-3, -3, 3, 3).intersected(inside);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(std::floor(cue.left()) + 0.5, std::floor(cue.top()) + 0.5,
                            std::round(cue.width()), std::round(cue.height())));
  }
}

void FormulaView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

void FormulaView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && pressed_) {
    // Cleared even when the release falls outside the rectangle, where dragging off cancels the
    // click.
    pressed_ = false;
    if (rect().contains(event->position().toPoint())) {
      emit clicked();
    }
    event->accept();
    return;
  }
  QWidget::mouseReleaseEvent(event);
}

void FormulaView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // A held key clicks once; its repeats are still accepted, so they do not travel on to the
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

void FormulaView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A press begun before the change must not complete as a click after it.
    pressed_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

int FormulaView::FrameClearance(const content::Formula& formula, const QSize& size, int scale) {
  FormulaView view(formula, true, nullptr);
  view.resize(size);
  view.setBorder(true);
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  // DrawChildren alone leaves out the window background, so a pixel with any alpha was painted by
  // paintEvent.
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  const int w = scale;
  int left = image.width();
  int top = image.height();
  int right = -1;
  int bottom = -1;
  for (int y = w; y < image.height() - w; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = w; x < image.width() - w; ++x) {
      if (qAlpha(line[x]) > 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  // No ink inside the frame: the full image width stands for the clearance.
  if (right < 0) {
    return image.width();
  }
  // Counts the empty pixels between line and ink: at scale 2 in a width of 100, ink ending at
  // column 95 leaves 100 - 2 - 1 - 95 = 2, columns 96 and 97.
  return std::min(
      {left - w, top - w, image.width() - w - 1 - right, image.height() - w - 1 - bottom});
}

}  // namespace formula
