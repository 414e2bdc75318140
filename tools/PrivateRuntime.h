// A runtime folder for one run of a tool outside a desktop session. With XDG_RUNTIME_DIR
// unset, Qt makes a folder of its own in the temporary folder and leaves it there; a tool
// instead gets a private folder (0700, as Qt asks) for the run, removed when it ends. Made
// before the application object, so that it outlives it.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

namespace tools {

class PrivateRuntime {
 public:
  PrivateRuntime() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      dir_.emplace();
      if (dir_->isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_->path()));
      }
    }
  }

 private:
  std::optional<QTemporaryDir> dir_;
};

}  // namespace tools
