#include "Gather.h"

#include "OwnTests.h"
#include "record/Folder.h"

namespace journal {

namespace {

// A temporary file this old in a results folder belongs to a writer that was stopped.
constexpr auto kStaleInFolder = std::chrono::minutes(10);
// How often rez.txt is opened again when it is found renamed once its lock is held.
constexpr int kOpensOfMovedFile = 8;

// Reads a whole file held open.
platform::Error ReadAll(platform::SharedFile& file, std::string& bytes) {
  // The size is taken once and the read covers that many bytes from the start. In GatherOwnFiles
  // this runs under the lock, and the lengths read become the lengths undo cuts back to.
  std::int64_t size = 0;
  if (const platform::Error error = file.Size(size)) {
    return error;
  }
  return file.ReadAt(0, static_cast<std::size_t>(size), bytes);
}

// A file of the drop box a pupil made, or left open to others from a share pupils could read,
// is replaced by the teacher's own copy of its bytes.
platform::Error MakeTeachers(const std::string& path, platform::Deadline deadline) {
  // Anything but a plain file is passed over without an error; opening it is left to
  // GatherOwnFiles.
  if (platform::KindOf(path) != platform::Kind::File) {
    return {};
  }
  platform::SharedFile file;
  if (const platform::Error error = file.Open(path, deadline, false)) {
    return error;
  }
  if (!file.OpenToOthers()) {
    return {};
  }
  std::string bytes;
  if (const platform::Error error = ReadAll(file, bytes)) {
    return error;
  }
  // The handle is let go before the path is replaced, so that the replacing does not meet a file
  // this function itself holds open.
  file.Close();
  return platform::WriteReplacing(path, bytes, platform::SharedFile::Makes::ForTeachers);
}

}  // namespace

GatherOutcome GatherOwnFiles(const std::string& resultsPath, std::chrono::milliseconds wait) {
  GatherOutcome outcome;
  outcome.path = resultsPath;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::string folder = platform::FolderOf(resultsPath);
  const std::string detailsPath = record::DetailsFilePath(resultsPath);
  platform::RemoveStaleTemporaries(folder, kStaleInFolder);
  if (OwnTestsSignature(resultsPath).empty()) {
    return outcome;
  }
  const auto fail = [&outcome](platform::Error error, const std::string& file) {
    outcome.error = error.kind;
    outcome.systemCode = error.code;
    outcome.problemFile = file;
    outcome.gathered = outcome.detailsOnly = 0;
    return outcome;
  };
  if (platform::IsDropBox(folder)) {
    for (const std::string& path : {resultsPath, detailsPath}) {
      if (const platform::Error error = MakeTeachers(path, deadline)) {
        return fail(error, path);
      }
    }
  }
  platform::SharedFile log;
  platform::SharedFile details;
  const auto teachers = platform::SharedFile::Makes::ForTeachers;
  // rez.jsonl is opened only under rez.txt's lock, and a rez.txt renamed while the lock was
  // waited for (a new school year begun) is let go for the new one.
  for (int opened = 1;; ++opened) {
    if (const platform::Error error = log.Open(resultsPath, deadline, true, teachers)) {
      return fail(error, resultsPath);
    }
    if (!log.readable()) {
      outcome.readDenied = true;  // the teacher's account must read both to add to them
      return fail({platform::ErrorKind::NoPermission, 0}, resultsPath);
    }
    // Under Wine the lock reopens the file by the name it was opened by: one renamed since
    // may be gone by that name.
    const platform::Error locked = log.Lock(deadline);
    if (locked && !locked.Missing()) {
      return fail(locked, resultsPath);
    }
    if (!locked && !log.Moved()) {
      break;
    }
    log.Close();
    if (opened == kOpensOfMovedFile) {
      return fail({platform::ErrorKind::Busy, 0}, resultsPath);
    }
  }
  if (const platform::Error error = details.Open(detailsPath, deadline, true, teachers)) {
    return fail(error, detailsPath);
  }
  if (!details.readable()) {
    outcome.readDenied = true;
    return fail({platform::ErrorKind::NoPermission, 0}, detailsPath);
  }
  std::string results;
  std::string lines;
  if (const platform::Error error = ReadAll(log, results)) {
    return fail(error, resultsPath);
  }
  if (const platform::Error error = ReadAll(details, lines)) {
    return fail(error, detailsPath);
  }
  const OwnTests own = ReadOwnTests(resultsPath, results, lines);
  outcome.alreadyIn = static_cast<int>(own.gathered.size());
  outcome.unreadable = static_cast<int>(own.unreadable.size());
  outcome.invalid = static_cast<int>(own.invalid.size());
  // A gathering that fails leaves both files as they were (the lock is held), so that a test
  // is never taken as gathered by its details alone.
  const auto undo = [&](platform::Error error, const std::string& file) {
    details.TruncateTo(static_cast<std::int64_t>(lines.size()));
    log.TruncateTo(static_cast<std::int64_t>(results.size()));
    return fail(error, file);
  };
  int gathered = 0;
  int detailsOnly = 0;
  for (const OwnTest& test : own.tests) {
    bool cutBack = false;
    if (!test.details.empty()) {
      const platform::Placement placed = platform::PlaceAtEnd(details, "\n");
      if (placed.error) {
        return undo(placed.error, detailsPath);
      }
      if (const platform::Error error =
              platform::AppendAt(details, placed, test.details, cutBack)) {
        return undo(error, detailsPath);
      }
    }
    if (!test.record.empty()) {
      const platform::Placement placed = platform::PlaceAtEnd(log, "\r\n");
      if (placed.error) {
        return undo(placed.error, resultsPath);
      }
      if (const platform::Error error = platform::AppendAt(log, placed, test.record, cutBack)) {
        return undo(error, resultsPath);
      }
    }
    ++(test.record.empty() ? detailsOnly : gathered);
  }
  if (const platform::Error error = log.Sync()) {
    return undo(error, resultsPath);  // the files stay for the next gathering
  }
  if (const platform::Error error = details.Sync()) {
    return undo(error, detailsPath);  // the details last: with them the records count as in
  }
  outcome.gathered = gathered;
  outcome.detailsOnly = detailsOnly;
  for (const std::string& name : own.gathered) {
    outcome.left += platform::RemoveFile(folder, name) ? 1 : 0;
  }
  for (const OwnTest& test : own.tests) {
    outcome.left += platform::RemoveFile(folder, test.name) ? 1 : 0;
  }
  details.Close();
  log.Close();
  return outcome;
}

std::string GatherOutcome::DescribeInRussian() const {
  if (!Done()) {
    const std::string name = platform::NameOf(problemFile.empty() ? path : problemFile);
    std::string text =
        "Результаты не собраны в файл " + path + ": " +
        (readDenied ? "нет прав на чтение файла " + name : platform::Reason(error, name));
    if (systemCode != 0) {
      text += " (код " + std::to_string(systemCode) + ")";
    }
    return text + ". Файлы результатов остались на месте.";
  }
  if (gathered + detailsOnly + alreadyIn + unreadable + invalid + left == 0) {
    return "Отдельных файлов результатов рядом с " + path + " нет.";
  }
  std::string text = "В файл " + path + " дописано результатов: " + std::to_string(gathered) + ".";
  if (detailsOnly > 0) {
    text += "\nВ " + platform::NameOf(record::DetailsFilePath(path)) +
            " дописано подробностей ответов, чьи записи уже были в " + platform::NameOf(path) +
            ": " + std::to_string(detailsOnly) + ".";
  }
  if (alreadyIn > 0) {
    text += "\nУже были в нём (их файлы удалены): " + std::to_string(alreadyIn) + ".";
  }
  if (unreadable > 0) {
    text += "\nНе удалось прочитать файлов: " + std::to_string(unreadable) +
            " (нет прав: этой учётной записи не разрешено читать файлы учеников в папке "
            "rezultat). Они остались в папке.";
  }
  if (invalid > 0) {
    text +=
        "\nФайлов с именем результата, в которых нет результата теста: " + std::to_string(invalid) +
        ". Они не дописаны и остались в папке.";
  }
  if (left > 0) {
    text += "\nНе удалось удалить собранных файлов: " + std::to_string(left) +
            "; удалите их из папки вручную.";
  }
  return text;
}

}  // namespace journal
