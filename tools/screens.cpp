// Writes PNGs of every window, each task window untouched, answered right and answered wrong:
// screens [OUTPUT_DIR [TEST_FILE]], the built-in test's 22 windows or a teacher's test file's.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise; honours QT_SCALE_FACTOR.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>

#include "PrivateRuntime.h"
#include "content/TestFile.h"
#include "forms/QtWindowHost.h"
#include "forms/RegistrationWindow.h"
#include "forms/ResultsWindow.h"
#include "forms/TaskWindow.h"
#include "forms/WindowStyle.h"
#include "session/SessionCore.h"
#include "ui/WindowFonts.h"

namespace {

// Handles pending events first, so the picture shows the window after the latest click or text
// change. A picture that can't be written is reported on stderr, and the run goes on to the next
// one.
void Save(QWidget* window, const QString& dir, const QString& name) {
  QApplication::processEvents();
  const QString path = QDir(dir).filePath(name + ".png");
  if (!window->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ui::UseEmbeddedFontsOnly();
  const tools::PrivateRuntime runtime;
  QApplication app(argc, argv);
  forms::SetUpApplication();
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
  QDir().mkpath(out);
  // The host gets this temporary folder as its directory; declared before the host, it is removed
  // only after the host is gone.
  QTemporaryDir programDir;

  std::optional<content::TestFile> test;
  if (argc > 2) {
    test = content::LoadTestFile(
        QDir::toNativeSeparators(QString::fromLocal8Bit(argv[2])).toStdString());
    if (!test->Runnable()) {
      std::fprintf(stderr, "%s\n", test->Problem().c_str());
      return 1;
    }
  }
  const session::TestPlan plan =
      test ? content::PlanOf(test->read.test) : session::TestPlan::BuiltIn();
  // The host is given a pointer into `test`, null for the built-in plan, so `test` is declared
  // first and outlives it.
  forms::QtWindowHost host(
      programDir.path().toStdString(), [] {}, test ? &*test : nullptr);
  // Host and core need each other: the core takes the host when built, then the host is attached
  // to it before it starts.
  session::SessionCore core(host, session::Clock::System(), plan);
  host.Attach(core);
  host.Start();
  forms::RegistrationWindow* form1 = host.Registration();
  Save(form1, out, "Form1");

  const std::vector<int> variants = plan.Variants();
  // The loop runs over positions because the combo box is set by index, while the core and the
  // file names take the variant number found there.
  for (std::size_t v = 0; v < variants.size(); ++v) {
    const int variant = variants[v];
    // Two sittings per variant, all right and then all wrong; the untouched pictures are taken in
    // the first only, before the click.
    for (const bool right : {true, false}) {
      form1->t1()->setText(QStringLiteral("Иванова"));
      form1->t2()->setText(QStringLiteral("Мария"));
      form1->t3()->setText(QStringLiteral("7б"));
      form1->combo1()->setCurrentIndex(static_cast<int>(v));
      core.OnVariantClick();
      if (variant == 1 && right) {
        Save(form1, out, "Form1-filled");
      }
      core.OnStartClick();
      for (int task = 1; task <= plan.taskCount; ++task) {
        forms::TaskWindow* window = host.Task(task, variant);
        const QString name = QStringLiteral("Formz%1v%2").arg(task).arg(variant);
        if (right) {
          Save(window, out, name + "-untouched");
        }
        const int key = plan.RightOption(task, variant);
        // The wrong choice is the option after the key, wrapping to the first: of four options,
        // key 2 gives 3 and key 4 gives 1.
        core.OnOptionClick(task, variant, right ? key : key % plan.OptionCount(task, variant) + 1);
        Save(window, out, name + (right ? "-right" : "-wrong"));
        core.OnNextClick(task, variant);
      }
      if (variant == 1 && right) {
        Save(host.Results(), out, "Formrez");
      }
      // Ends this sitting so that the next pass can fill in the same registration window; the
      // results picture has to come before it.
      core.OnRestartClick();
    }
  }
  std::printf("wrote the screens to %s\n", qPrintable(out));
  return 0;
}
