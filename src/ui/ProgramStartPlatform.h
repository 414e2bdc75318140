#pragma once

// The start-up steps that differ by platform, one file each.
#include <optional>
#include <string>

#include "ProgramStart.h"

namespace ui {

// Whether the user chose Qt's platform (QT_QPA_PLATFORM or -platform).
bool PlatformChosen(int argc, char** argv);

// Checks and settings before the QApplication exists; a value is the code to exit with.
std::optional<int> PreparePlatform(int argc, char** argv, const ProgramInfo& info);

// The one line said when no window can be shown.
std::string NoDisplayLine(const ProgramInfo& info);

}  // namespace ui
