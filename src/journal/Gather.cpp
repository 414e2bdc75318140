#include "Gather.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "record/Folder.h"

namespace journal {

namespace {

// A temporary file this old in a results folder belongs to a writer that was stopped.
constexpr auto kStaleInFolder = std::chrono::minutes(10);

struct OwnTest {
  std::string name;
  std::string id;
  std::string finished;
  std::string record;
  std::string details;
};

// The ids a details file holds, found by their key.
std::vector<std::string> IdsIn(const std::string& details) {
  std::vector<std::string> ids;
  constexpr std::string_view kKey = "\"id\":\"";
  for (std::size_t at = details.find(kKey); at != std::string::npos;
       at = details.find(kKey, at + 1)) {
    ids.push_back(details.substr(at + kKey.size(), 32));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

GatherOutcome GatherOwnFiles(const std::string& resultsPath, std::chrono::milliseconds wait) {
  GatherOutcome outcome;
  outcome.path = resultsPath;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  const std::size_t cut = resultsPath.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? "." : resultsPath.substr(0, cut);
  platform::RemoveStaleTemporaries(folder, kStaleInFolder);
  std::vector<OwnTest> tests;
  for (const std::string& name : platform::ListFolder(folder)) {
    OwnTest test;
    std::string bytes;
    if (!record::IsOwnFileName(name, &test.id)) {
      continue;
    }
    if (platform::KindOf(platform::Join(folder, name)) != platform::Kind::File ||
        platform::ReadWholeFile(platform::Join(folder, name), bytes)) {
      ++outcome.left;
      continue;
    }
    test.name = name;
    const std::size_t brace = bytes.starts_with('{') ? 0 : bytes.find("\n{");
    const std::size_t split =
        brace == std::string::npos ? bytes.size() : brace + (brace == 0 ? 0 : 1);
    test.record = bytes.substr(0, split);
    test.details = bytes.substr(split);
    if (!test.details.empty() && test.details.back() != '\n') {
      test.details += '\n';
    }
    const std::size_t key = test.details.find("\"finished\":\"");
    test.finished = key == std::string::npos ? "" : test.details.substr(key + 12, 29);
    tests.push_back(std::move(test));
  }
  if (tests.empty()) {
    return outcome;
  }
  std::sort(tests.begin(), tests.end(), [](const OwnTest& a, const OwnTest& b) {
    return a.finished != b.finished ? a.finished < b.finished : a.name < b.name;
  });
  const auto fail = [&outcome](platform::Error error) {
    outcome.error = error.kind;
    outcome.systemCode = error.code;
    return outcome;
  };
  platform::SharedFile log;
  platform::SharedFile details;
  const auto teachers = platform::SharedFile::Makes::ForTeachers;
  if (const platform::Error error = log.Open(resultsPath, deadline, true, teachers)) {
    return fail(error);
  }
  if (const platform::Error error =
          details.Open(record::DetailsFilePath(resultsPath), deadline, true, teachers)) {
    return fail(error);
  }
  if (!log.readable() || !details.readable()) {
    return fail({platform::ErrorKind::NoPermission, 0});  // the teacher's account must read both
  }
  if (const platform::Error error = log.Lock(deadline)) {
    return fail(error);
  }
  std::int64_t size = 0;
  std::string held;
  if (const platform::Error error = details.Size(size)) {
    return fail(error);
  }
  if (const platform::Error error = details.ReadAt(0, static_cast<std::size_t>(size), held)) {
    return fail(error);
  }
  const std::vector<std::string> ids = IdsIn(held);
  std::int64_t logSize = 0;
  if (const platform::Error error = log.Size(logSize)) {
    return fail(error);
  }
  // A gathering that fails leaves both files as they were (the lock is held), so that a test
  // is never taken as gathered by its details alone.
  const auto undo = [&](platform::Error error) {
    outcome.gathered = 0;
    details.TruncateTo(size);
    log.TruncateTo(logSize);
    return fail(error);
  };
  for (const OwnTest& test : tests) {
    if (std::binary_search(ids.begin(), ids.end(), test.id)) {
      ++outcome.alreadyIn;
      continue;
    }
    bool cutBack = false;
    if (!test.details.empty()) {
      const platform::Placement placed = platform::PlaceAtEnd(details, "\n");
      if (placed.error) {
        return undo(placed.error);
      }
      if (const platform::Error error =
              platform::AppendAt(details, placed, test.details, cutBack)) {
        return undo(error);
      }
    }
    if (!test.record.empty()) {
      const platform::Placement placed = platform::PlaceAtEnd(log, "\r\n");
      if (placed.error) {
        return undo(placed.error);
      }
      if (const platform::Error error = platform::AppendAt(log, placed, test.record, cutBack)) {
        return undo(error);
      }
    }
    ++outcome.gathered;
  }
  platform::Error error = log.Sync();
  if (!error) {
    error = details.Sync();  // the details last: their ids say the records are in
  }
  if (error) {
    return undo(error);  // the files stay for the next gathering
  }
  for (const OwnTest& test : tests) {
    if (platform::RemoveFile(folder, test.name)) {
      ++outcome.left;
    }
  }
  details.Close();
  log.Close();
  return outcome;
}

std::string GatherOutcome::DescribeInRussian() const {
  std::string text;
  if (!Done()) {
    text = "Результаты не собраны в файл " + path + ": " +
           platform::Reason(error, platform::NameOf(path));
    if (systemCode != 0) {
      text += " (код " + std::to_string(systemCode) + ")";
    }
    return text + ". Файлы результатов остались на месте.";
  }
  if (gathered == 0 && alreadyIn == 0 && left == 0) {
    return "Отдельных файлов результатов рядом с " + path + " нет.";
  }
  text = "В файл " + path + " дописано результатов: " + std::to_string(gathered) + ".";
  if (alreadyIn > 0) {
    text += "\nУже были в нём (их файлы удалены): " + std::to_string(alreadyIn) + ".";
  }
  if (left > 0) {
    text += "\nНе удалось прочитать или удалить файлов: " + std::to_string(left) +
            "; они остались в папке.";
  }
  return text;
}

}  // namespace journal
