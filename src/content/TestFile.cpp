#include "TestFile.h"

#include <algorithm>

#include "GiftCheck.h"
#include "platform/File.h"

namespace content {

namespace {

constexpr std::string_view kExtension = ".gift";

bool EndsWithExtension(std::string_view name) {
  if (name.size() <= kExtension.size()) {
    return false;
  }
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

std::string TestFile::Title() const {
  if (!read.test.title.empty()) {
    return read.test.title;
  }
  std::string name = platform::NameOf(path);
  if (EndsWithExtension(name)) {
    name.resize(name.size() - kExtension.size());
  }
  return name;
}

std::string TestFile::Problem(std::size_t shown) const {
  if (!error.empty()) {
    return "Не удалось открыть тест " + path + ": " + error + ".";
  }
  if (read.ok()) {
    return {};
  }
  std::string text = "В файле теста " + path + " есть ошибки, тест не начат:\n";
  for (std::size_t e = 0; e < read.errors.size() && e < shown; ++e) {
    text += "строка " + std::to_string(read.errors[e].line) + ", столбец " +
            std::to_string(read.errors[e].column) + ": " + read.errors[e].reason + "\n";
  }
  if (read.errors.size() > shown) {
    text += "и ещё " +
            CountOf(static_cast<int>(read.errors.size() - shown), "ошибка", "ошибки", "ошибок") +
            ".\n";
  }
  text += "Проверьте файл: mathtest --check ФАЙЛ";
  return text;
}

TestFile LoadTestFile(const std::string& path) {
  TestFile file;
  file.path = path;
  platform::ReadResult read = platform::ReadWhole(path, kLargestTestFile);
  if (read.error) {
    file.error = WhyUnreadable(path, read.error);
    return file;
  }
  file.bytes = std::move(read.bytes);
  file.read = ReadGiftTest(file.bytes);
  return file;
}

std::vector<std::string> TestFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const std::string& name : platform::ListFolder(folder)) {
    if (EndsWithExtension(name) &&
        platform::KindOf(platform::Join(folder, name)) == platform::Kind::File) {
      found.push_back(platform::Join(folder, name));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace content
