// Wires the session core to the Qt windows and runs the program.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <cstdio>
#include <cstring>

#include "content/BuiltinExport.h"
#include "content/GiftCheck.h"

#include "forms/QtWindowHost.h"
#include "forms/TestChooser.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"
#include "ui/ProgramStart.h"
#include "ui/WindowFonts.h"

namespace {

const ui::ProgramInfo kProgram{
    "mathtest",
    "Использование: mathtest [ФАЙЛ | --help | --version | --check ФАЙЛ | --export-test ФАЙЛ]\n"
    "Тест по математике: ученик вводит фамилию, имя, класс и вариант, решает пять заданий и\n"
    "видит результат; запись дописывается в rezultat/rez.txt рядом с программой.\n"
    "  ФАЙЛ         провести свой тест из файла (формат GIFT или опубликованный .mtest); его\n"
    "               записи идут в rezultat/<имя файла>.txt. Без ФАЙЛА: один файл .gift или\n"
    "               .mtest рядом с программой проводится сам, из нескольких ученик выбирает\n"
    "               (из X.gift и X.mtest только X.mtest), без них идёт встроенный тест\n"
    "  -h, --help   эта справка\n"
    "  --version    версия программы\n"
    "  --check ФАЙЛ проверить файл своего теста (.gift или .mtest): каждая ошибка со строкой и\n"
    "               столбцом, затем итог; код 0 без ошибок, 1 с ошибками, 2 если файл не\n"
    "               прочитан; экран не нужен\n"
    "  --export-test ФАЙЛ\n"
    "               записать встроенный тест в ФАЙЛ в формате GIFT, образец своего теста;\n"
    "               код 0 записан, 2 нет (поверх другого файла не пишет); экран не нужен\n"
    "Программе нужен экран; без него: xvfb-run -a mathtest или QT_QPA_PLATFORM=offscreen.\n"};

}  // namespace

// The two file commands are handled first and return before any QApplication exists, which is why
// they need no screen. They are recognised only as the first argument.
int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "--check") == 0) {
    ui::UseStartingConsole();
    QCoreApplication app(argc, argv);  // no window system: only the arguments, in UTF-16
    const QStringList args = QCoreApplication::arguments();
    // The list includes the program's name, so 3 means name, option and one file; "--check" alone
    // gives 2 and is refused.
    if (args.size() != 3) {
      std::fputs("Использование: mathtest --check ФАЙЛ. Справка: mathtest --help\n", stderr);
      return 2;
    }
    // The check hands back its texts and its exit code, and the printing is done here, findings
    // and errors each to their own stream.
    const content::GiftCheck check =
        content::CheckGiftFile(QDir::toNativeSeparators(args[2]).toStdString());
    std::fputs(check.out.c_str(), stdout);
    std::fputs(check.err.c_str(), stderr);
    return check.code;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--export-test") == 0) {
    ui::UseStartingConsole();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
      std::fputs("Использование: mathtest --export-test ФАЙЛ. Справка: mathtest --help\n", stderr);
      return 2;
    }
    const content::BuiltinExport written =
        content::ExportBuiltinTest(QDir::toNativeSeparators(args[2]).toStdString());
    std::fputs(written.out.c_str(), stdout);
    std::fputs(written.err.c_str(), stderr);
    return written.code;
  }
  // The condition tests whether a code is present, not its value, so a returned 0 also ends the
  // program here.
  if (const std::optional<int> code = ui::PrepareStart(argc, argv, kProgram)) {
    return *code;
  }
  ui::UseEmbeddedFontsOnly();
  // Has to exist before the program's folder is asked for and before any window is made.
  QApplication app(argc, argv);
  ui::StartFinished();
  forms::SetUpApplication();

  // The folder of the program file itself (on Windows from its UTF-16 module path), written
  // with the system's own separator.
  const std::string programDir =
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
  QStringList args = QCoreApplication::arguments().mid(1);  // Qt's own options taken out
  // At most one file is accepted. A leading dash is taken for an unknown option, so a file named
  // "-a.gift" has to be given as "./-a.gift".
  if (args.size() > 1 || (!args.isEmpty() && args.front().startsWith(QLatin1Char('-')))) {
    std::fputs("Использование: mathtest [ФАЙЛ]. Справка: mathtest --help\n", stderr);
    return 2;
  }
  const forms::TestPick pick = forms::PickTest(args, programDir);
  if (!pick.run) {
    return pick.exitCode;
  }
  // Points into pick, which lives until main returns; null stands for the built-in test.
  const content::TestFile* test = pick.file ? &*pick.file : nullptr;
  // The core keeps only a reference to its plan, so this one is declared before the core and is
  // destroyed after it.
  const session::TestPlan plan =
      test ? content::PlanOf(test->read.test) : session::TestPlan::BuiltIn();
  forms::QtWindowHost host(programDir, {}, test);
  session::SessionCore core(host, session::Clock::System(), plan);
  // Host and core need each other: the core gets the host in its constructor, and the host gets
  // the core here, before Start, so that window events have somewhere to go.
  host.Attach(core);
  host.Start();
  // Blocks until the event loop ends, so the locals above stay alive for as long as windows can
  // use them.
  return QApplication::exec();
}
