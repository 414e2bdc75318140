#pragma once

// The window's table of the tasks' analysis: a row a task of a variant with its figures and,
// with the test known, the task's question and options drawn small as the pupil saw them.

#include <QTableWidget>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "content/GiftTest.h"
#include "formula/RichText.h"
#include "journal/Analysis.h"
#include "journal/Columns.h"

namespace journalapp {

// Where the window's table shows each column: the journal's columns shown (kShownTaskColumns),
// the task's question after the task's number.
inline constexpr int kQuestionColumn = 2;
int TaskColumnAt(journal::TaskColumn column);

// The formulas and text of one task, laid out once for the printed sheet, whose rows are two
// lines tall: its question (its standing formulas, or its prompt when it has none) and each
// option as its window sets it.
struct TaskPictures {
  std::unique_ptr<formula::RichTextLayout> question;
  std::vector<std::unique_ptr<formula::RichTextLayout>> options;
};
// The task of a variant, or null when the test has none such.
const content::GiftTask* TaskOf(const content::GiftTest& test, int variant, int task);
// The question as the printed sheet shows it: the standing formulas, else the prompt.
content::RichText QuestionOf(const content::GiftTask& task);
TaskPictures LayOutTask(const content::GiftTask& task, const QFont& questionFont,
                        double questionWrap, const QFont& optionFont);

// Each row a task of `sums`; each option's cell how many chose it, the right one green and bold,
// the hardest task red. With the test, the question's cell and each option's show their
// formulas too (the cell's accessible text says them), rows as tall as the tallest needs; a
// click on a row (an option or elsewhere) is told with the option clicked.
class TaskTable : public QTableWidget {
  Q_OBJECT

 public:
  explicit TaskTable(QWidget* parent = nullptr);

  // `test` null: the figures alone, the question's column hidden.
  void Show(const std::vector<journal::TaskSums>& sums,
            std::shared_ptr<const content::GiftTest> test);
  const std::vector<journal::TaskSums>& sums() const { return sums_; }
  const content::GiftTest* test() const { return test_.get(); }
  // An option's picture (1..4) of a row; null without.
  const formula::RichTextLayout* Picture(int row, int option) const;
  // The question's cell of a row: its prompt, wrapped to the column and cut with "…" past a few
  // lines (the whole in the cell's tooltip), and under it its standing formulas; either null
  // when the question has none, both without the test.
  struct Question {
    const formula::RichTextLayout* prompt = nullptr;
    const formula::RichTextLayout* standing = nullptr;
    bool cut = false;  // the prompt shows only its first lines
  };
  Question QuestionAt(int row) const;
  // The scale a picture of a row is drawn at in its cell as the columns are now: an option's
  // (1..4), or the question's standing formulas (0); 1 where it fits, 0 without the picture.
  double PictureScale(int row, int option) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 signals:
  // A row was clicked, or Enter pressed on it: `option` is the option's cell clicked, else 0.
  void taskChosen(int row, int option);

 private:
  std::vector<journal::TaskSums> sums_;
  std::shared_ptr<const content::GiftTest> test_;
  struct Shown {
    std::unique_ptr<formula::RichTextLayout> prompt, standing;
    bool cut = false;
    std::vector<std::unique_ptr<formula::RichTextLayout>> options;
  };
  const Shown* ShownAt(int row) const;

  std::map<std::pair<int, int>, Shown> pictures_;  // by variant and task
};

}  // namespace journalapp
