#pragma once

#include <QWidget>

#include "content/Formula.h"

namespace formula {

struct FormulaPicture;

// Shows one formula scaled to its rectangle, each axis on its own; can be framed with a single
// line. An option takes the focus and reports a click (mouse, Space or Enter); disabled, it
// takes no clicks and still shows its formula unchanged.
class FormulaView : public QWidget {
  Q_OBJECT

 public:
  FormulaView(const content::Formula& formula, bool option, QWidget* parent);

  // Pixels an option keeps clear between its ink and its edges: room for the chosen frame's
  // line and at least one more pixel (two at twice the scale), wherever glyphs snap to the grid.
  static constexpr double kOptionMargin = 2.5;
  // Device pixels between the chosen frame's line and the nearest ink of the option painted
  // at `scale`, read from the pixels it paints (the frame is its outermost `scale` pixels).
  static int FrameClearance(const content::Formula& formula, const QSize& size, int scale);

  void setBorder(bool on);
  bool border() const { return border_; }
  // Whether focus is shown: only once the keyboard has been used in the window, as desktops
  // hide keyboard cues until then.
  void setFocusCue(bool on);
  bool focusCueShown() const { return focusCue_ && hasFocus() && isEnabled(); }
  const FormulaPicture& picture() const { return *picture_; }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  const FormulaPicture* picture_;
  bool border_ = false;
  bool focusCue_ = false;
  bool pressed_ = false;
  double margin_;
};

}  // namespace formula
