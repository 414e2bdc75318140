/*
 * Paints a formula by stretching its shared, already laid-out picture over the widget, and
 * measures offscreen how much room the ink leaves inside the chosen frame.
 */
#include "FormulaView.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

#include "FormulaLayout.h"
#include "FormulaPainter.h"

namespace formula {

FormulaView::FormulaView(const content::Formula& formula, bool option, QWidget* parent)
    : OptionView(option, parent), picture_(&PictureOf(formula)) {}

void FormulaView::PaintContent(QPainter& painter) {
  PaintFormula(painter, *picture_, QRectF(rect()), margin());
}

QRectF FormulaView::ContentInk() const {
  // The same rectangle and margin as in PaintContent, so the focus cue falls round the ink as
  // drawn.
  return FormulaTransform(*picture_, QRectF(rect()), margin()).mapRect(picture_->ink);
}

int FormulaView::FrameClearance(const content::Formula& formula, const QSize& size, int scale) {
  FormulaView view(formula, true, nullptr);
  view.resize(size);
  view.setBorder(true);
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  // Without DrawWindowBackground the background stays transparent, so a pixel with alpha above
  // zero was painted.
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
  if (right < 0) {
    return image.width();
  }
  // Blank pixels on the tightest side: at scale 2, ink starting at column 5 leaves columns 2 to 4
  // clear, 5 - 2 = 3.
  return std::min(
      {left - w, top - w, image.width() - w - 1 - right, image.height() - w - 1 - bottom});
}

}  // namespace formula
