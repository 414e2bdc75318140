// A pupil's attempt opened from the journal's row, from the call to the window painted: the
// first time (the formulas' faces and layouts made) and the median of 20 after it. With a
// path, writes a picture of the window there. Usage: attempt_window_bench [PICTURE.png]
#include <QApplication>
#include <QStyleFactory>
#include <QTest>
#include <QtGlobal>

#include <cstdio>
#include <vector>

#include "AttemptWindow.h"
#include "BenchSupport.h"
#include "JournalWindow.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;

// The offscreen platform says at every window shown that it passes no size hints on.
QtMessageHandler qtHandler = nullptr;
void QuietSizeHintsNote(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text == QLatin1String("This plugin does not support propagateSizeHints()")) {
    return;
  }
  qtHandler(type, context, text);
}

// The first row whose attempt has a wrong answer, so the frame and the mark part.
int RowWithMistakes(const journalapp::JournalModel& model) {
  for (int row = 0; row < model.rowCount(); ++row) {
    const record::Details* details = model.DetailsAt(row);
    if (details != nullptr && details->right > 0 && details->wrong > 0) {
      return row;
    }
  }
  return -1;
}

double Open(journalapp::JournalWindow& journal, int row, journalapp::AttemptWindow*& window) {
  const auto start = Clock::now();
  window = journal.OpenAttempt(row);
  if (window == nullptr || !QTest::qWaitForWindowExposed(window)) {
    std::fprintf(stderr, "the attempt window was not shown\n");
    std::exit(1);
  }
  window->view()->repaint();
  return MsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  ui::UseEmbeddedFontsOnly();
  qtHandler = qInstallMessageHandler(QuietSizeHintsNote);
  QApplication app(argc, argv);
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));

  journalapp::JournalWindow journal;
  journal.OpenFile(QStringLiteral(SAMPLE_DIR "/sample-rez.txt"));
  journal.resize(1000, 700);
  journal.show();
  if (!QTest::qWaitForWindowExposed(&journal)) {
    return 1;
  }
  const int row = RowWithMistakes(*journal.model());
  if (row < 0) {
    std::fprintf(stderr, "the sample has no attempt with a mistake\n");
    return 1;
  }
  journalapp::AttemptWindow* window = nullptr;
  const double firstMs = Open(journal, row, window);
  if (argc > 1) {
    QApplication::processEvents();
    if (!window->grab().save(QString::fromLocal8Bit(argv[1]))) {
      std::fprintf(stderr, "cannot write %s\n", argv[1]);
      return 1;
    }
  }
  delete window;
  std::vector<double> opens;
  for (int round = 0; round < 20; ++round) {
    opens.push_back(Open(journal, row, window));
    delete window;
  }
  std::printf("attempt window: %.1f ms to open (median of 20; the first %.1f ms)\n", Median(opens),
              firstMs);
  return 0;
}
