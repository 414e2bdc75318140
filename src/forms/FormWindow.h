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
