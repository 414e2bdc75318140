// Wires the session core to the Qt windows and runs the program.
#include <QApplication>
#include <QDir>

#include "forms/FormulaFonts.h"
#include "forms/QtWindowHost.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"

int main(int argc, char** argv) {
  forms::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  forms::SetUpApplication();

  // The folder of the program file itself (on Windows from its UTF-16 module path), written
  // with the system's own separator.
  forms::QtWindowHost host(
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString());
  session::SessionCore core(host);
  host.Attach(core);
  host.Start();
  return QApplication::exec();
}
