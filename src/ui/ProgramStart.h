#pragma once

#include <optional>

namespace ui {

// What a program says about itself on the command line.
struct ProgramInfo {
  const char* name;   // the command, e.g. "mathtest"
  const char* usage;  // the Russian help text printed by --help
};

// The program's version, as in "mathtest 1.0".
const char* ProgramVersion();

// Everything to do before the QApplication exists: answers --help, -h and --version (then the
// caller exits with the returned code), refuses to start without a display with one clear line
// and code 2, keeps Qt from launching a session bus that would outlive the program, has Windows
// draw text with FreeType as Linux does, and quiets Qt's note about a missing runtime folder.
std::optional<int> PrepareStart(int argc, char** argv, const ProgramInfo& info);

// Called once the QApplication exists: start-up messages held back while the platform was
// being connected are let through.
void StartFinished();

// For work that shows no window (an export from the command line): a platform that needs no
// display, whatever the user chose, since nothing will be shown.
void UseWindowlessPlatform();

// A Windows program without a console of its own writes to the console it was started from,
// unless its output is already redirected; the console's code page is put back at exit.
void UseStartingConsole();

// For a program that holds a large class's results and lets them go at once (another file
// opened): freed small blocks rejoin the heap's free lists as they are freed, rather than
// wait in quick lists that the next large allocation must first sort out, one by one, which
// after some hundred thousand of them takes tens of milliseconds.
void KeepHeapTidy();

}  // namespace ui
