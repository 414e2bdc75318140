#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "../support/TakenFixture.h"
#include "../support/TestSupport.h"
#include "ClassSheet.h"
#include "SheetPages.h"
#include "journal/Journal.h"
#include "journal/Lessons.h"
#include "record/Record.h"
#include "ui/WindowFonts.h"

using journalapp::PaginateSheet;
using journalapp::PlacedPart;
using journalapp::SheetHeights;
using journalapp::SheetPage;
using journalapp::SheetPart;

namespace {

// Round figures: a page of 100 holds the heading (20), the header (10) and 7 rows of 10, later
// pages the header and 9 rows; the summary takes 5 + 10 a line, the signature 15; the analysis
// 5 + 15, its header 10 and 10 a task.
SheetHeights Heights(std::size_t rows, std::size_t sumsLines, std::size_t tasks) {
  SheetHeights h;
  h.page = 100;
  h.heading = 20;
  h.header = 10;
  h.row = 10;
  h.rows = rows;
  h.sumsGap = 5;
  h.sumsLine = 10;
  h.sumsLines = sumsLines;
  h.signature = 15;
  h.analysisGap = 5;
  h.analysisHeading = 15;
  h.taskHeader = 10;
  h.taskRow = 10;
  h.tasks = tasks;
  return h;
}

double Height(const SheetHeights& h, const PlacedPart& p) {
  const auto n = static_cast<double>(p.end - p.first);
  switch (p.part) {
    case SheetPart::Heading:
      return h.heading;
    case SheetPart::Header:
      return h.header;
    case SheetPart::Rows:
      return h.row * n;
    case SheetPart::Sums:
      return h.sumsLine * n;
    case SheetPart::Signature:
      return h.signature;
    case SheetPart::AnalysisHeading:
      return h.analysisHeading;
    case SheetPart::TaskHeader:
      return h.taskHeader;
    case SheetPart::TaskRows:
      return h.taskRow * n;
  }
  return 0;
}

// The page a part is on; -1 when on none.
int PageOf(const std::vector<SheetPage>& pages, SheetPart part) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    for (const PlacedPart& placed : pages[p]) {
      if (placed.part == part) {
        return static_cast<int>(p);
      }
    }
  }
  return -1;
}

// The rows of one kind in the order placed: each once, 0..count-1, every run under its header
// on the same page.
void CheckTable(const std::vector<SheetPage>& pages, SheetPart header, SheetPart rows,
                std::size_t count, double headerHeight) {
  std::size_t next = 0;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const SheetPage& page = pages[p];
    for (std::size_t i = 0; i < page.size(); ++i) {
      if (page[i].part != rows) {
        continue;
      }
      QVERIFY2(i > 0 && page[i - 1].part == header, qPrintable(QString("page %1").arg(p)));
      QCOMPARE(page[i - 1].top + headerHeight, page[i].top);
      QCOMPARE(page[i].first, next);
      QVERIFY(page[i].end > page[i].first);
      next = page[i].end;
    }
  }
  QCOMPARE(next, count);
}

// A results file's bytes: `count` pupils, one of them with a surname wider than its column.
std::string Records(int count) {
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const std::string surname = i == 1 ? "Римская-Корсакова-Задунайская-Оболенская"
                                       : std::string(i % 2 == 0 ? "Петрова" : "Ким");
    bytes += record::BuildRecord(support::Figures(surname, i % 3 == 0 ? "Анна" : "Ян",
                                                  i % 4 == 0 ? "7а" : "10б", i % 4 + 1, i % 6));
  }
  return bytes;
}

// A word pdftotext -bbox found, with its page.
struct Word {
  int page = 0;
  double x = 0;
  double y = 0;
  QString text;
};

std::vector<Word> Words(const QString& pdf, int& pages) {
  QProcess run;
  run.start("pdftotext", {"-bbox", pdf, "-"});
  run.waitForFinished(60000);
  const QString xhtml = QString::fromUtf8(run.readAllStandardOutput());
  static const QRegularExpression tag(
      "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>");
  std::vector<Word> words;
  pages = 0;
  for (auto m = tag.globalMatch(xhtml); m.hasNext();) {
    const QRegularExpressionMatch found = m.next();
    if (found.captured(0).startsWith("<page")) {
      ++pages;
      continue;
    }
    words.push_back(
        {pages - 1, found.captured(1).toDouble(), found.captured(2).toDouble(), found.captured(3)});
  }
  return words;
}

// The lines of a PDF's text as laid out on its pages.
QStringList Lines(const QString& pdf) {
  QProcess run;
  run.start("pdftotext", {"-layout", pdf, "-"});
  run.waitForFinished(60000);
  return QString::fromUtf8(run.readAllStandardOutput()).split('\n');
}

}  // namespace

class ClassSheetTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;

 private slots:
  void pagesKeepTheirRules_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("sumsLines");
    QTest::addColumn<int>("tasks");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("signaturePage");
    QTest::addColumn<int>("analysisPage");  // -1: no analysis
    QTest::newRow("a few rows, the sums filling the page") << 3 << 2 << 0 << 1 << 0 << -1;
    QTest::newRow("one line of sums too many: both move") << 3 << 3 << 0 << 2 << 1 << -1;
    QTest::newRow("no records: the header and the sums") << 0 << 2 << 0 << 1 << 0 << -1;
    QTest::newRow("the first page exactly full") << 7 << 2 << 0 << 2 << 1 << -1;
    QTest::newRow("one more than a page") << 8 << 2 << 0 << 2 << 1 << -1;
    QTest::newRow("two pages, the sums not fitting") << 15 << 2 << 0 << 3 << 2 << -1;
    QTest::newRow("two pages exactly full") << 16 << 2 << 0 << 3 << 2 << -1;
    QTest::newRow("sums longer than a page") << 3 << 12 << 0 << 3 << 2 << -1;
    QTest::newRow("the analysis fits under the signature") << 8 << 2 << 1 << 2 << 1 << 1;
    QTest::newRow("the analysis does not fit: a new page") << 8 << 2 << 2 << 3 << 1 << 2;
    QTest::newRow("an analysis longer than a page") << 8 << 2 << 12 << 4 << 1 << 2;
  }
  void pagesKeepTheirRules() {
    QFETCH(int, rows);
    QFETCH(int, sumsLines);
    QFETCH(int, tasks);
    const SheetHeights h =
        Heights(static_cast<std::size_t>(rows), static_cast<std::size_t>(sumsLines),
                static_cast<std::size_t>(tasks));
    const std::vector<SheetPage> pages = PaginateSheet(h);
    QTEST(static_cast<int>(pages.size()), "pages");
    QTEST(PageOf(pages, SheetPart::Signature), "signaturePage");
    QTEST(PageOf(pages, SheetPart::AnalysisHeading), "analysisPage");

    QCOMPARE(pages.front().front(), (PlacedPart{SheetPart::Heading, 0, 0, 0}));
    for (std::size_t p = 0; p < pages.size(); ++p) {
      // Parts one under another, none past the page's end, no page empty.
      QVERIFY(!pages[p].empty());
      double bottom = 0;
      for (const PlacedPart& part : pages[p]) {
        QVERIFY2(part.top >= bottom, qPrintable(QString("page %1").arg(p)));
        bottom = part.top + Height(h, part);
      }
      QVERIFY2(bottom <= h.page, qPrintable(QString("page %1 ends at %2").arg(p).arg(bottom)));
    }
    CheckTable(pages, SheetPart::Header, SheetPart::Rows, h.rows, h.header);
    CheckTable(pages, SheetPart::TaskHeader, SheetPart::TaskRows, h.tasks, h.taskHeader);
    if (rows == 0) {
      QCOMPARE(pages.front()[1].part, SheetPart::Header);  // the header is printed all the same
    }

    // The summary's lines in order, the last of them right above the signature.
    const SheetPage& signed_ = pages[static_cast<std::size_t>(PageOf(pages, SheetPart::Signature))];
    std::size_t line = 0;
    for (const SheetPage& page : pages) {
      for (const PlacedPart& part : page) {
        if (part.part == SheetPart::Sums) {
          QCOMPARE(part.first, line);
          line = part.end;
        }
      }
    }
    QCOMPARE(line, h.sumsLines);
    if (h.sumsLine * static_cast<double>(h.sumsLines) + h.signature <= h.page) {
      // A summary that fits a page is never split: it moves whole with the signature.
      QCOMPARE(PageOf(pages, SheetPart::Sums), PageOf(pages, SheetPart::Signature));
    }
    const auto signature = std::find_if(signed_.begin(), signed_.end(), [](const PlacedPart& part) {
      return part.part == SheetPart::Signature;
    });
    QVERIFY(signature != signed_.begin());
    const PlacedPart& lastSums = *(signature - 1);
    QCOMPARE(lastSums.part, SheetPart::Sums);
    QCOMPARE(lastSums.end, h.sumsLines);
    QCOMPARE(lastSums.top + Height(h, lastSums), signature->top);

    // The analysis on a page of its own only when it would not have fitted under the signature.
    const int analysis = PageOf(pages, SheetPart::AnalysisHeading);
    if (analysis > 0 && analysis != PageOf(pages, SheetPart::Signature)) {
      const double whole = h.analysisGap + h.analysisHeading + h.taskHeader +
                           h.taskRow * static_cast<double>(h.tasks);
      QVERIFY(signature->top + h.signature + whole > h.page);
    }
  }

  // The sheet as printed: every record numbered from 1 in rows of one height, under the header
  // on every page; a long name cut short in its row; the sums and the signature on one page,
  // when the rows fill their pages on the next; checked with the PDF tools where they exist.
  void printedRowsAndPages_data() {
    QTest::addColumn<int>("records");  // 0: as many as fill two pages exactly
    QTest::addColumn<bool>("tasks");
    QTest::addColumn<int>("sumsPage");  // -1: wherever the rows end
    QTest::newRow("a few records, the analysis under them") << 3 << true << 0;
    QTest::newRow("several pages") << 150 << false << -1;
    QTest::newRow("two pages exactly full, with the analysis") << 0 << true << 2;
  }
  void printedRowsAndPages() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      QSKIP("pdftotext is not installed");
    }
    QFETCH(int, records);
    QFETCH(bool, tasks);
    QFETCH(int, sumsPage);
    const auto print = [this, tasks](int count, int& pages) {
      const journal::Document document = journal::Document::Parse(Records(count));
      journalapp::SheetContent content;
      content.document = &document;
      content.rows.resize(document.entries().size());
      std::iota(content.rows.begin(), content.rows.end(), std::size_t{0});
      content.fileName = "rez.txt";
      if (tasks) {
        journal::TaskSums task;
        task.variant = 1;
        task.task = 1;
        task.answered = 3;
        task.right = 2;
        task.chosen = {2, 1, 0, 0};
        task.rightOption = 1;
        content.tasks.assign(5, task);
      }
      const QString pdf = dir_.filePath(QString("лист %1.pdf").arg(count));
      QFile file(pdf);
      file.open(QIODevice::WriteOnly);
      file.write(journalapp::ClassSheetPdf(content));
      file.close();
      return Words(pdf, pages);
    };
    int pages = 0;
    if (records == 0) {
      // The rows a first and a later page hold, from a sheet of more.
      std::map<int, int> perPage;
      for (const Word& w : print(150, pages)) {
        perPage[w.page] += w.text == "Ян" || w.text == "Анна";
      }
      records = perPage[0] + perPage[1];
    }
    const std::vector<Word> words = print(records, pages);

    // The numbers in the first column, page by page.
    std::vector<std::vector<double>> rowTops(static_cast<std::size_t>(pages));
    std::map<QString, int> pageOf;
    std::vector<int> headers(static_cast<std::size_t>(pages));
    int number = 0;
    double numberColumn = 0;
    bool cut = false;
    for (const Word& w : words) {
      if (w.text == "№") {
        numberColumn = w.x + 20;
        ++headers[static_cast<std::size_t>(w.page)];
      } else if (w.x < numberColumn && QRegularExpression("^[0-9]+$").match(w.text).hasMatch()) {
        QCOMPARE(w.text.toInt(), ++number);
        rowTops[static_cast<std::size_t>(w.page)].push_back(w.y);
      }
      if (w.text == "Итого:" || w.text == "Подпись" || w.text == "Разбор") {
        QVERIFY2(!pageOf.count(w.text), qPrintable(w.text));
        pageOf[w.text] = w.page;
      }
      if (w.text.startsWith("Римская")) {
        QVERIFY2(w.text.endsWith("…") && w.text.size() < 30, qPrintable(w.text));
        cut = true;
      }
    }
    QCOMPARE(number, records);
    QVERIFY(cut);
    const double step = rowTops[0].size() > 1 ? rowTops[0][1] - rowTops[0][0] : 0;
    for (int p = 0; p < pages; ++p) {
      const std::vector<double>& tops = rowTops[static_cast<std::size_t>(p)];
      if (tops.empty()) {
        continue;
      }
      QVERIFY2(headers[static_cast<std::size_t>(p)] == 1, qPrintable(QString("page %1").arg(p)));
      for (std::size_t i = 1; i < tops.size(); ++i) {
        QVERIFY2(
            qAbs(tops[i] - tops[i - 1] - step) < 0.05,
            qPrintable(QString("page %1 row %2: %3").arg(p).arg(i).arg(tops[i] - tops[i - 1])));
      }
    }
    QVERIFY(pageOf.count("Итого:") && pageOf.count("Подпись"));
    QCOMPARE(pageOf["Подпись"], pageOf["Итого:"]);
    QCOMPARE(pageOf.count("Разбор") > 0, tasks);
    if (tasks) {
      QVERIFY(pageOf["Разбор"] >= pageOf["Подпись"]);
    }
    if (sumsPage >= 0) {
      QCOMPARE(pageOf["Итого:"], sumsPage);
      QCOMPARE(pages, sumsPage + 1);  // the analysis under the signature, where it fits
    }
  }

  // The fixture's records (Белова twice, Ким, Орлов, Зуева) as printed: when they were taken,
  // from the lesson chosen or the days of the attempts known; the sums as the choice of
  // attempts counts them; Белова's second attempt marked in its row whatever is chosen.
  void printedSheetSaysWhenAndCounts_data() {
    QTest::addColumn<bool>("details");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("choice");    // journal::Attempts
    QTest::addColumn<bool>("lesson");   // the first lesson chosen
    QTest::addColumn<QString>("when");  // empty: no line of it
    QTest::addColumn<QStringList>("sums");
    const QList<int> all = {0, 1, 2, 3, 4};
    const auto every = static_cast<int>(journal::Attempts::All);
    const QStringList everySums = {
        "Итого: 5 попыток, 4 ученика, средняя оценка 3,00.",
        "Оценки всех попыток: «5» — 1; «4» — 1; «3» — 1; «2» — 1; «1» — 1; «0» — 0.",
        "Класс 7а: 3 попытки, 2 ученика, средняя оценка 4,00.",
        "Класс 7б: 2 попытки, 2 ученика, средняя оценка 1,50."};
    QTest::newRow("no attempts file") << false << all << every << false << QString() << everySums;
    QTest::newRow("two days") << true << all << every << false
                              << "Даты теста: с 21.12.2026 по 22.12.2026" << everySums;
    QTest::newRow("one day, the start of one unknown")
        << true << QList<int>{0, 1, 4} << every << false << "Дата теста: 21.12.2026"
        << QStringList{"Итого: 3 попытки, 3 ученика, средняя оценка 3,00."};
    QTest::newRow("a lesson") << true << QList<int>{0, 1} << every << true
                              << "Урок: 21.12.2026, 09:05–09:07"
                              << QStringList{"Итого: 2 попытки, 2 ученика, средняя оценка 4,00."};
    QTest::newRow("the best of each")
        << true << QList<int>{1, 2, 3, 4} << static_cast<int>(journal::Attempts::Best) << false
        << "Даты теста: с 21.12.2026 по 22.12.2026"
        << QStringList{
               "Итого: 4 ученика, средняя оценка 3,00.",
               "Оценки учеников в лучшей попытке: «5» — 1; «4» — 1; «3» — 0; «2» — 1; «1» — 1; "
               "«0» — 0.",
               "Класс 7а: 2 ученика, средняя оценка 4,50."};
  }
  void printedSheetSaysWhenAndCounts() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) {
      QSKIP("pdftotext is not installed");
    }
    QFETCH(bool, details);
    QFETCH(QList<int>, rows);
    QFETCH(int, choice);
    QFETCH(bool, lesson);
    QFETCH(QString, when);
    QFETCH(QStringList, sums);
    const journal::Document document = journal::Document::Parse(support::TakenRecords());
    const std::vector<record::Details> attempts = record::ParseDetails(support::TakenDetails());
    journalapp::SheetContent content;
    content.document = &document;
    for (const int row : rows) {
      content.rows.push_back(static_cast<std::size_t>(row));
    }
    content.filter.attempts = static_cast<journal::Attempts>(choice);
    content.fileName = "rez.txt";
    content.shown = journal::ShownOf(document, details ? &attempts : nullptr);
    if (lesson) {
      const std::vector<journal::Lesson> lessons = journal::Lessons(attempts);
      QCOMPARE(lessons.size(), std::size_t{2});
      content.lesson = QString::fromStdString(lessons.back().title);  // the earlier one
    }
    const QString pdf = dir_.filePath(QString("когда %1.pdf").arg(QTest::currentDataTag()));
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(journalapp::ClassSheetPdf(content));
    file.close();
    const QStringList lines = Lines(pdf);
    const QString text = lines.join('\n');

    const QRegularExpression said("(Урок|Дата теста|Даты теста): .*");
    const QRegularExpressionMatch found = said.match(text);
    QCOMPARE(found.hasMatch() ? found.captured(0).trimmed() : QString(), when);
    for (const QString& line : sums) {
      QVERIFY2(lines.contains(line), qPrintable(line + "\n\n" + text));
    }
    // The rows of Белова's second attempt, marked as the window marks it, and of her first.
    int marked = 0;
    for (const QString& line : lines) {
      if (line.contains("Белова")) {
        const bool second = line.contains(QRegularExpression(" 4 *$"));  // her grade then
        QCOMPARE(line.contains(QRegularExpression("Белова · 2-я попытка +Мария")), second);
        marked += second ? 1 : 0;
      }
    }
    QCOMPARE(marked, rows.contains(2) ? 1 : 0);
  }
};

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  QGuiApplication app(argc, argv);
  ClassSheetTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ClassSheetTest.moc"
