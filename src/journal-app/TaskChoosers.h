#pragma once

// Who chose each option of a task: opened from a row of the tasks' analysis.

#include <QDialog>
#include <QStringList>

#include <array>
#include <vector>

#include "content/GiftTest.h"
#include "journal/Analysis.h"
#include "journal/Details.h"

class QLabel;

namespace journalapp {

// The task's question and, under each option (drawn as the pupil saw it, with its number, the
// right one marked), the pupils who chose it in name order: "Фамилия Имя, класс". The option
// clicked stands first in view.
class TaskChoosers : public QDialog {
  Q_OBJECT

 public:
  // `task` of the analysis, `choosers` as ChoosersOf gives them (indices into `attempts`);
  // `test` null: the options by their numbers alone.
  TaskChoosers(const journal::TaskSums& task, const content::GiftTest* test,
               const std::vector<record::Details>& attempts,
               const std::array<std::vector<std::size_t>, 4>& choosers, int clicked,
               QWidget* parent = nullptr);

  // The pupils listed under an option, 1..4, as shown.
  QStringList PupilsOf(int option) const { return pupils_[static_cast<std::size_t>(option - 1)]; }
  // An option's heading: "Ответ 2 (правильный): 3 ученика".
  QString HeadingOf(int option) const;

 private:
  std::array<QStringList, 4> pupils_;
  std::array<QLabel*, 4> headings_{};
};

}  // namespace journalapp
