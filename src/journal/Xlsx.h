#pragma once

// The journal's rows as a spreadsheet a teacher opens with a double click.

#include <string>
#include <vector>

#include "Analysis.h"
#include "Journal.h"

namespace journal {

// A workbook of two sheets: "Записи", the records among `rows` (names and classes as text,
// the figures as numbers, the header bold and frozen), and "Итоги", their sums for all, by
// class and by variant; with `tasks`, a third, "Задания", the analysis of the tasks. Returns
// the .xlsx file's bytes, or empty with `error` in Russian.
std::string ToXlsx(const Document& document, const std::vector<std::size_t>& rows,
                   std::string& error, const std::vector<TaskSums>* tasks = nullptr);

}  // namespace journal
