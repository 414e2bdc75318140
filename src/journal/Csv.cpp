#include "Csv.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "Columns.h"

namespace journal {

namespace {

std::string CsvField(std::string text) {
  // A spreadsheet takes a cell that starts with one of these for a formula: the apostrophe
  // before it keeps it text, as a teacher typed it.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos) {
    text.insert(text.begin(), '\'');
  }
  if (text.find_first_of(";\"\r\n") == std::string::npos) {
    return text;
  }
  std::string quoted = "\"";
  for (const char c : text) {
    quoted += c;
    if (c == '"') {
      quoted += '"';
    }
  }
  return quoted + "\"";
}

std::string Number1(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  std::replace(out.begin(), out.end(), '.', ',');  // a Russian spreadsheet's decimal comma
  return out;
}

}  // namespace

std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows) {
  std::string csv =
      "\xEF\xBB\xBF№;Фамилия;Имя;Класс;Вариант;Правильных;Неправильных;Всего;Оценка\r\n";
  for (const std::size_t i : rows) {
    const Entry& e = document.entries()[i];
    if (!e.isRecord) {
      continue;
    }
    for (int c = 0; c < kColumnCount; ++c) {
      if (c > 0) {
        csv += ';';
      }
      csv += CsvField(CellText(document, e, static_cast<Column>(c)));
    }
    csv += "\r\n";
  }
  return csv;
}

std::string TasksCsv(const std::vector<TaskSums>& tasks) {
  std::string csv =
      "\xEF\xBB\xBFВариант;Задание;Ответили;Правильно, %;Ответ 1;Ответ 2;Ответ 3;Ответ 4;"
      "Правильный ответ;Медиана, с\r\n";
  for (const TaskSums& t : tasks) {
    csv += std::to_string(t.variant) + ';' + std::to_string(t.task) + ';' +
           std::to_string(t.answered) + ';' + (t.answered > 0 ? Number1(t.PercentRight()) : "") +
           ';';
    for (const int n : t.chosen) {
      csv += std::to_string(n) + ';';
    }
    csv += std::to_string(t.rightOption) + ';' + (t.answered > 0 ? Number1(t.medianSeconds) : "") +
           "\r\n";
  }
  return csv;
}

}  // namespace journal
