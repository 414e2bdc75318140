// Wires the session core to the Qt windows and runs the program.
#include <QApplication>

#include "forms/FormulaFonts.h"
#include "forms/QtWindowHost.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"

int main(int argc, char** argv) {
  forms::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  forms::SetUpApplication();

  forms::QtWindowHost host(QCoreApplication::applicationDirPath().toStdString());
  session::SessionCore core(host);
  host.Attach(core);
  host.Start();
  return QApplication::exec();
}
