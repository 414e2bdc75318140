// Wires the session core to the Qt windows and runs the program.
#include <QApplication>
#include <QDir>

#include "forms/QtWindowHost.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"
#include "ui/ProgramStart.h"
#include "ui/WindowFonts.h"

namespace {

const ui::ProgramInfo kProgram{
    "mathtest",
    "Использование: mathtest [--help | --version]\n"
    "Тест по математике: ученик вводит фамилию, имя, класс и вариант, решает пять заданий и\n"
    "видит результат; запись дописывается в rezultat/rez.txt рядом с программой.\n"
    "  -h, --help   эта справка\n"
    "  --version    версия программы\n"
    "Программе нужен экран; без него: xvfb-run -a mathtest или QT_QPA_PLATFORM=offscreen.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<int> code = ui::PrepareStart(argc, argv, kProgram)) {
    return *code;
  }
  ui::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  ui::StartFinished();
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
