// The journal window over a large school's year (100,000 records by default, each with its
// attempt in rez.jsonl beside them, as the test program writes it): the first frame against
// that of a file of one record, when the attempts are shown, sorting by surname, and following
// the files as 100 pupils finish, each append against reading the whole file again. Peak
// memory after opening and after the appends. Then a class merged from 30 computers' files of
// 3000 records each (a folder with one per computer) against one file of as many, opened and
// followed. Usage: journal_window_bench [RECORDS | merged], "merged" for the merged class alone
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "JournalWindow.h"
#include "JournalYear.h"
#include "journal/Journal.h"
#include "ui/ProgramStart.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::PeakMiB;

void Write(const QString& path, const std::string& bytes, bool append = false) {
  std::ofstream out(path.toStdString(),
                    std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

// From nothing to the window showing its first rows; a folder is opened as the files in it.
double FirstFrame(const QString& path, std::unique_ptr<journalapp::JournalWindow>& window) {
  const auto start = Clock::now();
  window = std::make_unique<journalapp::JournalWindow>();
  if (QFileInfo(path).isDir()) {
    window->OpenFiles({path});
  } else {
    window->OpenFile(path);
  }
  window->resize(1000, 700);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) {
    std::fprintf(stderr, "the window was not shown\n");
    std::exit(1);
  }
  QApplication::processEvents();
  window->table()->viewport()->repaint();
  return MsSince(start);
}

// The offscreen platform says at every window shown that it passes no size hints on, which
// tells a benchmark nothing; every other message of Qt's is printed as usual.
QtMessageHandler qtHandler = nullptr;
void QuietSizeHintsNote(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()")) {
    return;
  }
  qtHandler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  const bool mergedOnly = argc > 1 && std::string(argv[1]) == "merged";
  // With "merged" the year's figures are made on a small file and not printed.
  const int records = mergedOnly ? 1000 : argc > 1 ? std::atoi(argv[1]) : 100000;
  ui::KeepHeapTidy();  // as the journal starts
  ui::UseEmbeddedFontsOnly();
  qtHandler = qInstallMessageHandler(QuietSizeHintsNote);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));
  QTemporaryDir dir;
  const QString empty = dir.filePath(QStringLiteral("empty.txt"));
  const QString year = dir.filePath(QStringLiteral("rez.txt"));
  const QString yearDetails = dir.filePath(QStringLiteral("rez.jsonl"));
  Write(empty, bench::JournalRecord(0, true));
  Write(dir.filePath(QStringLiteral("empty.jsonl")), bench::JournalDetailsLine(0, true));
  Write(year, bench::JournalYear(records, true));
  Write(yearDetails, bench::JournalYearDetails(records, true));

  // Styles, fonts and the platform are made ready by a first window, so neither figure pays.
  std::unique_ptr<journalapp::JournalWindow> window;
  FirstFrame(empty, window);
  window.reset();
  std::vector<double> bare;
  for (int round = 0; round < 5; ++round) {
    bare.push_back(FirstFrame(empty, window));
    window.reset();
  }
  const double emptyMs = Median(bare);
  auto start = Clock::now();
  const double openMs = FirstFrame(year, window);
  if (window->model()->rowCount() != records) {
    std::fprintf(stderr, "shows %d of %d records\n", window->model()->rowCount(), records);
    return 1;
  }
  // The attempts follow the rows when they are read.
  while (window->model()->attempts().size() < static_cast<std::size_t>(records)) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    if (MsSince(start) > 120000) {
      std::fprintf(stderr, "the attempts were not shown\n");
      return 1;
    }
  }
  window->table()->viewport()->repaint();
  const double attemptsMs = MsSince(start);
  if (window->model()->Unpaired().size() != 0) {
    std::fprintf(stderr, "%zu attempts paired with no record\n",
                 window->model()->Unpaired().size());
    return 1;
  }

  start = Clock::now();
  window->table()->sortByColumn(1, Qt::AscendingOrder);
  const double sortMs = MsSince(start);
  window->table()->viewport()->repaint();
  const double openPeak = PeakMiB();  // opened, sorted and shown

  // Pupils finish one after another: each record appended, then the table brought up to date
  // (the file read, the row inserted, the sums and the class list told); the frame painted
  // after it, which costs the same whatever the table holds, is measured on its own.
  std::vector<double> follow;
  std::vector<double> frame;
  for (int k = 0; k < 100; ++k) {
    Write(year, bench::JournalRecord(records + k * 7919, true), true);
    Write(yearDetails, bench::JournalDetailsLine(records + k * 7919, true), true);
    start = Clock::now();
    window->Reload();
    follow.push_back(MsSince(start));
    start = Clock::now();
    window->table()->viewport()->repaint();
    frame.push_back(MsSince(start));
  }
  const double followPeak = PeakMiB();
  if (window->model()->rowCount() != records + 100) {
    std::fprintf(stderr, "followed to %d rows, not %d\n", window->model()->rowCount(),
                 records + 100);
    return 1;
  }
  double followMs = 0;
  for (const double ms : follow) {
    followMs += ms;
  }
  followMs /= static_cast<double>(follow.size());

  // The whole file read, parsed, filtered and sorted again, as for a replaced file.
  std::vector<double> whole;
  for (int round = 0; round < 5; ++round) {
    start = Clock::now();
    journal::ReadOutcome read =
        journal::ReadResultsFile(QDir::toNativeSeparators(year).toStdString());
    window->model()->SetDocument(std::move(read.document));
    whole.push_back(MsSince(start));
    window->table()->viewport()->repaint();
  }
  const double wholeMs = Median(whole);

  window.reset();

  // 30 computers' files against one of as many records, each record with its attempt.
  constexpr int kFiles = 30;
  constexpr int kPerFile = 3000;
  const QString stick = dir.filePath(QStringLiteral("stick"));
  for (int f = 0; f < kFiles; ++f) {
    const QString folder =
        QStringLiteral("%1/pc%2/rezultat").arg(stick).arg(f, 2, 10, QLatin1Char('0'));
    QDir().mkpath(folder);
    std::string results, details;
    for (int k = 0; k < kPerFile; ++k) {
      results += bench::JournalRecord(f * kPerFile + k, true);
      details += bench::JournalDetailsLine(f * kPerFile + k, true);
    }
    Write(folder + QStringLiteral("/rez.txt"), results);
    Write(folder + QStringLiteral("/rez.jsonl"), details);
  }
  const QString oneFolder = dir.filePath(QStringLiteral("one"));
  QDir().mkpath(oneFolder);
  const QString one = oneFolder + QStringLiteral("/rez.txt");
  Write(one, bench::JournalYear(kFiles * kPerFile, true));
  Write(oneFolder + QStringLiteral("/rez.jsonl"),
        bench::JournalYearDetails(kFiles * kPerFile, true));
  std::vector<double> mergedOpen, oneOpen;
  for (int round = 0; round < 3; ++round) {
    mergedOpen.push_back(FirstFrame(stick, window));
    if (window->model()->rowCount() != kFiles * kPerFile || window->files().size() != kFiles) {
      std::fprintf(stderr, "the merged class shows %d rows of %d files\n",
                   window->model()->rowCount(), static_cast<int>(window->files().size()));
      return 1;
    }
    window.reset();
    oneOpen.push_back(FirstFrame(one, window));
    window.reset();
  }
  const double mergedMs = Median(mergedOpen);
  const double oneMs = Median(oneOpen);
  // Following 30 files: a record appended to one of them, the window brought up to date.
  FirstFrame(stick, window);
  while (window->model()->attempts().size() < static_cast<std::size_t>(kFiles * kPerFile)) {
    QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  }
  std::vector<double> mergedFollow;
  for (int k = 0; k < 20; ++k) {
    const QString folder =
        QStringLiteral("%1/pc%2/rezultat").arg(stick).arg(k % kFiles, 2, 10, QLatin1Char('0'));
    Write(folder + QStringLiteral("/rez.txt"), bench::JournalRecord(1000000 + k, true), true);
    Write(folder + QStringLiteral("/rez.jsonl"), bench::JournalDetailsLine(1000000 + k, true),
          true);
    start = Clock::now();
    window->Reload();
    // The row shows at once; its attempt, read apart, is merged in after it.
    while (window->model()->attempts().size() <
           static_cast<std::size_t>(kFiles * kPerFile + k + 1)) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
      if (MsSince(start) > 60000) {
        std::fprintf(stderr, "the merged class's attempts were not followed\n");
        return 1;
      }
    }
    mergedFollow.push_back(MsSince(start));
  }
  if (window->model()->rowCount() != kFiles * kPerFile + 20) {
    std::fprintf(stderr, "the merged class followed to %d rows\n", window->model()->rowCount());
    return 1;
  }
  window.reset();

  if (!mergedOnly) {
    std::printf(
        "journal follow: %.2f ms per appended record and attempt at %d records (sorted by "
        "surname), "
        "full re-read %.1f ms, ratio %.3f; the frame after either %.1f ms\n",
        followMs, records, wholeMs, followMs / wholeMs, Median(frame));
    std::printf(
        "journal open: first frame %.1f ms for %d records with attempts, empty window %.1f ms, "
        "ratio %.1f; the attempts shown after %.1f ms; peak memory %.1f MiB before 100 appends, "
        "%.1f MiB after\n",
        openMs, records, emptyMs, openMs / emptyMs, attemptsMs, openPeak, followPeak);
    std::printf("journal sort: %.1f ms to sort %d records by surname\n", sortMs, records);
  }
  std::printf(
      "journal open (merged): first frame %.1f ms for %d files of %d records, one file of %d "
      "%.1f ms, ratio %.2f\n",
      mergedMs, kFiles, kPerFile, kFiles * kPerFile, oneMs, mergedMs / oneMs);
  std::printf(
      "journal follow (merged): %.1f ms per appended record and attempt with %d files open\n",
      Median(mergedFollow), kFiles);
  return 0;
}
