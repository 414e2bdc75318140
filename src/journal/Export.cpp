/*
 * Writes an export only after ruling out targets that hold test results. The target is first
 * compared with the input and its details file, then, if it exists, judged by its contents, and
 * only after that replaced. Each refusal returns a Russian message and leaves ok false.
 */
#include "Export.h"

#include <algorithm>

#include "Details.h"
#include "Journal.h"
#include "platform/File.h"
#include "record/Folder.h"

namespace journal {

ExportOutcome WriteExport(const std::string& outPath, std::string_view bytes,
                          const std::string& inputPath) {
  ExportOutcome outcome;
  if (platform::SameFile(outPath, inputPath)) {
    outcome.message = "Выгрузку нельзя записать в сам файл результатов " + outPath +
                      ": результаты были бы потеряны. Выберите другое имя файла.";
    return outcome;
  }
  if (platform::SameFile(outPath, record::DetailsFilePath(inputPath))) {
    outcome.message = "Выгрузку нельзя записать в файл подробностей попыток " + outPath +
                      ": подробности были бы потеряны. Выберите другое имя файла.";
    return outcome;
  }
  if (platform::Exists(outPath)) {
    const ReadOutcome existing = ReadResultsFile(outPath);
    std::vector<DetailsProblem> problems;
    // The same bytes are also tried as details lines, since a details file under another name
    // passes the path checks above.
    const bool attempts =
        existing.ok && !ParseDetails(existing.document.bytes(), &problems).empty();
    // A problem with a format named is an attempt written in another version: nothing was parsed
    // from it, yet it must be kept. Damaged lines have an empty format and do not block the export
    // by themselves.
    const bool otherVersion =
        std::any_of(problems.begin(), problems.end(),
                    [](const DetailsProblem& p) { return !p.format.empty(); });
    if (attempts || otherVersion) {
      outcome.message = "В файле " + outPath +
                        " записаны подробности попыток, выгрузка не будет записана поверх них. "
                        "Выберите другое имя файла.";
      return outcome;
    }
    // One record is enough to refuse. A readable file with neither records nor attempts, an empty
    // one for instance, may be replaced.
    if (existing.ok && existing.document.recordCount() > 0) {
      outcome.message = "В файле " + outPath +
                        " записаны результаты тестов, выгрузка не будет записана поверх них. "
                        "Выберите другое имя файла.";
      return outcome;
    }
  }
  const platform::Error error = platform::WriteReplacing(outPath, bytes);
  if (error) {
    outcome.message =
        "Не удалось записать файл " + outPath + ": " + ReasonInWords(error.code) + ".";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

std::string NoRecordsMessage(const std::string& path) {
  return "В файле " + path + " нет ни одной записи результата.";
}

}  // namespace journal
