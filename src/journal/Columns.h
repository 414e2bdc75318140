#pragma once

// The columns of the journal's two tables, a record's and the tasks' analysis, as the window,
// the sheet and every export head them; and the text of a record's cell.

#include <array>
#include <string>

#include "Journal.h"

namespace journal {

enum class Column { Number, Surname, FirstName, Klass, Variant, Right, Wrong, Total, Grade };
inline constexpr int kColumnCount = 9;
static_assert(kColumnCount == static_cast<int>(Column::Grade) + 1);

// A column's title, UTF-8.
const char* ColumnTitle(Column column);

// Whether a column holds text (the names and the class) rather than a figure.
constexpr bool IsTextColumn(Column column) {
  return column == Column::Surname || column == Column::FirstName || column == Column::Klass;
}

// The text of a record's cell, UTF-8.
std::string CellText(const Document& document, const Entry& entry, Column column);

// The figure of a record's cell; 0 for the names and the class. Inline, as sorting asks it of
// every row.
inline int CellNumber(const Entry& e, Column column) {
  switch (column) {
    case Column::Number:
      return static_cast<int>(e.number);
    case Column::Variant:
      return e.record.variant;
    case Column::Right:
      return e.record.right;
    case Column::Wrong:
      return e.record.wrong;
    case Column::Total:
      return e.record.total;
    case Column::Grade:
      return e.record.grade;
    default:
      return 0;
  }
}

// The columns the exports add from the attempts file: when the test started, how long it took
// and on which computer.
enum class TakenColumn { Date, Start, Duration, Computer };
inline constexpr int kTakenColumnCount = 4;
static_assert(kTakenColumnCount == static_cast<int>(TakenColumn::Computer) + 1);

// A column's title, UTF-8.
const char* TakenColumnTitle(TakenColumn column);

// The title of the column that names each row's file while several files are merged, after
// all the others in the window and in every export.
inline constexpr const char* kFileColumnTitle = "Файл";

// The analysis of the tasks, one row a task of a variant: how many answered, the share right,
// how often each option was chosen, the right option and the median time.
enum class TaskColumn {
  Variant,
  Task,
  Answered,
  PercentRight,
  Option1,
  Option2,
  Option3,
  Option4,
  RightOption,
  Median
};
inline constexpr int kTaskColumnCount = 10;
static_assert(kTaskColumnCount == static_cast<int>(TaskColumn::Median) + 1);

// A column's title, UTF-8.
const char* TaskColumnTitle(TaskColumn column);

// The option a column counts, 1 to 4; 0 for the other columns.
constexpr int OptionOf(TaskColumn column) {
  return column >= TaskColumn::Option1 && column <= TaskColumn::Option4
             ? static_cast<int>(column) - static_cast<int>(TaskColumn::Option1) + 1
             : 0;
}

// The columns the window and the printed sheet show: there the right option is marked in its
// option's cell instead of a column of its own.
inline constexpr std::array<TaskColumn, 9> kShownTaskColumns = {
    TaskColumn::Variant,      TaskColumn::Task,    TaskColumn::Answered,
    TaskColumn::PercentRight, TaskColumn::Option1, TaskColumn::Option2,
    TaskColumn::Option3,      TaskColumn::Option4, TaskColumn::Median};

}  // namespace journal
