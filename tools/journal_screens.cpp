// Writes PNGs of the journal's window over a results file: its records and its tasks' analysis
// at 1024 x 768, as the window opens on them. journal-screens OUTPUT_DIR RESULTS_FILE [NAME
// [TEST_FILE]] writes NAME.png (the records) and NAME-tasks.png ("journal" unless named), and
// with a test file NAME-editor.png, the test editor over it. Runs offscreen unless
// QT_QPA_PLATFORM says otherwise; honours QT_SCALE_FACTOR.
#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

#include "JournalWindow.h"
#include "PrivateRuntime.h"
#include "TestEditor.h"
#include "ui/WindowFonts.h"

namespace {

bool Save(QWidget* window, const QString& path) {
  QApplication::processEvents();
  if (!window->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: journal-screens OUTPUT_DIR RESULTS_FILE [NAME [TEST_FILE]]\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  ui::UseEmbeddedFontsOnly();
  const tools::PrivateRuntime runtime;
  QApplication app(argc, argv);
  // Settings of its own for the run, so that the teacher's recent files stay as they are.
  const QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
  QApplication::setOrganizationName(QStringLiteral("mathtest-tools"));
  QApplication::setApplicationName(QStringLiteral("journal-screens"));
  QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QApplication::setFont(ui::WindowFont(9.75));
  const QString out = QString::fromLocal8Bit(argv[1]);
  const QString name = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("journal");
  QDir().mkpath(out);

  journalapp::JournalWindow window;
  window.resize(1024, 768);
  window.OpenFile(QString::fromLocal8Bit(argv[2]));
  window.show();
  bool saved = Save(&window, QDir(out).filePath(name + ".png"));
  window.views()->setCurrentIndex(1);
  saved = Save(&window, QDir(out).filePath(name + "-tasks.png")) && saved;
  if (argc > 4) {
    journalapp::TestEditor editor;  // at the size it takes on the screen it opens on
    if (!editor.OpenFile(QString::fromLocal8Bit(argv[4]))) {
      std::fprintf(stderr, "cannot open %s\n", argv[4]);
      return 1;
    }
    editor.show();
    saved = Save(&editor, QDir(out).filePath(name + "-editor.png")) && saved;
  }
  return saved ? 0 : 1;
}
