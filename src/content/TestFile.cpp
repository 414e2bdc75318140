/*
 * Finds test files in a folder, reads one whole and hands its bytes to the reader for its kind,
 * published or GIFT. LoadTestFile puts the outcome into a TestFile, where a failure to read the
 * file and errors in its text are kept apart. Title and Problem then turn that into words for the
 * user.
 */
#include "TestFile.h"

#include <algorithm>
#include <set>

#include "GiftCheck.h"
#include "PublishedTest.h"
#include "platform/File.h"

namespace content {

namespace {

constexpr std::string_view kExtension = ".gift";

// ASCII only: the bytes of a Cyrillic letter in UTF-8 are all above 'Z' or negative as char, so
// they pass unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the name's side is lowered, so the extension must be given in lower case. A name that is
// nothing but the extension does not match.
bool EndsWith(std::string_view name, std::string_view extension) {
  if (name.size() <= extension.size()) {
    return false;
  }
  const std::string_view tail = name.substr(name.size() - extension.size());
  return std::equal(tail.begin(), tail.end(), extension.begin(),
                    [](char a, char b) { return Lower(a) == b; });
}

// The name without its test file's extension, in lower case (ASCII) for comparing.
std::string StemKey(std::string_view name, std::string_view extension) {
  // The name must already have passed EndsWith with this extension, or the subtraction could wrap.
  // "Test1.GIFT" and "test1.mtest" both give "test1".
  std::string stem(name.substr(0, name.size() - extension.size()));
  std::transform(stem.begin(), stem.end(), stem.begin(), Lower);
  return stem;
}

}  // namespace

bool IsPublishedPath(std::string_view path) {
  return EndsWith(path, kPublishedExtension);
}

GiftRead ReadTestBytes(std::string_view path, std::string_view bytes) {
  // The bytes are looked at too, so a published test renamed to ".gift" still goes to its own
  // reader.
  return IsPublishedPath(path) || LooksPublished(bytes) ? ReadPublishedTest(bytes)
                                                        : ReadGiftTest(bytes);
}

std::string TestFile::Title() const {
  if (!read.test.title.empty()) {
    return read.test.title;
  }
  std::string name = platform::NameOf(path);
  // The order matters for a double extension: "a.mtest.gift" loses both and becomes "a", while
  // "a.gift.mtest" loses only the last.
  for (const std::string_view extension : {kExtension, kPublishedExtension}) {
    if (EndsWith(name, extension)) {
      name.resize(name.size() - extension.size());
    }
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
  // With eight errors and shown at 5, five are listed and the rest are told as "и ещё 3 ошибки".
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
  file.read = ReadTestBytes(path, file.bytes);
  return file;
}

std::vector<std::string> TestFilesIn(const std::string& folder, TestFiles which) {
  std::vector<std::string> found;
  const std::vector<std::string> names = platform::ListFolder(folder);
  // A published test stands in for its GIFT file: the teacher's own, which should not be there.
  std::set<std::string> published;
  // All published stems are gathered before any file is chosen, so the order in which the folder
  // is listed does not matter.
  for (const std::string& name : names) {
    if (EndsWith(name, kPublishedExtension)) {
      published.insert(StemKey(name, kPublishedExtension));
    }
  }
  for (const std::string& name : names) {
    const bool gift = EndsWith(name, kExtension);
    // The file's kind is asked last, so the disk is touched only for names that passed the tests
    // before it. A folder named "x.gift" is dropped here.
    if ((gift || EndsWith(name, kPublishedExtension)) &&
        !(which == TestFiles::Offered && gift && published.count(StemKey(name, kExtension)) > 0) &&
        platform::KindOf(platform::Join(folder, name)) == platform::Kind::File) {
      found.push_back(platform::Join(folder, name));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace content
