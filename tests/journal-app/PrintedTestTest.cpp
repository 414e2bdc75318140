#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <map>
#include <string>
#include <vector>

#include "../support/TestSupport.h"
#include "JournalWindow.h"
#include "PrintedTest.h"
#include "content/GiftTest.h"
#include "journal/Publish.h"
#include "record/Record.h"
#include "ui/WindowFonts.h"

using journalapp::PaginateTasks;
using journalapp::PlacedBlock;
using journalapp::TestPage;

namespace {

// Two variants of three tasks: a prompt long enough to wrap, a standing fraction, options of
// text and of formulas, four options in one task and three in the others.
const char* const kSmallTest =
    "// Название: Дроби и текстовые задачи\n"
    "$CATEGORY: Вариант 1\n"
    "::Путь:: Туристы прошли в первый день треть всего пути, во второй день половину "
    "оставшегося пути, а в третий день последние \\( 12 \\) километров; найдите длину всего "
    "пути в километрах и выберите верный ответ из предложенных ниже {\n"
    "~\\( 24 \\)\n=\\( 36 \\)\n~\\( 48 \\)\n~семьдесят два\n}\n\n"
    "::Дробь:: Вычислите $$ \\frac{3}{4} + \\frac{5}{6} $$ {~\\( \\frac{8}{10} \\) "
    "~\\( 1\\frac{1}{2} \\) =\\( 1\\frac{7}{12} \\)}\n\n"
    "::Корень:: Какое из чисел \\( \\sqrt{2} \\) и \\( 1{,}5 \\) больше? {~первое =второе "
    "~равны}\n\n"
    "$CATEGORY: Вариант 2\n"
    "::Путь:: Туристы прошли в первый день четверть всего пути, во второй день треть "
    "оставшегося пути, а в третий день последние \\( 18 \\) километров; найдите длину всего "
    "пути в километрах и выберите верный ответ из предложенных ниже {\n"
    "~\\( 24 \\)\n~\\( 30 \\)\n~\\( 48 \\)\n=тридцать шесть\n}\n\n"
    "::Дробь:: Вычислите $$ \\frac{2}{3} + \\frac{1}{6} $$ {=\\( \\frac{5}{6} \\) "
    "~\\( \\frac{3}{9} \\) ~\\( 1\\frac{1}{6} \\)}\n\n"
    "::Корень:: Какое из чисел \\( \\sqrt{3} \\) и \\( 1{,}8 \\) больше? {~первое =второе "
    "~равны}\n";

// One variant of 30 tasks of different lengths, some with a standing formula; each task's words
// are marked with its number.
std::string LongTest() {
  std::string out = "// Название: Длинный тест\n";
  for (int t = 1; t <= 30; ++t) {
    const std::string n = std::to_string(t);
    out += "::З" + n + ":: задача" + n + " Найдите значение выражения";
    for (int more = 0; more < t % 4; ++more) {
      out += ", записав каждый шаг решения в тетради и проверив ответ подстановкой";
    }
    if (t % 3 == 0) {
      out += " $$ \\frac{" + n + "}{" + std::to_string(t + 1) + "} \\cdot \\sqrt{" + n + "} $$";
    }
    // Every fifth task's options go two to a row, every seventh's one under another.
    const std::string tail = t % 5 == 0 ? " при икс, равном двум"
                             : t % 7 == 0
                                 ? " с подробным пояснением, почему именно это значение верно"
                                 : "";
    out += " {=ответ" + n + "а" + tail + " ~ответ" + n + "б" + tail + " ~ответ" + n + "в" + tail +
           " ~ответ" + n + "г" + tail + "}\n\n";
  }
  return out;
}

bool HavePoppler() {
  for (const char* tool : {"pdfinfo", "pdftotext", "pdfimages", "pdftoppm"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) {
      return false;
    }
  }
  return true;
}

QString Run(const QString& program, const QStringList& arguments) {
  QProcess run;
  run.start(program, arguments);
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput());
}

struct Journal {
  int code = -1;
  QString out;
  QString err;
};

Journal RunJournal(const QStringList& arguments) {
  QProcess run;
  run.start(JOURNAL_EXE, arguments);
  Journal ran;
  if (run.waitForFinished(60000)) {
    ran.code = run.exitCode();
  }
  ran.out = QString::fromUtf8(run.readAllStandardOutput()).replace("\r\n", "\n");
  ran.err = QString::fromUtf8(run.readAllStandardError()).replace("\r\n", "\n");
  return ran;
}

