#pragma once

// The journal's rows as a spreadsheet a teacher opens with a double click.

#include <string>
#include <vector>

#include "Analysis.h"
#include "Journal.h"
#include "Selection.h"
#include "Shown.h"

namespace journal {

// A workbook of two sheets: "Записи", the records among `rows` (names and classes as text,
// the figures as numbers, the header bold and frozen), a pupil's later attempts marked
// "2-я попытка" in a column of their own, and with the attempts file in `shown` the date and
// start of each test as dates and times, its duration and its computer, with several files
// merged in `shown` the file of each record in a "Файл" column last; and "Итоги", their
// sums for all, by class and by variant, the pupils and, with `attempts` all of them shown, the
// attempts. With `tasks`, a third, "Задания", the analysis of the tasks. A teacher's test file's
// results name their test (`testTitle`) as "Тест: …" under the sums and in the workbook's
// title. Returns the .xlsx file's bytes, or empty with `error` in Russian.
std::string ToXlsx(const Document& document, const std::vector<std::size_t>& rows,
                   std::string& error, const std::vector<TaskSums>* tasks = nullptr,
                   const Shown* shown = nullptr, Attempts attempts = Attempts::All,
                   const std::string& testTitle = {});

}  // namespace journal
