// Start-up on Windows.
#include <windows.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ProgramStartPlatform.h"

namespace ui {

namespace {

UINT consoleCodePage = 0;

void RestoreConsoleCodePage() {
  if (consoleCodePage != 0) {
    SetConsoleOutputCP(consoleCodePage);
  }
}

}  // namespace

std::optional<int> PreparePlatform(int argc, char** argv, const ProgramInfo&) {
  // The embedded fonts drawn by FreeType, as on Linux: the platform's own engine draws small
  // Cyrillic text unsmoothed at 100 %, with strokes lost. A platform the user chose stands.
  if (!PlatformChosen(argc, argv)) {
    qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
  }
  return std::nullopt;
}

std::string NoDisplayLine(const ProgramInfo& info) {
  return std::string(info.name) +
         ": окно не удалось открыть (no Qt platform plugin could be "
         "initialized)";
}

void UseWindowlessPlatform() {
  // The Windows platform needs no visible desktop; it is the only one built into the program.
  qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
}

void UseStartingConsole() {
  static bool attached = false;
  if (attached) {
    return;
  }
  attached = true;
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  if ((error == nullptr || error == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stderr);
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == nullptr || output == INVALID_HANDLE_VALUE) {
      std::freopen("CONOUT$", "w", stdout);
    }
    consoleCodePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    std::atexit(RestoreConsoleCodePage);
  }
}

// Windows' heap sorts freed blocks out as they are freed: nothing to change.
void KeepHeapTidy() {}

}  // namespace ui
