#include "FormulaPainter.h"

#include <QPaintDevice>
#include <QPaintEngine>

#include <algorithm>
#include <cmath>

namespace formula {

namespace {

// How much one axis of the frame, [start, start + size] in ems, grows on each side so that the
// ink [inkStart, inkEnd] maps at least `margin` pixels inside a container `pixels` long.
double Growth(double start, double size, double inkStart, double inkEnd, double pixels,
              double margin) {
  if (margin <= 0 || pixels <= 2 * margin) {
    return 0;
  }
  // With growth e the scale is pixels / (size + 2e) and a gap g of ink to frame maps to
  // (g + e) * scale: at least the margin when e >= (margin * size - g * pixels) / (pixels - 2m).
  const double gap = std::min(inkStart - start, start + size - inkEnd);
  return std::max(0.0, (margin * size - gap * pixels) / (pixels - 2 * margin));
}

// A printer, a PDF or a picture gets the glyphs as filled outlines and the bars as rectangles,
// at any resolution, without the pixel grid's snapping.
void PaintOutlines(QPainter& painter, const FormulaPicture& picture, const QTransform& ems) {
  FormulaFonts& fonts = FormulaFonts::Instance();
  const QColor ink = painter.pen().color();
  for (const PlacedGlyph& g : picture.glyphs) {
    const FormulaFonts::Shape& shape = fonts.Outline(g.face, g.glyph);
    if (shape.path.isEmpty()) {
      continue;
    }
    const double em = g.size / FormulaFonts::kReferencePixels;
    painter.setTransform(QTransform(em, 0, 0, em * g.stretchY, g.x, g.y) * ems);
    painter.fillPath(shape.path, ink);
  }
  painter.setTransform(ems);
  for (const QRectF& rule : picture.rules) {
    painter.fillRect(rule, ink);
  }
}

}  // namespace

QTransform FormulaTransform(const FormulaPicture& picture, const QRectF& target, double margin) {
  const QRectF& f = picture.frame;
  const QRectF& ink = picture.ink;
  const double ex = Growth(f.left(), f.width(), ink.left(), ink.right(), target.width(), margin);
  const double ey = Growth(f.top(), f.height(), ink.top(), ink.bottom(), target.height(), margin);
  const QRectF frame = f.adjusted(-ex, -ey, ex, ey);
  const double sx = target.width() / frame.width();
  const double sy = target.height() / frame.height();
  return QTransform(sx, 0, 0, sy, target.left() - frame.left() * sx,
                    target.top() - frame.top() * sy);
}

void PaintFormula(QPainter& painter, const FormulaPicture& picture, const QRectF& target,
                  double margin) {
  if (picture.frame.isEmpty() || target.isEmpty()) {
    return;
  }
  const QTransform base = painter.transform();
  const QTransform ems = FormulaTransform(picture, target, margin) * base;
  if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster) {
    PaintOutlines(painter, picture, ems);
    painter.setTransform(base);
    return;
  }
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  const QColor ink = painter.pen().color();

  // Glyphs come from bitmaps made once per size, in device pixels: origins snap to whole rows
  // and to quarter pixels across.
  FormulaFonts& fonts = FormulaFonts::Instance();
  const double sx = ems.m11() * ratio;
  const double sy = ems.m22() * ratio;
  painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
  for (const PlacedGlyph& g : picture.glyphs) {
    const QPointF at = ems.map(QPointF(g.x, g.y)) * ratio;
    double whole = std::floor(at.x());
    int phase = static_cast<int>(std::lround((at.x() - whole) * FormulaFonts::kPhases));
    if (phase == FormulaFonts::kPhases) {
      whole += 1;
      phase = 0;
    }
    const FormulaFonts::Bitmap& bitmap =
        fonts.GlyphBitmap(g.face, g.glyph, g.size * sx, g.size * g.stretchY * sy, phase);
    const QPoint corner(static_cast<int>(whole), static_cast<int>(std::lround(at.y())));
    if (ink == Qt::black) {
      painter.drawImage(corner + bitmap.offset, bitmap.image);
    } else {
      QImage tinted(bitmap.image.size(), QImage::Format_ARGB32_Premultiplied);
      tinted.fill(ink);
      QPainter mask(&tinted);
      mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      mask.drawImage(0, 0, bitmap.image);
      mask.end();
      painter.drawImage(corner + bitmap.offset, tinted);
    }
  }

  // Bars in device pixels: whole rows, never thinner than one.
  painter.setTransform(QTransform());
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

void PaintFormulaAt(QPainter& painter, const FormulaPicture& picture, const QPointF& origin,
                    double pixelsPerEm) {
  const QRectF& f = picture.frame;
  PaintFormula(painter, picture,
               QRectF(origin.x() + f.left() * pixelsPerEm, origin.y() + f.top() * pixelsPerEm,
                      f.width() * pixelsPerEm, f.height() * pixelsPerEm));
}

}  // namespace formula
