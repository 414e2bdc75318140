/*
 * Turns one SheetContent into the bytes of a chosen format. Small builders, one per format, share
 * a signature so that a table row can hold a pointer to its builder. Callers get a row by listing
 * the table or by looking up its option, then call the row's `build`.
 */
#include "Exports.h"

#include "journal/Csv.h"
#include "journal/Xlsx.h"

namespace journalapp {

namespace {

ExportBytes Csv(const SheetContent& content) {
  // The document pointer is dereferenced unchecked, so it must be set before this builder runs.
  // The empty second field means no error.
  return {journal::ToCsv(*content.document, content.rows, &content.shown), {}};
}

ExportBytes TasksCsv(const SheetContent& content) {
  return {journal::TasksCsv(content.tasks), {}};
}

ExportBytes Xlsx(const SheetContent& content) {
  ExportBytes made;
  // `made` exists before the call so that its `error` can be passed in alongside the content.
  made.bytes =
      journal::ToXlsx(*content.document, content.rows, made.error, &content.tasks, &content.shown,
                      content.filter.attempts, content.testTitle.toStdString());
  return made;
}

ExportBytes Pdf(const SheetContent& content) {
  return {ClassSheetPdf(content).toStdString(), {}};
}

// Row order is separate from toolbar order: the rows' places run 0, 2, 1, 3. Designated
// initializers must follow the struct's field order, and omitted fields take their defaults.
const ExportFormat kFormats[] = {
    {.option = "--csv",
     .output = "ВЫХОД.csv",
     .help = "все записи файла в CSV для электронной таблицы, без окна",
     .action = "Сохранить CSV…",
     .toolbarPlace = 0,
     .shortcut = QKeySequence::Save,
     .dialogTitle = "Сохранить для электронной таблицы",
     .dialogFilter = "CSV (*.csv)",
     .extension = "csv",
     .build = Csv},
    {.option = "--xlsx",
     .output = "ВЫХОД.xlsx",
     .help = "все записи и итоги в книгу Excel, без окна",
     .action = "Сохранить Excel…",
     .toolbarPlace = 2,
     .toolbarText = "В Excel…",
     .dialogTitle = "Сохранить как электронную таблицу",
     .dialogFilter = "Книга Excel (*.xlsx)",
     .extension = "xlsx",
     .build = Xlsx},
    {.option = "--tasks",
     .output = "ВЫХОД.csv",
     .help = "разбор заданий по подробностям попыток (rez.jsonl рядом с файлом) в CSV",
     .action = "Задания в CSV…",
     .toolbarPlace = 1,
     .dialogTitle = "Сохранить разбор заданий для электронной таблицы",
     .dialogFilter = "CSV (*.csv)",
     .nameEnd = " задания",
     .extension = "csv",
     .fromAttempts = true,
     .build = TasksCsv},
    {.option = "--pdf",
     .output = "ВЫХОД.pdf",
     .help = "лист класса со всеми записями в PDF, без окна",
     .action = "Сохранить PDF…",
     .toolbarPlace = 3,
     .dialogTitle = "Сохранить в PDF",
     .dialogFilter = "PDF (*.pdf)",
     .extension = "pdf",
     .printable = true,
     .build = Pdf},
};

}  // namespace

std::span<const ExportFormat> ExportFormats() {
  return kFormats;
}

const ExportFormat* FindExport(std::string_view option) {
  for (const ExportFormat& format : kFormats) {
    // Compares whole text, case included, so "--CSV" finds nothing.
    if (option == format.option) {
      return &format;
    }
  }
  return nullptr;
}

}  // namespace journalapp
