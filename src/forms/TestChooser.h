#pragma once

#include <QDialog>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

#include "content/TestFile.h"

namespace forms {

// Which test a start runs.
struct TestPick {
  bool run = true;  // false: end the program with `exitCode`
  int exitCode = 0;
  std::optional<content::TestFile> file;  // none: the built-in test
};

// The test file named on the command line (`args` without the program and Qt's options), else
// the one test file beside the program, else the one the pupil picks of several there, else
// the built-in test. A file that cannot run is told in a box and ends the start, or with
// several returns the pupil to the choice.
TestPick PickTest(const QStringList& args, const std::string& programDir);

// The short window before registration when several tests lie beside the program: a button for
// each, with its name; closing it ends the program.
class TestChooser : public QDialog {
 public:
  explicit TestChooser(const std::vector<content::TestFile>& tests, QWidget* parent = nullptr);

  int chosen() const { return chosen_; }  // index into the tests, -1 until one is picked
  QList<QPushButton*> buttons() const { return buttons_; }

 private:
  const std::vector<content::TestFile>& tests_;
  QList<QPushButton*> buttons_;
  int chosen_ = -1;
};

}  // namespace forms
