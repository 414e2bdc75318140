/*
 * Draws a laid-out formula by mapping its frame, in ems, onto a target rectangle, each axis scaled
 * on its own. Glyph groups are painted first, small ones as glyph runs and large ones as ready
 * bitmaps, then the fraction bars as filled rectangles. Everything takes the colour of the pen the
 * painter arrives with, and the painter's transform is put back at the end.
 */
#include "FormulaPainter.h"

#include <QGlyphRun>
#include <QPaintDevice>

#include <algorithm>

#include <cmath>

namespace forms {

namespace {
// Qt caches glyphs below this many device pixels and draws larger ones from their outlines.
constexpr double kLargestCachedGlyph = 64;
}  // namespace

// With the frame's left at -0.1 and width 2, and a target at 10 and 100 wide, sx is 50 and the
// shift 15, so -0.1 lands on 10. The frame must not be empty, as its sides are divisors.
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
  // Applies toTarget first, then the caller's transform; multiplied by ratio, its results are
  // device pixels.
  const QTransform ems = toTarget * base;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  const QColor ink = painter.pen().color();
  // Each group is set in a font sized and stretched to the target, so glyphs come from Qt's
  // glyph cache; a scaling transform per container would overflow that cache.
  FormulaFonts& fonts = FormulaFonts::Instance();
  painter.setPen(ink);
  const double sx = toTarget.m11();
  const double sy = toTarget.m22();
  const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  for (const FormulaPicture::Group& group : picture.groups) {
    const double vertical = group.size * group.stretchY * sy;
    const double horizontal = group.size * sx;
    // Width relative to height in percent: 30 across and 60 down give 50.
    const int stretch =
        std::clamp(static_cast<int>(std::lround(100 * horizontal / vertical)), 1, 4000);
    // The test is in device pixels: a 40 pixel group on a screen of ratio 2 counts as 80 and goes
    // this way.
    if (vertical * ratio >= kLargestCachedGlyph) {
      // Rasterised once and blitted at whole device pixels.
      painter.setTransform(QTransform());
      for (qsizetype i = 0; i < group.glyphs.size(); ++i) {
        const FormulaFonts::Bitmap& bitmap =
            fonts.LargeGlyph(group.face, group.glyphs[i], vertical * ratio, stretch);
        const QPointF at = ems.map(group.positions[static_cast<std::size_t>(i)]) * ratio;
        const QPoint corner =
            QPoint(static_cast<int>(std::lround(at.x())), static_cast<int>(std::lround(at.y()))) +
            bitmap.offset;
        painter.save();
        // Cancels the device's own scaling, so one bitmap pixel covers one device pixel and corner
        // can stay in whole device pixels.
        painter.scale(1 / ratio, 1 / ratio);
        painter.drawImage(corner, bitmap.image);
        painter.restore();
      }
      // The glyph runs of later groups are placed by toTarget alone and rely on the painter to
      // apply base.
      painter.setTransform(base);
      continue;
    }
    const FormulaFonts::SizedFont& font = fonts.Sized(group.face, vertical, stretch);
    QList<QPointF> positions;
    positions.reserve(static_cast<qsizetype>(group.positions.size()));
    for (const QPointF& p : group.positions) {
      positions.push_back(toTarget.map(p));
    }
    QGlyphRun run;
    run.setRawFont(font.raw);
    // Glyph indexes mean something only within their own face, so another painting face looks them
    // up again from the characters.
    run.setGlyphIndexes(font.sameGlyphs ? group.glyphs
                                        : font.raw.glyphIndexesForString(group.characters));
    run.setPositions(positions);
    painter.drawGlyphRun(QPointF(0, 0), run);
  }

  // Bars in device pixels: whole rows, never thinner than one.
  painter.setTransform(QTransform());
  for (const QRectF& rule : picture.rules) {
    const QRectF r = ems.mapRect(rule);
    const double top = std::round(r.top() * ratio);
    // A bar 0.3 pixels high rounds to 0 rows and would vanish without this minimum.
    const double rows = std::max(1.0, std::round(r.height() * ratio));
    const double left = std::round(r.left() * ratio);
    const double right = std::max(left + 1, std::round(r.right() * ratio));
    painter.fillRect(QRectF(left / ratio, top / ratio, (right - left) / ratio, rows / ratio), ink);
  }
  painter.setTransform(base);
}

}  // namespace forms
