/*
 * Settles which test a start runs, before any test window exists. PickTest collects paths, loads
 * every file found and returns a TestPick, which holds a test, stands for the built-in one, or
 * ends the program with an exit code. The dialog is used only when there are several files, and
 * hands back an index into the same list.
 */
#include "TestChooser.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "WindowStyle.h"

namespace forms {

namespace {

std::string Native(const QString& path) {
  return QDir::toNativeSeparators(path).toStdString();
}

}  // namespace

// Keeps a reference to the list, which must outlive the dialog and stay unchanged while it is
// open.
TestChooser::TestChooser(const std::vector<content::TestFile>& tests, QWidget* parent)
    : QDialog(parent), tests_(tests) {
  setWindowTitle(QStringLiteral("Выбор теста"));
  setFont(DialogFont());
  SetBackground(this, kRegistrationBack);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 18, 24, 18);
  layout->setSpacing(10);
  auto* title = new QLabel(QStringLiteral("Выберите тест"), this);
  title->setFont(WindowFont(19.5));
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  for (std::size_t t = 0; t < tests_.size(); ++t) {
    QString text = Qs(tests_[t].Title());
    // A file that cannot run still gets a button, so that a click can tell its problem; the dialog
    // then stays open.
    if (!tests_[t].Runnable()) {
      text += QStringLiteral(" (в файле ошибки)");
    }
    auto* button = new PushButton(text, this);
    button->setFont(WindowFont(13.5));
    button->setMinimumHeight(40);
    button->setToolTip(Qs(tests_[t].path));
    button->setAccessibleDescription(Qs(tests_[t].path));
    connect(button, &QPushButton::clicked, this, [this, t] {
      if (!tests_[t].Runnable()) {
        ShowMessageBox(this, Qs(tests_[t].Problem()));
        return;
      }
      // Set before accept(), which ends exec(), after which PickTest reads the index.
      chosen_ = static_cast<int>(t);
      accept();
    });
    layout->addWidget(button);
    buttons_.append(button);
  }
  layout->setSizeConstraint(QLayout::SetFixedSize);
  if (!buttons_.isEmpty()) {
    buttons_.front()->setFocus();
  }
}

TestPick PickTest(const QStringList& args, const std::string& programDir) {
  TestPick pick;
  std::vector<std::string> paths;
  if (!args.isEmpty()) {
    // A named file wins: the program's folder is not searched, and further arguments are ignored.
    paths.push_back(Native(args.front()));
  } else {
    paths = content::TestFilesIn(programDir);
  }
  if (paths.empty()) {
    return pick;  // the built-in test
  }
  std::vector<content::TestFile> tests;
  tests.reserve(paths.size());
  for (const std::string& path : paths) {
    tests.push_back(content::LoadTestFile(path));
  }
  if (tests.size() == 1) {
    if (!tests.front().Runnable()) {
      ShowMessageBox(nullptr, Qs(tests.front().Problem()));
      // Exit code 1 marks a test that could not run; closing the chooser below is an ordinary end
      // with 0.
      return {false, 1, std::nullopt};
    }
    pick.file = std::move(tests.front());
    return pick;
  }
  TestChooser chooser(tests);
  if (chooser.exec() != QDialog::Accepted || chooser.chosen() < 0) {
    return {false, 0, std::nullopt};
  }
  // Moved out only after the dialog has closed, as its buttons read the list.
  pick.file = std::move(tests[static_cast<std::size_t>(chooser.chosen())]);
  return pick;
}

}  // namespace forms
