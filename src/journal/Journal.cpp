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

namespace {

bool NamedRezTxt(const std::string& path) {
  return platform::NameOf(path) == "rez.txt";
}

std::string FolderOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut);
}

// The names of the files of their own beside a results file, sorted.
std::vector<std::string> OwnNames(const std::string& resultsPath) {
  std::vector<std::string> names;
  if (!NamedRezTxt(resultsPath)) {
    return names;
  }
  for (std::string& name : platform::ListFolder(FolderOf(resultsPath))) {
    if (record::IsOwnFileName(name)) {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The ids a details file holds, found by their key without reading the lines whole.
std::set<std::string> IdsIn(std::string_view details) {
  std::set<std::string> ids;
  constexpr std::string_view kKey = "\"id\":\"";
  for (std::size_t at = details.find(kKey); at != std::string_view::npos;
       at = details.find(kKey, at + 1)) {
    ids.insert(std::string(details.substr(at + kKey.size(), 32)));
  }
  return ids;
}

// What stands after `bytes` so that more starts on a line of its own, as the writer heals a tail.
std::string LineEndAfter(std::string_view bytes) {
  if (bytes.empty() || bytes.back() == '\n') {
    return {};
  }
  return bytes.back() == '\r' ? "\n" : "\r\n";
}

}  // namespace

std::string OwnTestsSignature(const std::string& resultsPath) {
  std::string signature;
  for (const std::string& name : OwnNames(resultsPath)) {
    signature += name + '\n';
  }
  return signature;
}

OwnTests ReadOwnTests(const std::string& resultsPath) {
  OwnTests own;
  const std::vector<std::string> names = OwnNames(resultsPath);
  if (names.empty()) {
    return own;
  }
  const platform::ReadResult gathered =
      platform::ReadWhole(record::DetailsFilePath(resultsPath), kMaxFileBytes);
  const std::set<std::string> ids = IdsIn(gathered.bytes);
  struct Test {
    std::string finished;
    std::string path;
    std::string record;
    std::string details;
  };
  std::vector<Test> tests;
  const std::string folder = FolderOf(resultsPath);
  for (const std::string& name : names) {
    std::string id;
    record::IsOwnFileName(name, &id);
    const std::string path = platform::Join(folder, name);
    if (ids.count(id) != 0 || platform::KindOf(path) != platform::Kind::File) {
      continue;  // gathered already, or no file of the program's
    }
    const platform::ReadResult read = platform::ReadWhole(path, 1 << 20);
    if (read.error) {
      ++own.unreadable;
      continue;
    }
    Test test;
    test.path = path;
    // The record's lines, then the details line, which alone starts with a brace.
    const std::size_t brace = read.bytes.starts_with('{') ? 0 : read.bytes.find("\n{");
    const std::size_t split =
        brace == std::string::npos ? read.bytes.size() : brace + (brace == 0 ? 0 : 1);
    test.record = read.bytes.substr(0, split);
    test.details = read.bytes.substr(split);
    if (!test.details.empty() && test.details.back() != '\n') {
      test.details += '\n';
    }
    const std::size_t key = test.details.find("\"finished\":\"");
    test.finished = key == std::string::npos ? "" : test.details.substr(key + 12, 29);
    tests.push_back(std::move(test));
  }
  std::stable_sort(tests.begin(), tests.end(),
                   [](const Test& a, const Test& b) { return a.finished < b.finished; });
  for (Test& test : tests) {
    own.records += LineEndAfter(own.records) + test.record;
    own.details += test.details;
    own.paths.push_back(std::move(test.path));
  }
  return own;
}

ReadOutcome ReadResultsFile(const std::string& path, std::uint64_t limit) {
  ReadOutcome outcome;
  OwnTests own = ReadOwnTests(path);
  platform::ReadResult read = platform::ReadWhole(path, limit);
  if (read.error.Missing() && (!own.paths.empty() || own.unreadable)) {
    read = {};  // a drop box before its first gathering: its tests are all in files of their own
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
    outcome.fileBytes = read.bytes.size();
    outcome.ownTests = own.paths.size();
    outcome.ownUnreadable = own.unreadable;
    if (!own.records.empty()) {
      read.bytes += LineEndAfter(read.bytes) + own.records;
    }
    outcome.document = Document::Parse(std::move(read.bytes));
  }
  return outcome;
}

FollowOutcome ReadFollowing(const std::string& path, const Document& current, std::uint64_t limit) {
  FollowOutcome outcome;
  const std::string_view known = current.bytes();
  if (!known.empty() && OwnNames(path).empty()) {
    // The last bytes read are read again with the new ones: a file replaced by another one
    // of at least the same size shows by them.
    const std::size_t overlap = std::min<std::size_t>(known.size(), 256);
    platform::ReadResult read = platform::ReadFrom(path, known.size() - overlap, limit);
    if (!read.error && read.size >= known.size() && read.bytes.size() >= overlap &&
        std::string_view(read.bytes).substr(0, overlap) == known.substr(known.size() - overlap)) {
      outcome.grew = true;
      outcome.more = std::move(read.bytes);
      outcome.more.erase(0, overlap);
      return outcome;
    }
  }
  outcome.whole = ReadResultsFile(path, limit);
  return outcome;
}

}  // namespace journal
