#pragma once

#include <QPainter>
#include <QRectF>

#include "FormulaLayout.h"

namespace formula {

// Maps the picture's frame onto the target, each axis on its own, and paints it in the pen's
// colour. Paints no background. Fraction bars snap to whole device pixels and keep at least one.
// Where the ink would come nearer than `margin` pixels to an edge of the target, the frame
// grows on that axis, evenly on both sides, until it does not.
void PaintFormula(QPainter& painter, const FormulaPicture& picture, const QRectF& target,
                  double margin = 0);

// The transform PaintFormula uses from ems to the painter's coordinates.
QTransform FormulaTransform(const FormulaPicture& picture, const QRectF& target, double margin = 0);

}  // namespace formula
