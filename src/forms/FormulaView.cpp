/*
 * A widget that shows one formula stretched over its whole area and, when made as an option, works
 * like a button. A left press arms it and a release inside emits clicked; Space, Return and Enter
 * emit it at once. Border, focus and enabled state only change what is drawn over the formula.
 */
#include "FormulaView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "FormulaLayout.h"
#include "FormulaPainter.h"

namespace forms {

// The picture is not owned: it must outlive the view.
FormulaView::FormulaView(const content::Formula& formula, bool option, QWidget* parent)
    : QWidget(parent), picture_(&PictureOf(formula)) {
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

void FormulaView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(Qt::black);
  PaintFormula(painter, *picture_, QRectF(rect()));
  if (border_) {
    // PaintFormula leaves antialiasing on, which would blur these one-pixel lines.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }
  if (hasFocus() && isEnabled()) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    // Inset further than the border, so both can be seen together.
    painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5));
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
    // Disarmed even when the release falls outside, which cancels the click.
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

void FormulaView::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // A press begun before the change must not end as a click after it.
    pressed_ = false;
    update();
  }
  QWidget::changeEvent(event);
}

}  // namespace forms
