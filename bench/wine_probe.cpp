// One start of the Windows program for the start-up benchmark under Wine: shows the first
// window, waits until it has painted, and exits. Built twice: as the program (Form1, wired as
// main() does, with the test file given as its argument read and checked first) and, without
// MATHTEST_PROBE_APP, as a bare Qt Widgets window of the same size.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <memory>

#ifdef MATHTEST_PROBE_APP
#include <optional>

#include "content/TestFile.h"
#include "forms/QtWindowHost.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"
#include "ui/WindowFonts.h"
#endif

namespace {

// Quits once the watched window has painted its first frame.
class FirstFrame : public QObject {
 public:
  explicit FirstFrame(QWidget* window) { window->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return QObject::eventFilter(watched, event);
  }
};

}  // namespace

int main(int argc, char** argv) {
#ifdef MATHTEST_PROBE_APP
  ui::UseEmbeddedFontsOnly();
  QApplication app(argc, argv);
  forms::SetUpApplication();
  std::optional<content::TestFile> test;
  if (QCoreApplication::arguments().size() > 1) {
    test = content::LoadTestFile(
        QDir::toNativeSeparators(QCoreApplication::arguments()[1]).toStdString());
    if (!test->Runnable()) {
      return 1;
    }
  }
  const session::TestPlan plan =
      test ? content::PlanOf(test->read.test) : session::TestPlan::BuiltIn();
  forms::QtWindowHost host(
      QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString(), [] {},
      test ? &*test : nullptr);
  session::SessionCore core(host, session::Clock::System(), plan);
  host.Attach(core);
  host.Start();  // shows Form1; its first paint comes from the event loop
  FirstFrame first(host.Window(session::WindowId::Form1()));
#else
  QApplication app(argc, argv);
  QWidget window;
  window.setGeometry(137, 97, 562, 381);
  FirstFrame first(&window);
  window.show();
#endif
  return QApplication::exec();
}
