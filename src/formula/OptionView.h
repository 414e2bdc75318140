#pragma once

#include <QRectF>
#include <QWidget>

class QPainter;

namespace formula {

// What every formula container shares: a widget that paints its content and, as an option,
// takes the focus and reports a click (mouse, Space or Enter); it can be framed with a single
// line and shows a dotted focus cue round its ink once the keyboard has been used. Disabled,
// it takes no clicks and still shows its content unchanged. Not an option: no focus, disabled.
class OptionView : public QWidget {
  Q_OBJECT

 public:
  // Pixels an option keeps clear between its ink and its edges: room for the chosen frame's
  // line and at least one more pixel (two at twice the scale), wherever glyphs snap to the grid.
  static constexpr double kOptionMargin = 2.5;

  bool isOption() const { return option_; }
  void setBorder(bool on);
  bool border() const { return border_; }
  // Whether focus is shown: only once the keyboard has been used in the window, as desktops
  // hide keyboard cues until then.
  void setFocusCue(bool on);
  bool focusCueShown() const { return focusCue_ && hasFocus() && isEnabled(); }

 signals:
  void clicked();

 protected:
  OptionView(bool option, QWidget* parent);

  // The pixels kept clear of the edges: kOptionMargin for an option, else 0.
  double margin() const { return margin_; }
  // Paints the content into rect(), keeping margin() clear; the pen is black.
  virtual void PaintContent(QPainter& painter) = 0;
  // The content's ink in the widget's coordinates, which the focus cue goes round.
  virtual QRectF ContentInk() const = 0;

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  bool option_;
  bool border_ = false;
  bool focusCue_ = false;
  bool pressed_ = false;
  double margin_;
};

}  // namespace formula
