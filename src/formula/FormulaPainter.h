#pragma once

#include <QPainter>
#include <QRectF>

#include "FormulaLayout.h"

namespace formula {

// Maps the picture's frame onto the target, each axis on its own, and paints it in the pen's
// colour. Paints no background. On pixels (a widget, an image) glyphs are blitted from the glyph
// cache and fraction bars snap to whole device pixels and keep at least one; on a printer or a
// PDF glyphs are their outlines and bars exact rectangles.
// Where the ink would come nearer than `margin` pixels to an edge of the target, the frame
// grows on that axis, evenly on both sides, until it does not.
void PaintFormula(QPainter& painter, const FormulaPicture& picture, const QRectF& target,
                  double margin = 0);

// Paints the picture at one scale on both axes, `pixelsPerEm`, with the left end of its baseline
// at `origin`: a TeX formula as it stands on a line of text.
void PaintFormulaAt(QPainter& painter, const FormulaPicture& picture, const QPointF& origin,
                    double pixelsPerEm);

// The transform PaintFormula uses from ems to the painter's coordinates.
QTransform FormulaTransform(const FormulaPicture& picture, const QRectF& target, double margin = 0);

}  // namespace formula
