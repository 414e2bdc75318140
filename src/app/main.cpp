// Wires the session core to the Qt windows and runs the program.
#include <QApplication>
#include <QStyleFactory>

#include "forms/QtWindowHost.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(forms::kProgramTitle);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(forms::DialogFont());
  QApplication::setQuitOnLastWindowClosed(false);

  forms::QtWindowHost host(QCoreApplication::applicationDirPath().toStdString());
  session::SessionCore core(host);
  host.Attach(core);
  host.Start();
  return QApplication::exec();
}
