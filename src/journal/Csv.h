#pragma once

// The journal's exports as CSV for a Russian spreadsheet: UTF-8 with a byte order mark,
// semicolons, CR LF, quotes only where needed.

#include <string>
#include <vector>

#include "Analysis.h"
#include "Journal.h"
#include "Shown.h"

namespace journal {

// The records among rows. Lines that are not a record are left out. With the attempts file in
// `shown`, four columns more: "Дата;Начало;Длительность;Компьютер" ("21.12.2026;10:15;0:12:34;
// PC-07"), empty for a record no attempt pairs with; with several files merged in `shown`, a
// last column "Файл" naming each record's file.
std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows,
                  const Shown* shown = nullptr);

// The analysis of the tasks: "Вариант;Задание;Ответили;Правильно, %;Ответ 1;Ответ 2;Ответ 3;
// Ответ 4;Правильный ответ;Медиана, с".
std::string TasksCsv(const std::vector<TaskSums>& tasks);

}  // namespace journal
