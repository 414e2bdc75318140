#pragma once

#include "OptionView.h"
#include "content/Formula.h"

namespace formula {

struct FormulaPicture;

// Shows one formula scaled to its rectangle, each axis on its own; as an option it behaves as
// every OptionView does.
class FormulaView : public OptionView {
  Q_OBJECT

 public:
  FormulaView(const content::Formula& formula, bool option, QWidget* parent);

  // Device pixels between the chosen frame's line and the nearest ink of the option painted
  // at `scale`, read from the pixels it paints (the frame is its outermost `scale` pixels).
  static int FrameClearance(const content::Formula& formula, const QSize& size, int scale);

  const FormulaPicture& picture() const { return *picture_; }

 protected:
  void PaintContent(QPainter& painter) override;
  QRectF ContentInk() const override;

 private:
  const FormulaPicture* picture_;
};

}  // namespace formula
