// Start-up on Linux and other X11 or Wayland desktops.
#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <cstdio>
#include <filesystem>
#include <string>

#include "ProgramStartPlatform.h"

namespace ui {

namespace {

// A session bus the desktop already runs: the variable, or the per-user socket a system
// service manager provides.
bool HasSessionBus() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
    return true;
  }
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  struct stat info {};
  return !runtime.isEmpty() &&
         ::stat((runtime + QLatin1String("/bus")).toLocal8Bit().constData(), &info) == 0 &&
         S_ISSOCK(info.st_mode);
}

}  // namespace

std::optional<int> PreparePlatform(int argc, char** argv, const ProgramInfo& info) {
  if (!PlatformChosen(argc, argv) && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "%s\n", NoDisplayLine(info).c_str());
    return 2;
  }
  // Without a session bus, the first look-up by Qt's accessibility or theme code would make
  // the bus library launch a bus of its own that stays after the program ends. An address that
  // names no bus keeps it from doing so; there would be no service on a fresh bus anyway.
  if (!HasSessionBus()) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }
  return std::nullopt;
}

std::string NoDisplayLine(const ProgramInfo& info) {
  const std::string name = info.name;
  const QString display = qEnvironmentVariable("DISPLAY");
  const std::string where = display.isEmpty()
                                ? std::string("DISPLAY и WAYLAND_DISPLAY не заданы")
                                : "could not connect to display " + display.toStdString();
  return name + ": нет экрана, окну негде открыться (" + where + "). Без экрана: xvfb-run -a " +
         name + " или QT_QPA_PLATFORM=offscreen " + name;
}

void UseWindowlessPlatform() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
}

void UseStartingConsole() {}

void KeepHeapTidy() {
#if defined(__GLIBC__)
  mallopt(M_MXFAST, 0);
#endif
}

}  // namespace ui
