#pragma once

// How a teacher's test's task page looks in both programs: its background and its faces, so
// that the teacher's preview shows a task as the pupil's window does.

#include <QColor>

#include "formula/TaskPage.h"
#include "session/Colour.h"

namespace ui {

// The task windows' background, by its literal &H00BBGGRR&.
inline constexpr session::Colour kTaskBackColour = session::Colour::FromLiteral(0x00C0E0FF);
inline const QColor kTaskBack =
    QColor(kTaskBackColour.red, kTaskBackColour.green, kTaskBackColour.blue);

// The window face at the task page's sizes.
formula::TaskPageFonts TaskFonts();

}  // namespace ui
