#pragma once

#include <QString>

#include <string>

namespace ui {

// A UTF-8 text of the Qt-free floors as Qt's string.
inline QString Qs(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace ui
