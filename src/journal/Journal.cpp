/*
 * Reads a results file, together with the tests kept beside it in files of their own, into one
 * Document, and puts failures into Russian. ReadResultsFile joins both sources as bytes before
 * parsing, so later code sees a single run of records. ReadFollowing tries to fetch only what was
 * appended since the last read and falls back to ReadResultsFile whenever it can't show that the
 * file merely grew.
 */
#include "Journal.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>

#include "platform/File.h"
#include "record/Folder.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

std::string DefaultResultsPath(const std::string& programDir) {
  return record::ResultFilePath(programDir);
}

namespace {

std::string TooLarge(const std::string& path, std::uint64_t bytes) {
  // The shift divides by 1,048,576 and rounds down: 70,000,000 bytes are shown as 66 МБ.
  return "Файл " + path + " слишком велик для файла результатов (" + std::to_string(bytes >> 20) +
         " МБ).";
}

}  // namespace

std::string ReasonInWords(int code) {
  std::string reason;
  switch (platform::FromSystem(code).kind) {
    case platform::ErrorKind::NoPermission:
      reason = "нет доступа";
      break;
    case platform::ErrorKind::ReadOnly:
      reason = "диск или папка только для чтения";
      break;
    case platform::ErrorKind::DiskFull:
      reason = "на диске нет места";
      break;
    case platform::ErrorKind::Busy:
      reason = "файл занят другой программой";
      break;
    case platform::ErrorKind::NotAFile:
      reason = "это папка, а не файл";
      break;
    case platform::ErrorKind::ShareUnreachable:
      reason = "сетевая папка или диск не отвечает";
      break;
    case platform::ErrorKind::FolderMissing:
      reason = "нет такого файла или папки";
      break;
    case platform::ErrorKind::FileInPlaceOfFolder:
      reason = "в пути вместо папки стоит файл";
      break;
    default:
      reason = "ошибка системы";
      break;
  }
  return reason + " (код " + std::to_string(code) + ")";
}

ReadOutcome ReadResultsFile(const std::string& path, std::uint64_t limit) {
  ReadOutcome outcome;
  // Own tests are read before the results file because gathering appends a test there before it
  // removes the test's file. One gathered between the two reads is then still found; in the other
  // order it could be missed.
  OwnTests own = ReadOwnTests(path);
  platform::ReadResult read = platform::ReadWhole(path, limit);
  // Unreadable and invalid files count too, so a missing results file beside them gives a good
  // outcome with their counts, not "not found".
  const bool anyOwn = !own.tests.empty() || !own.unreadable.empty() || !own.invalid.empty();
  if (read.error.Missing() && anyOwn) {
    read = {};  // a drop box before its first gathering: its tests are all in files of their own
  } else if (read.error.kind == platform::ErrorKind::NotAFile && anyOwn) {
    // Something a pupil put in the results file's place hides none of the tests beside it.
    outcome.warning = "Вместо файла " + path +
                      " находится не файл (папка, ссылка или устройство). Удалите или "
                      "переименуйте его, чтобы собрать результаты в " +
                      platform::NameOf(path) + ".";
    // Clearing the error sends control to the last branch below, which reads own tests onto empty
    // bytes; the warning stays in the outcome.
    read = {};
  }
  if (read.error.kind == platform::ErrorKind::NotAFile) {
    outcome.message = "Это не файл результатов, а папка или устройство: " + path;
  } else if (read.error.kind == platform::ErrorKind::TooLarge) {
    outcome.message = TooLarge(path, read.size);
  } else if (read.error) {
    outcome.message = read.error.Missing()
                          ? "Файл результатов не найден: " + path
                          : "Файл результатов нельзя прочитать: " + ReasonInWords(read.error.code) +
                                ". Файл: " + path;
  } else {
    outcome.ok = true;
    // Taken before own records are joined on, since it counts the results file alone.
    outcome.fileBytes = read.bytes.size();
    outcome.ownTests = own.recordCount();
    outcome.ownUnreadable = own.unreadable.size();
    outcome.ownInvalid = own.invalid.size();
    if (!own.records.empty()) {
      // The line end goes in between so that the first own record does not run on from an
      // unfinished last line.
      read.bytes += LineEndAfter(read.bytes) + own.records;
    }
    outcome.document = Document::Parse(std::move(read.bytes));
  }
  return outcome;
}

FollowOutcome ReadFollowing(const std::string& path, const Document& current, std::uint64_t limit) {
  FollowOutcome outcome;
  const std::string_view known = current.bytes();
  // With own tests present, their records follow the file's in the document, so its length is no
  // offset into the file and only a whole read will do.
  if (!known.empty() && OwnTestsSignature(path).empty()) {
    // The last bytes read are read again with the new ones: a file replaced by another one
    // of at least the same size shows by them.
    const std::size_t overlap = std::min<std::size_t>(known.size(), 256);
    // With 1000 bytes known, reading starts at 744. If the file has grown to 1100, 356 bytes come
    // back: 256 to compare and 100 new.
    platform::ReadResult read = platform::ReadFrom(path, known.size() - overlap, limit);
    if (!read.error && read.size >= known.size() && read.bytes.size() >= overlap &&
        std::string_view(read.bytes).substr(0, overlap) == known.substr(known.size() - overlap)) {
      // Also set when nothing was appended; `more` is then empty.
      outcome.grew = true;
      outcome.more = std::move(read.bytes);
      outcome.more.erase(0, overlap);
      return outcome;
    }
  }
  // A failed tail read ends here too, so its error is worded by ReadResultsFile.
  outcome.whole = ReadResultsFile(path, limit);
  return outcome;
}

}  // namespace journal