// A word pdftotext -bbox found: its page (from 0) and box in points.
struct Word {
  int page = 0;
  QRectF box;
  QString text;
};

std::vector<Word> Words(const QString& pdf) {
  const QString xhtml = Run("pdftotext", {"-bbox", pdf, "-"});
  static const QRegularExpression tag(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
      "yMax=\"([0-9.]+)\">([^<]*)</word>");
  std::vector<Word> words;
  int pages = 0;
  for (auto m = tag.globalMatch(xhtml); m.hasNext();) {
    const QRegularExpressionMatch found = m.next();
    if (found.captured(0).startsWith("<page")) {
      ++pages;
      continue;
    }
    words.push_back({pages - 1,
                     QRectF(QPointF(found.captured(1).toDouble(), found.captured(2).toDouble()),
                            QPointF(found.captured(3).toDouble(), found.captured(4).toDouble())),
                     found.captured(5)});
  }
  return words;
}

int Pages(const QString& pdf) {
  const QRegularExpressionMatch pages =
      QRegularExpression("Pages:\\s+(\\d+)").match(Run("pdfinfo", {pdf}));
  return pages.hasMatch() ? pages.captured(1).toInt() : -1;
}

// The words of one page, in the order pdftotext reads them.
QStringList WordsOn(const std::vector<Word>& words, int page) {
  QStringList texts;
  for (const Word& word : words) {
    if (word.page == page) {
      texts << word.text;
    }
  }
  return texts;
}

const Word* Find(const std::vector<Word>& words, const QString& text, int page = -1) {
  for (const Word& word : words) {
    if (word.text == text && (page < 0 || word.page == page)) {
      return &word;
    }
  }
  return nullptr;
}

}  // namespace

class PrintedTestTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

  QString Write(const QString& name, const std::string& bytes) const {
    const QString path = dir_.filePath(name);
    support::WriteFile(std::filesystem::path(path.toStdU16String()), bytes);
    return path;
  }
  std::string Bytes(const QString& path) const {
    return support::ReadFile(std::filesystem::path(path.toStdU16String()));
  }

 private slots:
  // Tasks fill a page under the heading and move whole to the next; one taller than a page is
  // drawn smaller on a page of its own, never cut.
  void tasksMoveWholeToTheNextPage_data() {
    QTest::addColumn<double>("heading");
    QTest::addColumn<std::vector<double>>("tasks");
    QTest::addColumn<std::vector<TestPage>>("pages");
    // A page of 100, a gap of 5 between tasks.
    QTest::newRow("all on the first page")
        << 20.0 << std::vector<double>{30, 40} << std::vector<TestPage>{{{0, 20, 1}, {1, 55, 1}}};
    QTest::newRow("exactly full") << 20.0 << std::vector<double>{30, 45}
                                  << std::vector<TestPage>{{{0, 20, 1}, {1, 55, 1}}};
    QTest::newRow("one unit over: the task moves")
        << 20.0 << std::vector<double>{30, 46} << std::vector<TestPage>{{{0, 20, 1}}, {{1, 0, 1}}};
    QTest::newRow("later pages start at the top")
        << 20.0 << std::vector<double>{70, 60, 35, 10}
        << std::vector<TestPage>{{{0, 20, 1}}, {{1, 0, 1}, {2, 65, 1}}, {{3, 0, 1}}};
    QTest::newRow("taller than a page: smaller, on its own")
        << 20.0 << std::vector<double>{10, 200, 10}
        << std::vector<TestPage>{{{0, 20, 1}}, {{1, 0, 0.5}}, {{2, 0, 1}}};
    QTest::newRow("the first task too tall for under the heading: smaller there")
        << 20.0 << std::vector<double>{160} << std::vector<TestPage>{{{0, 20, 0.5}}};
  }
  void tasksMoveWholeToTheNextPage() {
    QFETCH(double, heading);
    QFETCH(std::vector<double>, tasks);
    QFETCH(std::vector<TestPage>, pages);
    const std::vector<TestPage> laid = PaginateTasks(100, heading, tasks, 5);
    QCOMPARE(laid, pages);
  }

  // The small test printed from the command line: a page a variant with its heading, the name
  // lines, every task's number and every option's letter; the long prompt wrapped within the
  // page; the standing fraction drawn under its prompt as outlines (no picture in the file);
  // then the key with each variant's right letters as the file has them.
  void printsEveryVariantAndTheKey() {
    if (!HavePoppler()) {
      QSKIP("poppler-utils are not installed");
    }
    const QString test = Write("дроби.gift", kSmallTest);
    const QString pdf = dir_.filePath("дроби для печати.pdf");
    const Journal ran = RunJournal({"--print-test", pdf, test});
    QVERIFY2(ran.code == 0, qPrintable(ran.err));
    QVERIFY2(ran.out.contains("Тест напечатан в " + QDir::toNativeSeparators(pdf)),
             qPrintable(ran.out));
    QCOMPARE(Pages(pdf), 3);
    const QString info = Run("pdfinfo", {pdf});
    QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595 x 842 pts \\(A4\\)")),
             qPrintable(info));
    const std::vector<Word> words = Words(pdf);
    const content::GiftRead read = content::ReadGiftTest(kSmallTest);
    QVERIFY(read.ok());
    for (int v = 0; v < 2; ++v) {
      const QString page = WordsOn(words, v).join(' ');
      QVERIFY2(page.startsWith("Дроби и текстовые задачи Вариант " + QString::number(v + 1) +
                               " Фамилия, имя Класс Дата"),
               qPrintable(page));
      for (const char* number : {"1.", "2.", "3."}) {
        QVERIFY2(WordsOn(words, v).count(number) == 1, qPrintable(page));
      }
      // Four options in the first task, three in the others.
      const std::map<QString, int> letters{{"а)", 3}, {"б)", 3}, {"в)", 3}, {"г)", 1}};
      for (const auto& [letter, count] : letters) {
        QVERIFY2(WordsOn(words, v).count(letter) == count, qPrintable(letter + ": " + page));
      }
      QVERIFY(page.contains(v == 0 ? "семьдесят два" : "тридцать шесть"));
      QVERIFY(page.contains("первое") && page.contains("второе") && page.contains("равны"));
      // The long prompt wraps: its first and last words on different lines, all within the
      // page and its margins.
      const Word* first = Find(words, "Туристы", v);
      const Word* last = Find(words, "ниже", v);
      QVERIFY(first != nullptr && last != nullptr);
      QVERIFY2(last->box.top() > first->box.bottom(), qPrintable(page));
      for (const Word& word : words) {
        QVERIFY2(word.box.left() >= 40 && word.box.right() <= 595 - 40, qPrintable(word.text));
      }
    }
    // The standing fraction: ink between "Вычислите" and the options under it, centred on the
    // page, and none of it text.
    const QString png = dir_.filePath("page1");
    Run("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, png});
    const QImage page(png + ".png");
    QVERIFY(!page.isNull());
    const Word* prompt = Find(words, "Вычислите", 0);
    QVERIFY(prompt != nullptr);
    const Word* option = nullptr;
    for (const Word& word : words) {
      if (word.page == 0 && word.text == "а)" && word.box.top() > prompt->box.bottom()) {
        option = &word;
        break;
      }
    }
    QVERIFY(option != nullptr);
    int ink = 0;
    for (int y = static_cast<int>(prompt->box.bottom()) + 2;
         y < static_cast<int>(option->box.top()) - 1; ++y) {
      for (int x = 240; x < 400; ++x) {
        ink += qGray(page.pixel(x, y)) < 128;
      }
    }
    QVERIFY2(ink > 40, qPrintable(QString::number(ink)));
    QVERIFY(!WordsOn(words, 0).join(' ').contains("Вычислите 3"));
    const QStringList images = Run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(images.size(), 2);  // the header and its rule: no picture

    // The key: its heading, whom it is for, and a row a task with each variant's letter.
    const QStringList key = Run("pdftotext", {"-layout", "-f", "3", "-l", "3", pdf, "-"})
                                .split('\n', Qt::SkipEmptyParts);
    QVERIFY2(key.join('\n').contains("Ключ к тесту «Дроби и текстовые задачи»"),
             qPrintable(key.join('\n')));
    QVERIFY(key.join('\n').contains("Для учителя"));
    static const QRegularExpression row("^\\s*(\\d+)\\s+([абвг])\\s+([абвг])\\s*$");
    std::map<int, QString> rows;
    for (const QString& line : key) {
      if (const QRegularExpressionMatch m = row.match(line); m.hasMatch()) {
        rows[m.captured(1).toInt()] = m.captured(2) + m.captured(3);
      }
    }
    std::map<int, QString> expected;
    for (int t = 0; t < 3; ++t) {
      for (const content::GiftVariant& variant : read.test.variants) {
        expected[t + 1] += journalapp::OptionLetter(variant.tasks[t].RightOption());
      }
    }
    QCOMPARE(rows, expected);
    QCOMPARE(expected[1], QString("бг"));
  }

  // A test of 30 tasks over several pages: each task's number, words and options on one page,
  // above the page's foot, and the tasks in order; the options in one row, two to a row or one
  // under another, as they fit.
  void aTaskIsNeverSplit() {
    if (!HavePoppler()) {
      QSKIP("poppler-utils are not installed");
    }
    const content::GiftRead read = content::ReadGiftTest(LongTest());
    QVERIFY2(read.ok(), read.errors.empty() ? "" : read.errors[0].reason.c_str());
    const QString pdf =
        Write("long.pdf", journalapp::TestPdf(read.test, "Длинный тест").toStdString());
    const int pages = Pages(pdf);
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));  // the key's page besides
    const std::vector<Word> words = Words(pdf);
    int previous = 0;
    for (int t = 1; t <= 30; ++t) {
      const QString n = QString::number(t);
      const Word* marker = Find(words, "задача" + n);
      QVERIFY2(marker != nullptr, qPrintable(n));
      QVERIFY2(marker->page >= previous, qPrintable(n));
      previous = marker->page;
      const Word* number = Find(words, n + ".", marker->page);
      QVERIFY2(number != nullptr && number->box.top() <= marker->box.top() + 1, qPrintable(n));
      for (const char* letter : {"а", "б", "в", "г"}) {
        const Word* option = Find(words, "ответ" + n + letter);
        QVERIFY2(option != nullptr && option->page == marker->page, qPrintable(n + letter));
      }
      QRectF at[4];
      for (int o = 0; o < 4; ++o) {
        at[o] = Find(words, "ответ" + n + QString("абвг")[o])->box;
      }
      const auto row = [&](int a, int b) { return std::abs(at[a].top() - at[b].top()) < 1; };
      const auto under = [&](int a, int b) { return at[b].top() > at[a].bottom(); };
      if (t % 5 == 0) {
        QVERIFY2(row(0, 1) && row(2, 3) && under(0, 2) && std::abs(at[0].left() - at[2].left()) < 1,
                 qPrintable(n));
      } else if (t % 7 == 0) {
        QVERIFY2(under(0, 1) && under(1, 2) && under(2, 3), qPrintable(n));
      } else {
        QVERIFY2(row(0, 1) && row(1, 2) && row(2, 3), qPrintable(n));
      }
      // Every word of the task above the foot, whose line is the page's last.
      for (const Word& word : words) {
        if (word.page == marker->page && word.text == "стр.") {
          for (const char* letter : {"а", "б", "в", "г"}) {
            QVERIFY(Find(words, "ответ" + n + letter)->box.bottom() < word.box.top());
          }
        }
      }
    }
    QVERIFY2(previous >= 2, "30 tasks fit on fewer pages than they should");
  }

  // The command line refuses what it cannot print and never writes over the test or a results
  // file: a test with errors is told as the check tells it, with code 1; a file that cannot be
  // read, a refused or failed PDF, with code 2.
  void commandLineRefuses_data() {
    QTest::addColumn<QString>("test");  // the test file's bytes, or none for no file
    // "TEST" the test file itself, "RESULTS" a results file, "OTHER" and "PUBLISHED" another test
    QTest::addColumn<QString>("out");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("said");
    QTest::newRow("errors in the test")
        << QString("::Т:: Сколько? {=\\( 1 \\) ~\\( \\fracc{1}{2} \\)}\n\n::У:: Два {=да}\n")
        << QString("out.pdf") << 1 << QString("ошибки.gift:1:");
    QTest::newRow("no test file") << QString() << QString("out.pdf") << 2
                                  << QString("файл не найден");
    QTest::newRow("over the test file itself")
        << QString(kSmallTest) << QString("TEST") << 2 << QString("в сам файл теста");
    QTest::newRow("over a results file")
        << QString(kSmallTest) << QString("RESULTS") << 2 << QString("записаны результаты тестов");
    QTest::newRow("over another test")
        << QString(kSmallTest) << QString("OTHER") << 2 << QString("записан тест");
    QTest::newRow("over a published test")
        << QString(kSmallTest) << QString("PUBLISHED") << 2 << QString("записан тест");
  }
  void commandLineRefuses() {
    QFETCH(QString, test);
    QFETCH(QString, out);
    QFETCH(int, code);
    QFETCH(QString, said);
    const QString testPath = dir_.filePath("ошибки.gift");
    QFile::remove(testPath);
    if (!test.isEmpty()) {
      Write("ошибки.gift", test.toStdString());
    }
    const QString results =
        Write("rez.txt", record::BuildRecord(support::Figures("Белова", "Анна", "7б", 1, 5)));
    const QString other = Write("другой.gift", kSmallTest);
    const QString published = dir_.filePath("другой.mtest");
    QVERIFY(journal::PublishTest(QDir::toNativeSeparators(published).toStdString(),
                                 QDir::toNativeSeparators(other).toStdString())
                .ok);
    const QString outPath = out == "TEST"        ? testPath
                            : out == "RESULTS"   ? results
                            : out == "OTHER"     ? other
                            : out == "PUBLISHED" ? published
                                                 : dir_.filePath(out);
    QFile::remove(dir_.filePath("out.pdf"));
    const std::string before = test.isEmpty() ? std::string() : Bytes(outPath);
    const Journal ran = RunJournal({"--print-test", outPath, testPath});
    QCOMPARE(ran.code, code);
    QVERIFY2(ran.err.contains(said), qPrintable(ran.err));
    if (code == 1) {
      // As the check prints them: each error at its line and column, then the summary.
      QVERIFY2(ran.err.contains(QRegularExpression(":1:\\d+: .*fracc")), qPrintable(ran.err));
      QVERIFY2(ran.err.contains(QRegularExpression("ошибк[иа]\\n")), qPrintable(ran.err));
    }
    QVERIFY(!QFile::exists(dir_.filePath("out.pdf")));
    if (!test.isEmpty()) {
      QCOMPARE(Bytes(outPath), before);
    }
  }

  // The help names the option; a call without the files is told how to call it.
  void helpNamesTheOption() {
    const Journal help = RunJournal({"--help"});
    QCOMPARE(help.code, 0);
    QVERIFY2(help.out.contains("  mathtest-journal --print-test ВЫХОД.pdf ФАЙЛ_ТЕСТА.gift\n"),
             qPrintable(help.out));
    const Journal bare = RunJournal({"--print-test", dir_.filePath("out.pdf")});
    QCOMPARE(bare.code, 2);
    QVERIFY2(bare.err.contains("Использование: mathtest-journal --print-test"),
             qPrintable(bare.err));
  }

  // "Печать теста…" is in the Файл menu, not on the toolbar; the window saves the test as PDF,
  // and a test with errors is told over it by line and column, nothing written.
  void windowPrintsTheTest() {
    journalapp::JournalWindow w;
    w.OpenFile(
        Write("rez.txt", record::BuildRecord(support::Figures("Белова", "Анна", "7б", 1, 5))));
    QStringList menu;
    for (QAction* top : w.menuBar()->actions()) {
      for (QAction* action : top->menu()->actions()) {
        menu << action->text();
      }
    }
    QVERIFY2(menu.contains("Печать теста…"), qPrintable(menu.join(" | ")));
    for (QAction* action : w.findChild<QToolBar*>()->actions()) {
      QVERIFY(action->text() != "Печать теста…");
    }
    const QString bad = Write("с ошибкой.gift", "::Т:: Сколько? {=один ~два =три}\n");
    const QString pdf = dir_.filePath("окно.pdf");
    QFile::remove(pdf);
    QVERIFY(!w.SaveTestPdf(bad, pdf));
    QVERIFY(w.exportError() != nullptr && w.exportError()->isVisible());
    QVERIFY2(w.exportError()->text().contains("есть ошибки, тест не напечатан") &&
                 w.exportError()->text().contains("строка 1, столбец"),
             qPrintable(w.exportError()->text()));
    QVERIFY(!QFile::exists(pdf));
    w.exportError()->close();
    QVERIFY(w.SaveTestPdf(Write("хороший.gift", kSmallTest), pdf));
    QVERIFY(Bytes(pdf).starts_with("%PDF"));
    QVERIFY(w.savedNote()->isVisibleTo(&w));
  }
};

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("mathtest-tests"));  // settings of its own
  QApplication::setApplicationName(QStringLiteral("printed_test_tests"));
  PrintedTestTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "PrintedTestTest.moc"
