#include "FormulaPainter.h"

#include <QPaintDevice>

#include <cmath>

namespace forms {

QTransform FormulaTransform(const FormulaPicture& picture, const QRectF& target) {
  const QRectF& frame = picture.frame;
  const double sx = target.width() / frame.width();
  const double sy = target.height() / frame.height();
  return QTransform(sx, 0, 0, sy, target.left() - frame.left() * sx,
                    target.top() - frame.top() * sy);
}

void PaintFormula(QPainter& painter, const FormulaPicture& picture, const QRectF& target) {
  if (picture.frame.isEmpty() || target.isEmpty()) {
    return;
  }
  const QTransform base = painter.transform();
  const QTransform toTarget = FormulaTransform(picture, target);
  const QTransform ems = toTarget * base;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  for (const FormulaPicture::Run& run : picture.runs) {
    painter.setTransform(QTransform::fromScale(run.scaleX, run.scaleY) * ems);
    painter.drawGlyphRun(QPointF(0, 0), run.run);
  }

  // Bars in device pixels: whole rows, never thinner than one.
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  painter.setTransform(QTransform());
  const QColor ink = painter.pen().color();
  for (const QRectF& rule : picture.rules) {
    const QRectF r = ems.mapRect(rule);
    const double top = std::round(r.top() * ratio);
    const double rows = std::max(1.0, std::round(r.height() * ratio));
    const double left = std::round(r.left() * ratio);
    const double right = std::max(left + 1, std::round(r.right() * ratio));
    painter.fillRect(QRectF(left / ratio, top / ratio, (right - left) / ratio, rows / ratio), ink);
  }
  painter.setTransform(base);
}

}  // namespace forms
