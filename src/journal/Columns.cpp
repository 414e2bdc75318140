/*
 * Gives the Russian titles that head the tables and exports, and the text of a record's cell. The
 * titles are string literals, so callers may keep the pointers and must not free them. CellText
 * reads names and the class from the document and leaves the other columns to CellNumber.
 */
#include "Columns.h"

namespace journal {

const char* ColumnTitle(Column column) {
  switch (column) {
    case Column::Number:
      return "№";
    case Column::Surname:
      return "Фамилия";
    case Column::FirstName:
      return "Имя";
    case Column::Klass:
      return "Класс";
    case Column::Variant:
      return "Вариант";
    case Column::Right:
      return "Правильных";
    case Column::Wrong:
      return "Неправильных";
    case Column::Total:
      return "Всего";
    case Column::Grade:
      return "Оценка";
  }
  // Reached only by a value outside the enumerators; empty rather than null, because ToCsv builds
  // a std::string from the result.
  return "";
}

const char* TakenColumnTitle(TakenColumn column) {
  switch (column) {
    case TakenColumn::Date:
      return "Дата";
    case TakenColumn::Start:
      return "Начало";
    case TakenColumn::Duration:
      return "Длительность";
    case TakenColumn::Computer:
      return "Компьютер";
  }
  return "";
}

const char* TaskColumnTitle(TaskColumn column) {
  switch (column) {
    case TaskColumn::Variant:
      return "Вариант";
    case TaskColumn::Task:
      return "Задание";
    case TaskColumn::Answered:
      return "Ответили";
    case TaskColumn::PercentRight:
      // The comma needs no quotes in the CSV, where semicolons part the fields.
      return "Правильно, %";
    case TaskColumn::Option1:
      return "Ответ 1";
    case TaskColumn::Option2:
      return "Ответ 2";
    case TaskColumn::Option3:
      return "Ответ 3";
    case TaskColumn::Option4:
      return "Ответ 4";
    case TaskColumn::RightOption:
      return "Правильный ответ";
    case TaskColumn::Median:
      return "Медиана, с";
  }
  return "";
}

std::string CellText(const Document& document, const Entry& e, Column column) {
  switch (column) {
    case Column::Surname:
      return document.Text(e.record.surname);
    case Column::FirstName:
      return document.Text(e.record.firstName);
    case Column::Klass:
      return document.Text(e.record.klass);
    // CellNumber gives 0 for a text column, so a new one without its own case above would show
    // "0".
    default:
      return std::to_string(CellNumber(e, column));
  }
}

}  // namespace journal
