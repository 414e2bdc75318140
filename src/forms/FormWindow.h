#pragma once

#include <QWidget>

#include "session/SessionCore.h"

namespace forms {

// A top-level window of the program: closing it in any way reaches the core's unload. It
// shows no focus cue on its buttons and options until the keyboard is used in it, as desktops
// hide keyboard cues until then; each showing starts without them.
class FormWindow : public QWidget {
 public:
  FormWindow(session::SessionCore& core, const QString& caption);

  bool keyboardCuesShown() const { return keyboardCues_; }

  // Where a window's outer frame goes to lie inside a screen's available area, moved and never
  // resized: each axis as little as it takes; a frame larger than the area keeps its top left
  // corner (title bar and menu) in it.
  static QPoint KeptInside(const QRect& frame, const QRect& area);
  // Moves the shown window inside its screen's available area, if it reaches past it.
  void KeepOnScreen();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  session::SessionCore& core_;

 private:
  class KeyWatch;
  void ShowKeyboardCues(bool on);

  KeyWatch* keyWatch_;
  bool keyboardCues_ = false;
};

}  // namespace forms
