#pragma once

// The journal's exports as CSV for a Russian spreadsheet: UTF-8 with a byte order mark,
// semicolons, CR LF, quotes only where needed.

#include <string>
#include <vector>

#include "Analysis.h"
#include "Journal.h"

namespace journal {

// The records among rows. Lines that are not a record are left out.
std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows);

// The analysis of the tasks: "Вариант;Задание;Ответили;Правильно, %;Ответ 1;Ответ 2;Ответ 3;
// Ответ 4;Правильный ответ;Медиана, с".
std::string TasksCsv(const std::vector<TaskSums>& tasks);

}  // namespace journal
