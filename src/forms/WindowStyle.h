#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <string>

#include "TaskLayouts.h"
#include "session/Colour.h"
#include "ui/Strings.h"
#include "ui/TaskLook.h"
#include "ui/WindowFonts.h"

namespace forms {

using ui::DialogFont;
using ui::Qs;
using ui::TaskFonts;
using ui::WindowFont;

inline QColor ToQColor(session::Colour colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

// The colours of the windows, by their literals &H00BBGGRR&.
inline const QColor kRegistrationBack = ToQColor(session::Colour::FromLiteral(0x00C0FFC0));
using ui::kTaskBack;  // shared with the teacher's preview
inline const QColor kResultsBack = ToQColor(session::Colour::FromLiteral(0x00C0C0FF));
inline const QColor kLabelBack = ToQColor(session::Colour::FromLiteral(0x00C0FFFF));

inline const QString kProgramTitle = QStringLiteral("Тест по математике");

void SetBackground(QWidget* widget, const QColor& colour);

// A label on a pale yellow box, text from the top left, taking no focus.
QLabel* MakeLabel(QWidget* parent, const QString& text, const Twips& box);

// A push button that Enter presses as well as Space. It shows that it has the focus only once
// its window's keyboard cues are on, whatever the style; buttons drawn alike share one palette,
// so the style's cached bevels are stored once for all of them.
class PushButton : public QPushButton {
 public:
  PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

  void setFocusCue(bool on);
  bool focusCueShown() const { return focusCue_ && hasFocus(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  bool focusCue_ = false;
};

// The program's look, the same on every machine: Fusion style, the embedded dialog font, and
// no quitting when windows hide (closing a window ends the program through the core).
void SetUpApplication();

// A modal box over the parent: the text, one OK button, no icon, the program's title.
void ShowMessageBox(QWidget* parent, const QString& text);

}  // namespace forms
