// The teacher's journal: mathtest-journal [RESULTS_FILE], or with no window
// mathtest-journal --csv OUT.csv RESULTS_FILE.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStyleFactory>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "JournalWindow.h"
#include "forms/FormulaFonts.h"
#include "forms/ProgramStart.h"
#include "forms/WindowStyle.h"
#include "journal/View.h"

namespace {

const forms::ProgramInfo kProgram{
    "mathtest-journal",
    "Использование:\n"
    "  mathtest-journal [ФАЙЛ_РЕЗУЛЬТАТОВ]\n"
    "      журнал результатов в окне; без файла открывается rezultat/rez.txt рядом с\n"
    "      программой или последний открытый файл\n"
    "  mathtest-journal --csv ВЫХОД.csv ФАЙЛ_РЕЗУЛЬТАТОВ\n"
    "      все записи файла в CSV, без окна\n"
    "  -h, --help   эта справка\n"
    "  --version    версия программы\n"};

void Say(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

// Every record of the file as CSV; each line that is no record is told on standard error.
int ExportCsv(const QString& out, const QString& in) {
  const journal::ReadOutcome read =
      journal::ReadResultsFile(QDir::toNativeSeparators(in).toStdString());
  if (!read.ok) {
    Say(read.message);
    return 1;
  }
  const journal::Document& document = read.document;
  for (const journal::Entry& e : document.entries()) {
    if (!e.isRecord) {
      Say("Строка " + std::to_string(e.line) +
          " не является записью результата: " + document.Text(e.text));
    }
  }
  std::vector<std::size_t> rows(document.entries().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i] = i;
  }
  std::ofstream file(std::filesystem::path(out.toStdU16String()), std::ios::binary);
  file << journal::ToCsv(document, rows);
  file.close();
  if (!file) {
    Say("Не удалось записать файл " + QDir::toNativeSeparators(out).toStdString() + ".");
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "--csv") {
    forms::UseStartingConsole();
    QCoreApplication app(argc, argv);  // for the arguments as the system gives them
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
      Say("Использование: mathtest-journal --csv ВЫХОД.csv ФАЙЛ_РЕЗУЛЬТАТОВ");
      return 2;
    }
    return ExportCsv(args[2], args[3]);
  }
  if (const std::optional<int> code = forms::PrepareStart(argc, argv, kProgram)) {
    return *code;
  }
  forms::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  forms::StartFinished();
  QApplication::setOrganizationName(QStringLiteral("mathtest"));
  QApplication::setApplicationName(QStringLiteral("Журнал результатов"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(forms::WindowFont(9.75));

  // The file named on the command line, else the last one opened, else the results file
  // beside the program, where the test program writes it.
  QString path;
  const QStringList args = QCoreApplication::arguments();
  if (args.size() > 2 || (args.size() == 2 && args[1].startsWith(QLatin1Char('-')))) {
    forms::UseStartingConsole();
    Say("Непонятные параметры: " + args.mid(1).join(QLatin1Char(' ')).toStdString() +
        ". Справка: mathtest-journal --help");
    return 2;
  }
  if (args.size() > 1) {
    path = args[1];
  } else {
    const QString last = QSettings().value(QStringLiteral("lastFile")).toString();
    path =
        !last.isEmpty() && QFileInfo::exists(last)
            ? last
            : QString::fromStdString(journal::DefaultResultsPath(
                  QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
  }
  journalapp::JournalWindow window;
  window.OpenFile(path);
  window.show();
  return QApplication::exec();
}
