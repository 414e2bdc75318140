/*
 * Guards an output path before bytes are written over it. Both public writers first compare that
 * path with the file the bytes came from, then ask HoldsResults what the target already contains,
 * and the printed-test writer also tries it as a test. The first check that objects ends the call
 * with ok false and its Russian message. Replace, the one step that writes, runs last, so a
 * refusal leaves the target untouched.
 */
#include "Export.h"

#include <algorithm>

#include "Details.h"
#include "Journal.h"
#include "content/GiftCheck.h"
#include "content/TestFile.h"
#include "platform/File.h"
#include "record/Folder.h"

namespace journal {

namespace {

// Why nothing may be written over `outPath`: it holds results or attempts; empty when it holds
// neither or is not there.
std::string HoldsResults(const std::string& outPath) {
  if (!platform::Exists(outPath)) {
    return {};
  }
  // ReadResultsFile also joins in tests kept in files of their own beside the path, so a target
  // whose own records are few or none still counts when such tests stand next to it.
  const ReadOutcome existing = ReadResultsFile(outPath);
  std::vector<DetailsProblem> problems;
  // The same bytes are tried as a details file. A problem that carries a format counts as much as
  // a parsed attempt, so details that yield no attempts here are still kept. When the read failed,
  // nothing is parsed and `problems` stays empty.
  const bool attempts = existing.ok && !ParseDetails(existing.document.bytes(), &problems).empty();
  const bool otherVersion = std::any_of(problems.begin(), problems.end(),
                                        [](const DetailsProblem& p) { return !p.format.empty(); });
  if (attempts || otherVersion) {
    return "В файле " + outPath +
           " записаны подробности попыток, выгрузка не будет записана поверх них. "
           "Выберите другое имя файла.";
  }
  if (existing.ok && existing.document.recordCount() > 0) {
    return "В файле " + outPath +
           " записаны результаты тестов, выгрузка не будет записана поверх них. "
           "Выберите другое имя файла.";
  }
  return {};
}

// Writes the bytes over the path through a new file beside it; says why not in Russian.
ExportOutcome Replace(const std::string& outPath, std::string_view bytes) {
  ExportOutcome outcome;
  const platform::Error error = platform::WriteReplacing(outPath, bytes);
  if (error) {
    outcome.message =
        "Не удалось записать файл " + outPath + ": " + ReasonInWords(error.code) + ".";
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace

ExportOutcome WriteExport(const std::string& outPath, std::string_view bytes,
                          const std::string& inputPath) {
  ExportOutcome outcome;
  // This can't be left to HoldsResults: a results file with no records yet passes that check, and
  // only the comparison of paths protects it.
  if (platform::SameFile(outPath, inputPath)) {
    outcome.message = "Выгрузку нельзя записать в сам файл результатов " + outPath +
                      ": результаты были бы потеряны. Выберите другое имя файла.";
    return outcome;
  }
  // The details file is recognised by its place beside the input, so it is refused even when it is
  // empty or holds nothing ParseDetails understands.
  if (platform::SameFile(outPath, record::DetailsFilePath(inputPath))) {
    outcome.message = "Выгрузку нельзя записать в файл подробностей попыток " + outPath +
                      ": подробности были бы потеряны. Выберите другое имя файла.";
    return outcome;
  }
  if (const std::string refused = HoldsResults(outPath); !refused.empty()) {
    outcome.message = refused;
    return outcome;
  }
  return Replace(outPath, bytes);
}

ExportOutcome WriteTestPrint(const std::string& outPath, std::string_view bytes,
                             const std::string& testPath) {
  ExportOutcome outcome;
  if (platform::SameFile(outPath, testPath)) {
    outcome.message = "Напечатанный тест нельзя записать в сам файл теста " + outPath +
                      ": тест был бы потерян. Выберите другое имя файла.";
    return outcome;
  }
  if (const std::string refused = HoldsResults(outPath); !refused.empty()) {
    outcome.message = refused;
    return outcome;
  }
  // Another test, a teacher's own or published, read as one: never written over.
  if (const platform::ReadResult existing = platform::ReadWhole(outPath, content::kLargestTestFile);
      !existing.error) {
    const content::GiftRead read = content::ReadTestBytes(outPath, existing.bytes);
    // Text that reads without errors but has no tasks is not taken for a test and may be replaced.
    if (read.ok() && read.test.TaskCount() > 0) {
      outcome.message = "В файле " + outPath +
                        " записан тест, напечатанный тест не будет записан поверх него. "
                        "Выберите другое имя файла.";
      return outcome;
    }
  }
  return Replace(outPath, bytes);
}

std::string NoRecordsMessage(const std::string& path) {
  return "В файле " + path + " нет ни одной записи результата.";
}

}  // namespace journal
