// The class sheet as PDF over a large school's year (100,000 records by default) and over a
// tenth of it: the time to lay out and write the file, its pages and its size, so that a
// tenfold file is seen to cost about ten times as much. Usage: journal_pdf_bench [RECORDS]
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ClassSheet.h"
#include "JournalYear.h"
#include "journal/Journal.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Clock;
using bench::MsSince;
using bench::PeakMiB;

// The pages of a PDF Qt wrote: its page objects, "/Type /Page" not followed by "s".
int Pages(const QByteArray& pdf) {
  int pages = 0;
  const QByteArray tag("/Type /Page");
  for (qsizetype at = pdf.indexOf(tag); at >= 0; at = pdf.indexOf(tag, at + tag.size())) {
    pages += at + tag.size() < pdf.size() && pdf[at + tag.size()] != 's';
  }
  return pages;
}

struct Run {
  double ms = 0;
  int pages = 0;
  qsizetype bytes = 0;
};

Run Sheet(int records) {
  const journal::Document document = journal::Document::Parse(bench::JournalYear(records, true));
  journalapp::SheetContent content;
  content.document = &document;
  content.rows.resize(document.entries().size());
  std::iota(content.rows.begin(), content.rows.end(), std::size_t{0});
  content.fileName = QStringLiteral("rez.txt");
  const auto start = Clock::now();
  const QByteArray pdf = journalapp::ClassSheetPdf(content);
  Run run;
  run.ms = MsSince(start);
  run.pages = Pages(pdf);
  run.bytes = pdf.size();
  if (run.pages == 0) {
    std::fprintf(stderr, "no pages in the sheet of %d records\n", records);
    std::exit(1);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  ui::UseEmbeddedFontsOnly();
  QGuiApplication app(argc, argv);
  Sheet(30);  // the fonts loaded and the PDF engine started before anything is timed
  const Run tenth = Sheet(records / 10);
  const Run whole = Sheet(records);
  std::printf("journal pdf: %.0f ms for %d records, %d pages, %.1f MiB, peak memory %.0f MiB\n",
              whole.ms, records, whole.pages, static_cast<double>(whole.bytes) / 1048576.0,
              PeakMiB());
  std::printf(
      "journal pdf: %.0f ms for %d records, %d pages; 10x the records took %.1fx the time\n",
      tenth.ms, records / 10, tenth.pages, whole.ms / tenth.ms);
  return 0;
}
