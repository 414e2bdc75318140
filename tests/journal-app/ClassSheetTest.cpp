#include <QGuiApplication>
#include <QtTest>

#include <algorithm>
#include <vector>

#include "SheetPages.h"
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

}  // namespace

class ClassSheetTest : public QObject {
  Q_OBJECT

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
};

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  QGuiApplication app(argc, argv);
  ClassSheetTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ClassSheetTest.moc"
