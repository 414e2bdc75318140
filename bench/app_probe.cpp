// One measured run of the program's windows, for the start-up, response and memory benchmarks:
//   app_probe startup-app | startup-bare   prints CLOCK_MONOTONIC ns at the first frame, exits
//   app_probe startup-file TEST_FILE       the same for the program started with a test file
//   app_probe memory-app | memory-bare     prints the peak resident set, KiB, and exits
//   app_probe response                     prints verdict and next-window times, ms, of
//                                          clicks made as a pupil would, after reading
// "app" builds the program exactly as main() does; "bare" is an empty window of the same size.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "content/TestFile.h"
#include "forms/QtWindowHost.h"
#include "forms/RegistrationWindow.h"
#include "forms/ResultsWindow.h"
#include "forms/TaskWindow.h"
#include "forms/WindowStyle.h"
#include "session/AnswerKey.h"
#include "session/SessionCore.h"
#include "ui/WindowFonts.h"

namespace {

using bench::Median;
using bench::MonotonicNs;

long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) {
      return std::stol(line.substr(key.size()));
    }
  }
  return -1;
}

// The peak resident set, and the anonymous (private, not file-backed) part now, in KiB.
void PrintMemory() {
  std::printf("%ld %ld\n", StatusKiB("VmHWM:"), StatusKiB("RssAnon:"));
}

// Reports when a window has painted, which ends with its frame flushed to the screen.
class FrameWatch : public QObject {
 public:
  explicit FrameWatch(QWidget* window) { window->installEventFilter(this); }
  bool painted = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      painted = true;
    }
    return QObject::eventFilter(watched, event);
  }
};

// Runs events until the window's next frame is out; returns its time.
long long WaitFrame(FrameWatch& watch) {
  while (!watch.painted) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  QCoreApplication::processEvents();  // the flush that follows the paint
  watch.painted = false;
  return MonotonicNs();
}

void PrintOnFirstFrame(QWidget* window) {
  auto* watch = new FrameWatch(window);
  auto* timer = new QTimer(window);
  QObject::connect(timer, &QTimer::timeout, window, [watch] {
    if (watch->painted) {
      std::printf("%lld\n", MonotonicNs());
      std::fflush(stdout);
      _exit(0);
    }
  });
  timer->start(0);
}

void Expose(QWidget* window) {
  if (!QTest::qWaitForWindowExposed(window)) {
    std::fprintf(stderr, "a window was never exposed\n");
    _exit(1);
  }
}

struct Program {
  QTemporaryDir dir;
  forms::QtWindowHost host{dir.path().toStdString(), [] {}};
  session::SessionCore core{host};
  Program() {
    host.Attach(core);
    host.Start();
  }
};

// A pupil reads a window before clicking in it (a quick one in a second); what the program
// does meanwhile is not part of the next response.
void Read() {
  QTest::qWait(200);
}

// "заново" waits for the record to be kept; the next pupil registers once the first window is
// back, as at a real computer.
void Restart(Program& program) {
  QTest::mouseClick(program.host.Results()->restart(), Qt::LeftButton);
  forms::RegistrationWindow* form1 = program.host.Registration();
  while (!form1->isVisible()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  Expose(form1);
}

int Response() {
  Program program;
  forms::RegistrationWindow* form1 = program.host.Registration();
  Expose(form1);
  std::vector<double> verdicts;
  std::vector<double> nexts;
  for (int variant = 1; variant <= 4; ++variant) {
    form1->t1()->setText(QStringLiteral("Аааа"));
    form1->combo1()->setCurrentIndex(variant - 1);
    program.core.OnVariantClick();
    QPushButton* leave = form1->command1();  // the first task window comes from the start click
    for (int task = 1; task <= 5; ++task) {
      Read();
      long long start = MonotonicNs();
      QTest::mouseClick(leave, Qt::LeftButton);
      forms::TaskWindow* window = program.host.Task(task, variant);
      FrameWatch watch(window);
      nexts.push_back((WaitFrame(watch) - start) / 1e6);

      Read();
      start = MonotonicNs();
      QTest::mouseClick(window->option(session::AnswerKey(task, variant)), Qt::LeftButton);
      verdicts.push_back((WaitFrame(watch) - start) / 1e6);
      leave = window->next();
    }
    Read();
    QTest::mouseClick(leave, Qt::LeftButton);
    Restart(program);
  }
  // The first pupil meets every window for the first time: each task window's first paint.
  const std::vector<double> first(nexts.begin(), nexts.begin() + 5);
  std::printf("response: verdict %.2f ms, next window %.2f ms, first pupil's next window %.2f ms\n",
              Median(verdicts), Median(nexts), Median(first));
  return 0;
}

int MemoryApp() {
  Program program;
  forms::RegistrationWindow* form1 = program.host.Registration();
  Expose(form1);
  for (int variant = 1; variant <= 4; ++variant) {
    form1->t1()->setText(QStringLiteral("Аааа"));
    form1->combo1()->setCurrentIndex(variant - 1);
    program.core.OnVariantClick();
    QTest::mouseClick(form1->command1(), Qt::LeftButton);
    for (int task = 1; task <= 5; ++task) {
      forms::TaskWindow* window = program.host.Task(task, variant);
      Expose(window);
      QTest::mouseClick(window->option(1), Qt::LeftButton);
      QCoreApplication::processEvents();
      QTest::mouseClick(window->next(), Qt::LeftButton);
    }
    Expose(program.host.Results());
    Restart(program);
  }
  QCoreApplication::processEvents();
  PrintMemory();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool bare = mode == "startup-bare" || mode == "memory-bare";
  if (!bare) {
    ui::UseEmbeddedFontsOnly();  // as main() does
  }
  QApplication app(argc, argv);
  if (bare) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setGeometry(137, 97, 562, 381);
    if (mode == "startup-bare") {
      PrintOnFirstFrame(&window);
      window.show();
      return QApplication::exec();
    }
    window.show();
    Expose(&window);
    QCoreApplication::processEvents();
    PrintMemory();
    return 0;
  }
  forms::SetUpApplication();
  if (mode == "startup-app") {
    forms::QtWindowHost host(QCoreApplication::applicationDirPath().toStdString());
    session::SessionCore core(host);
    host.Attach(core);
    host.Start();
    PrintOnFirstFrame(host.Registration());
    return QApplication::exec();
  }
  if (mode == "startup-file" && argc > 2) {
    // As main() does with a test file: read and checked whole, its windows laid out from it.
    const content::TestFile test = content::LoadTestFile(argv[2]);
    if (!test.Runnable()) {
      std::fprintf(stderr, "%s\n", test.Problem().c_str());
      return 1;
    }
    const session::TestPlan plan = content::PlanOf(test.read.test);
    forms::QtWindowHost host(QCoreApplication::applicationDirPath().toStdString(), {}, &test);
    session::SessionCore core(host, session::Clock::System(), plan);
    host.Attach(core);
    host.Start();
    PrintOnFirstFrame(host.Registration());
    return QApplication::exec();
  }
  if (mode == "memory-app") {
    return MemoryApp();
  }
  if (mode == "response") {
    return Response();
  }
  std::fprintf(stderr,
               "usage: app_probe startup-app|startup-bare|startup-file FILE|memory-app|"
               "memory-bare|response\n");
  return 2;
}
