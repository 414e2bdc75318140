// The teacher's journal: mathtest-journal [RESULTS_FILE], or with no window
// mathtest-journal --csv|--xlsx|--tasks|--pdf OUT RESULTS_FILE (the formats of Exports.h),
// --gather RESULTS_FILE, --publish OUT.mtest TEST.gift and --print-test OUT.pdf TEST.gift.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSettings>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

#include "ClassSheet.h"
#include "Exports.h"
#include "JournalWindow.h"
#include "PrintedTest.h"
#include "TestEditor.h"
#include "journal/Analysis.h"
#include "journal/Details.h"
#include "journal/Export.h"
#include "journal/Gather.h"
#include "journal/KnownTests.h"
#include "journal/Publish.h"
#include "journal/Rollover.h"
#include "journal/Sources.h"
#include "record/Folder.h"
#include "ui/ProgramStart.h"
#include "ui/WindowFonts.h"

namespace {

// The help: the window, then each export of the table, then gathering.
std::string Usage() {
  std::string usage =
      "Использование:\n"
      "  mathtest-journal [ФАЙЛ_ИЛИ_ПАПКА…]\n"
      "      журнал результатов в окне; без файла открывается rezultat/rez.txt рядом с\n"
      "      программой или последний открытый файл; несколько файлов или папка\n"
      "      открываются как один класс\n"
      "  mathtest-journal --edit [ФАЙЛ_ТЕСТА]\n"
      "      редактор теста: текст слева, задание под курсором справа, как его увидит\n"
      "      ученик; без файла — новый тест\n";
  for (const journalapp::ExportFormat& format : journalapp::ExportFormats()) {
    usage += std::string("  mathtest-journal ") + format.option + ' ' + format.output +
             " ФАЙЛ_РЕЗУЛЬТАТОВ\n      " + format.help + '\n';
  }
  usage +=
      "  Выгрузке можно дать несколько файлов результатов или папок (ВЫХОД ФАЙЛ_ИЛИ_ПАПКА…):\n"
      "      в папке ищутся все файлы результатов, и в папках внутри неё (флешка с папкой\n"
      "      на каждый компьютер); записи сводятся в один класс, каждая попытка один раз\n";
  return usage +
         "  mathtest-journal --print-test ВЫХОД.pdf ФАЙЛ_ТЕСТА.gift\n"
         "      свой тест (файл GIFT) для печати в PDF: каждый вариант с отдельной страницы,\n"
         "      в конце ключ для учителя; без окна. Файл с ошибками не печатается (код 1)\n"
         "  mathtest-journal --gather ФАЙЛ_РЕЗУЛЬТАТОВ\n"
         "      дописать в ФАЙЛ_РЕЗУЛЬТАТОВ (rez.txt или файл результатов своего теста)\n"
         "      результаты, сохранённые учениками отдельными файлами рядом с ним (папка,\n"
         "      куда ученики только добавляют файлы), без окна\n"
         "  mathtest-journal --new-year ФАЙЛ_РЕЗУЛЬТАТОВ\n"
         "      новый учебный год: переименовать rez.txt и rez.jsonl в rez-ГГГГ-ГГГГ.txt и\n"
         "      .jsonl (год по дате последней попытки), не теряя записей, без окна\n"
         "  mathtest-journal --publish ВЫХОД.mtest ФАЙЛ_ТЕСТА.gift\n"
         "      опубликовать свой тест для класса: тот же тест без отметок верных ответов,\n"
         "      его программа теста проводит как .gift; с ошибками в тесте не пишется\n"
         "      (код 1), экран не нужен\n"
         "  Выгрузка никогда не записывается поверх файла результатов или файла теста.\n"
         "  -h, --help   эта справка\n"
         "  --version    версия программы\n";
}

void Say(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
}

// The input of an export: a results file with at least one record; each line that is no
// record is told on standard error.
bool ReadInput(const QString& in, journal::ReadOutcome& read) {
  const std::string path = QDir::toNativeSeparators(in).toStdString();
  read = journal::ReadResultsFile(path);
  if (!read.ok) {
    Say(read.message);
    return false;
  }
  if (!read.warning.empty()) {
    Say(read.warning);
  }
  if (read.ownUnreadable > 0) {
    Say("Не удалось прочитать файлов результатов рядом с " + path + ": " +
        std::to_string(read.ownUnreadable) +
        " (этой учётной записи не разрешено читать файлы учеников в папке rezultat).");
  }
  if (read.ownInvalid > 0) {
    Say("Рядом с " + path + " есть файлы с именем результата, в которых нет результата теста: " +
        std::to_string(read.ownInvalid) + "; они пропущены.");
  }
  if (read.document.recordCount() == 0) {
    Say(journal::NoRecordsMessage(path) + " Выгрузка не создана.");
    return false;
  }
  const journal::Document& document = read.document;
  for (const journal::Entry& e : document.entries()) {
    if (!e.isRecord) {
      Say("Строка " + std::to_string(e.line) +
          " не является записью результата: " + document.Text(e.text));
    }
  }
  return true;
}

std::vector<std::size_t> AllRows(const journal::Document& document) {
  std::vector<std::size_t> rows(document.entries().size());
  std::iota(rows.begin(), rows.end(), std::size_t{0});
  return rows;
}

// The attempts file beside the results file `in`; none without it. Its lines that are not read
// are told on standard error.
std::vector<record::Details> AttemptsBeside(const QString& in) {
  const std::string path = QDir::toNativeSeparators(in).toStdString();
  std::vector<record::DetailsProblem> problems;
  std::uint64_t tooLarge = 0;
  std::vector<record::Details> attempts = journal::ReadDetailsBeside(path, &problems, &tooLarge);
  if (tooLarge > 0) {
    Say(journal::DescribeDetailsTooLarge(record::DetailsFilePath(path), tooLarge));
  }
  for (const std::string& told :
       journal::DescribeDetailsProblems(problems, record::DetailsFilePath(path))) {
    Say(told);
  }
  return attempts;
}

// Several inputs, files or folders, read as one class (journal::Merge); the files read go to
// `files`, each entry's file to `fileOf`. Each file's problems are told on standard error as
// one file's are.
bool ReadInputs(const QStringList& ins, journal::ReadOutcome& read,
                std::vector<record::Details>& attempts, std::vector<std::string>& files,
                std::vector<std::uint32_t>& fileOf) {
  std::vector<std::string> inputs;
  for (const QString& in : ins) {
    inputs.push_back(QDir::toNativeSeparators(in).toStdString());
  }
  const journal::FoundFiles found = journal::FindResultsFiles(inputs);
  if (!found.message.empty()) {
    Say(found.message);
  }
  if (found.cutShort) {
    Say("Папки просмотрены не до конца: слишком глубоко вложены или слишком много файлов.");
  }
  if (found.files.empty()) {
    Say("Не найдено ни одного файла результатов. Выгрузка не создана.");
    return false;
  }
  std::vector<journal::SourceFile> sources;
  for (journal::SourceFile& source : journal::ReadSources(found.files)) {
    if (!source.read.ok) {
      Say(source.read.message);
      continue;
    }
    if (!source.read.warning.empty()) {
      Say(source.read.warning);
    }
    sources.push_back(std::move(source));
  }
  if (sources.empty()) {
    return false;
  }
  journal::Merged merged = journal::Merge(sources);
  for (const journal::SourceFile& source : sources) {
    files.push_back(source.path);
  }
  if (merged.document.recordCount() == 0) {
    Say("В файлах нет ни одной записи результата. Выгрузка не создана.");
    return false;
  }
  const journal::Document& document = merged.document;
  for (std::size_t e = 0; e < document.entries().size(); ++e) {
    if (!document.entries()[e].isRecord) {
      Say("Строка " + std::to_string(merged.lineOf[e]) + " файла " + files[merged.fileOf[e]] +
          " не является записью результата: " + document.Text(document.entries()[e].text));
    }
  }
  attempts = std::move(merged.attempts);
  fileOf = std::move(merged.fileOf);
  read.ok = true;
  read.document = std::move(merged.document);
  return true;
}

// mathtest-journal --csv OUT IN…, or another format of the table: every record, written only
// where it can cost no result. One results file is read as it always was; several, or a
// folder, as one class.
int Export(const journalapp::ExportFormat& format, const QString& out, const QStringList& ins) {
  const QString in = ins.front();
  const bool one = ins.size() == 1 && !QFileInfo(in).isDir();
  journal::ReadOutcome read;
  std::vector<record::Details> attempts;
  std::vector<std::string> files;
  std::vector<std::uint32_t> fileOf;
  if (one ? !ReadInput(in, read) : !ReadInputs(ins, read, attempts, files, fileOf)) {
    return 1;
  }
  journalapp::SheetContent content;
  content.document = &read.document;
  content.rows = AllRows(read.document);
  content.fileName = QFileInfo(one ? in : QString::fromStdString(files.front())).fileName();
  content.files = one ? 1 : files.size();
  if (one) {
    attempts = AttemptsBeside(in);
  }
  const QString first = one ? in : QString::fromStdString(files.front());
  std::vector<std::size_t> all(attempts.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  // The test of the attempts, found beside the results, above them or beside the journal.
  journal::TestFinder finder(journal::TestFolders(
      QDir::toNativeSeparators(first).toStdString(),
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
  const journal::TestsOfAttempts tests = journal::IdentifyTests(attempts, finder);
  for (const std::string& told : tests.Notices()) {
    Say(told);
  }
  content.tasks = journal::AnalyseTasks(attempts, all, tests.ForAnalysis());
  if (const journal::TestVersion* analysed = tests.Analysed()) {
    content.test = analysed->test.get();
  }
  content.testTitle = QString::fromStdString(tests.Title());
  // Which attempt each record is and when it was taken, for the sheet and the spreadsheets.
  content.shown = journal::ShownOf(read.document, &attempts);
  if (files.size() > 1) {
    // Each row's file, named as the window's "Файл" column names it.
    content.shown.files = journal::FileNames(files);
    content.shown.fileOf = std::move(fileOf);
  }
  if (format.fromAttempts && content.tasks.empty()) {
    const std::string path = QDir::toNativeSeparators(first).toStdString();
    Say("Рядом с файлом " + path + " нет подробностей попыток (" + record::DetailsFilePath(path) +
        "): их пишет программа теста начиная с этой версии. Выгрузка не создана.");
    return 1;
  }
  const journalapp::ExportBytes made = format.build(content);
  if (made.bytes.empty()) {
    Say(made.error);
    return 1;
  }
  // Never over any of the files read: each is guarded as the one results file is.
  for (const std::string& file : files) {
    if (QFileInfo(QString::fromStdString(file)).canonicalFilePath() ==
            QFileInfo(out).canonicalFilePath() &&
        QFileInfo::exists(out)) {
      Say("Выгрузка не записана поверх файла результатов " + file + ".");
      return 1;
    }
  }
  const journal::ExportOutcome written =
      journal::WriteExport(QDir::toNativeSeparators(out).toStdString(), made.bytes,
                           QDir::toNativeSeparators(first).toStdString());
  if (!written.ok) {
    Say(written.message);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  ui::KeepHeapTidy();
  const std::string usage = Usage();
  const ui::ProgramInfo program{"mathtest-journal", usage.c_str()};
  // A long option the journal does not know is a mistake, never a file name; said before any
  // window system is asked for.
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) == 0 && journalapp::FindExport(argv[i]) == nullptr &&
        std::strcmp(argv[i], "--gather") != 0 && std::strcmp(argv[i], "--new-year") != 0 &&
        std::strcmp(argv[i], "--edit") != 0 && std::strcmp(argv[i], "--publish") != 0 &&
        std::strcmp(argv[i], "--print-test") != 0 && std::strcmp(argv[i], "--help") != 0 &&
        std::strcmp(argv[i], "--version") != 0) {
      ui::UseStartingConsole();
      Say(std::string("Непонятный параметр: ") + argv[i] + ". Справка: mathtest-journal --help");
      return 2;
    }
  }
  const bool gather = argc >= 2 && std::strcmp(argv[1], "--gather") == 0;
  if (gather || (argc >= 2 && std::strcmp(argv[1], "--new-year") == 0)) {
    ui::UseStartingConsole();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
      Say("Использование: mathtest-journal " + args[1].toStdString() +
          " ФАЙЛ_РЕЗУЛЬТАТОВ. Справка: mathtest-journal --help");
      return 2;
    }
    const std::string path = QDir::toNativeSeparators(args[2]).toStdString();
    if (gather) {
      const journal::GatherOutcome outcome = journal::GatherOwnFiles(path);
      Say(outcome.DescribeInRussian());
      return outcome.All() ? 0 : 1;
    }
    const journal::RolloverOutcome outcome = journal::Rollover(path);
    Say(outcome.DescribeInRussian());
    return outcome.Done() ? 0 : 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--publish") == 0) {
    ui::UseStartingConsole();
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
      Say("Использование: mathtest-journal --publish ВЫХОД.mtest ФАЙЛ_ТЕСТА.gift. Справка: "
          "mathtest-journal --help");
      return 2;
    }
    const journal::PublishOutcome outcome =
        journal::PublishTest(QDir::toNativeSeparators(args[2]).toStdString(),
                             QDir::toNativeSeparators(args[3]).toStdString());
    if (outcome.ok) {
      std::printf("%s\n", outcome.message.c_str());
      return 0;
    }
    Say(outcome.message);
    return 1;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--print-test") == 0) {
    ui::UseStartingConsole();
    ui::UseWindowlessPlatform();  // the pages are laid out with the embedded fonts, unshown
    if (const std::optional<int> code = ui::PrepareStart(argc, argv, program)) {
      return *code;
    }
    ui::UseEmbeddedFontsOnly();
    QGuiApplication app(argc, argv);
    ui::StartFinished();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4) {
      Say("Использование: mathtest-journal --print-test ВЫХОД.pdf ФАЙЛ_ТЕСТА.gift. Справка: "
          "mathtest-journal --help");
      return 2;
    }
    const journalapp::TestPrintOutcome printed =
        journalapp::PrintTestFileToPdf(QDir::toNativeSeparators(args[3]).toStdString(),
                                       QDir::toNativeSeparators(args[2]).toStdString());
    if (printed.code == 1) {
      std::fputs(printed.errors.c_str(), stderr);
      Say("Тест не напечатан: исправьте ошибки в файле.");
    } else if (printed.code != 0) {
      Say(printed.message);
    } else {
      // As --publish does, on standard output: a teacher in cmd sees where the pages went.
      std::printf("Тест напечатан в %s.\n",
                  QDir::toNativeSeparators(args[2]).toStdString().c_str());
    }
    return printed.code;
  }
  if (const journalapp::ExportFormat* format =
          argc >= 2 ? journalapp::FindExport(argv[1]) : nullptr) {
    ui::UseStartingConsole();
    ui::UseWindowlessPlatform();  // the sheet is laid out with the embedded fonts, unshown
    if (const std::optional<int> code = ui::PrepareStart(argc, argv, program)) {
      return *code;
    }
    ui::UseEmbeddedFontsOnly();
    QGuiApplication app(argc, argv);
    ui::StartFinished();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
      Say("Использование: mathtest-journal " + args[1].toStdString() +
          " ВЫХОД ФАЙЛ_РЕЗУЛЬТАТОВ… Справка: mathtest-journal --help");
      return 2;
    }
    return Export(*format, args[2], args.mid(3));
  }
  if (const std::optional<int> code = ui::PrepareStart(argc, argv, program)) {
    return *code;
  }
  ui::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  ui::StartFinished();
  QApplication::setOrganizationName(QStringLiteral("mathtest"));
  QApplication::setApplicationName(QStringLiteral("Журнал результатов"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));

  const QStringList args = QCoreApplication::arguments();
  if (args.size() >= 2 && args[1] == QLatin1String("--edit")) {
    if (args.size() > 3) {
      ui::UseStartingConsole();
      Say("Использование: mathtest-journal --edit [ФАЙЛ_ТЕСТА]. Справка: mathtest-journal --help");
      return 2;
    }
    auto* editor = new journalapp::TestEditor;  // deleted when closed
    if (args.size() < 3 || !QFileInfo::exists(args[2])) {
      editor->NewTest(journal::EmptyTestTemplate(), args.value(2));  // saved where it is named
    } else if (!editor->OpenFile(args[2])) {
      editor->NewTest(journal::EmptyTestTemplate());
    }
    editor->show();
    return QApplication::exec();
  }

  // The files or folders named on the command line (several, or a folder, as one class), else
  // the last file opened, else the results file beside the program, where the test program
  // writes it.
  QString path;
  const QStringList named = args.mid(1);
  if (std::any_of(named.begin(), named.end(),
                  [](const QString& arg) { return arg.startsWith(QLatin1Char('-')); })) {
    ui::UseStartingConsole();
    Say("Непонятные параметры: " + args.mid(1).join(QLatin1Char(' ')).toStdString() +
        ". Справка: mathtest-journal --help");
    return 2;
  }
  if (named.size() > 1 || (named.size() == 1 && QFileInfo(named.front()).isDir())) {
    journalapp::JournalWindow window;
    window.OpenFiles(named);
    window.show();
    return QApplication::exec();
  }
  if (!named.isEmpty()) {
    path = named.front();
  } else {
    // The results file beside the program, where the class's computers write it, when there is
    // one; else the last file opened (the others are under "Недавние").
    const QString beside = QString::fromStdString(journal::DefaultResultsPath(
        QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString()));
    const QStringList recent = journalapp::JournalWindow::RecentFiles();
    // A drop box before its first gathering holds its tests in files of their own alone.
    const bool results =
        QFileInfo::exists(beside) ||
        !journal::OwnTestsSignature(QDir::toNativeSeparators(beside).toStdString()).empty();
    path = results || recent.isEmpty() ? beside : recent.front();
  }
  journalapp::JournalWindow window;
  window.OpenFile(path);
  window.show();
  return QApplication::exec();
}
