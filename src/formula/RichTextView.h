#pragma once

#include "OptionView.h"
#include "RichText.h"

namespace formula {

// Shows text with formulas (RichTextLayout) in its rectangle at one scale on both axes: at
// most 1, smaller where the layout does not fit (or at a scale given), aligned as told, by
// default centred for an option and at the top left otherwise. As an option it behaves as a
// FormulaView option: focus, clicks, frame, focus cue and margins; its accessible name is the
// plain-text form.
class RichTextView : public OptionView {
  Q_OBJECT

 public:
  // `wrapWidth`: the width in pixels the text wraps at, 0 or less for one line.
  RichTextView(const content::RichText& text, bool option, const QFont& font, double wrapWidth,
               QWidget* parent = nullptr);

  // The size a view needs to show the text at scale 1, an option's margins included, without
  // making one: the layout's size, plus kOptionMargin on every side for an option.
  static QSizeF NaturalSize(const content::RichText& text, const QFont& font, double wrapWidth,
                            bool option);

  // Where the scaled layout sits within the rectangle (inside the margins); each line is
  // aligned within the layout by the horizontal part.
  void setAlignment(Qt::Alignment alignment);
  Qt::Alignment alignment() const { return alignment_; }
  // A scale to paint at, whatever the size; 0 or less: fit (min of 1 and what fits).
  void setScale(double scale);
  // The scale the layout is painted at in the current size.
  double scale() const;
  // Where the layout's box is painted, in the widget's coordinates.
  QRectF contentRect() const;

  const RichTextLayout& layout() const { return layout_; }
  QString plainText() const { return layout_.PlainText(); }
  QSize sizeHint() const override;

 protected:
  void PaintContent(QPainter& painter) override;
  QRectF ContentInk() const override;

 private:
  RichTextLayout layout_;
  Qt::Alignment alignment_;
  double fixedScale_ = 0;
};

}  // namespace formula
