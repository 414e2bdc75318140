#include "OwnTests.h"

#include <algorithm>
#include <set>

#include "Details.h"
#include "Pairing.h"
#include "platform/File.h"
#include "record/Folder.h"
#include "record/ResultsFile.h"

namespace journal {

namespace {

// No test of the program's comes near this: a record and a details line of typed names.
constexpr std::uint64_t kMaxOwnFileBytes = 256 << 10;

// The names of the files of their own beside a results file, those of its stem alone, sorted.
std::vector<std::string> OwnNames(const std::string& resultsPath) {
  std::vector<std::string> names;
  const std::string stem = record::StemOfResultsFile(resultsPath);
  if (stem.empty()) {
    return names;  // a file the test program never writes has none
  }
  for (std::string& name : platform::ListFolder(platform::FolderOf(resultsPath))) {
    if (record::IsOwnFileName(name, nullptr, stem) ||
        record::IsOwnDetailsFileName(name, nullptr, stem)) {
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

bool ReadOwn(const std::string& path, std::string& bytes, bool& readable) {
  platform::ReadResult read = platform::ReadWhole(path, kMaxOwnFileBytes);
  readable = !read.error || read.error.kind == platform::ErrorKind::TooLarge;  // too large: no test
  bytes = std::move(read.bytes);
  return !read.error;
}

// The id an own file of the stem is named by.
std::string IdOf(const std::string& name, const std::string& stem) {
  std::string id;
  if (!record::IsOwnFileName(name, &id, stem)) {
    record::IsOwnDetailsFileName(name, &id, stem);
  }
  return id;
}

// A file's test, or false when it holds none of the program's: one whole record (a .txt file),
// one details line naming the file's id.
bool TestOf(const std::string& name, const std::string& stem, const std::string& bytes,
            OwnTest& test, double& finished) {
  const std::string id = IdOf(name, stem);
  const bool withRecord = record::IsOwnFileName(name, nullptr, stem);
  test.name = name;
  const std::size_t brace = bytes.starts_with('{') ? 0 : bytes.find("\n{");
  const std::size_t split =
      brace == std::string::npos ? bytes.size() : brace + (brace == 0 ? 0 : 1);
  test.record = bytes.substr(0, split);
  test.details = bytes.substr(split);
  if (withRecord) {
    const record::Document document = record::Document::Parse(test.record);
    if (document.recordCount() != 1 || document.entries().size() != 1 ||
        !test.record.ends_with("\r\n")) {
      return false;
    }
  } else if (!test.record.empty()) {
    return false;
  }
  finished = 0;
  if (!test.details.empty()) {
    if (test.details.back() != '\n') {
      test.details += '\n';
    }
    const std::vector<record::Details> lines = record::ParseDetails(test.details);
    if (lines.size() != 1 || lines[0].id != id ||
        std::count(test.details.begin(), test.details.end(), '\n') != 1) {
      return false;
    }
    lines[0].FinishInstant(finished);
  }
  return withRecord || !test.details.empty();
}

}  // namespace

std::string LineEndAfter(std::string_view bytes) {
  if (bytes.empty() || bytes.back() == '\n') {
    return {};
  }
  return bytes.back() == '\r' ? "\n" : "\r\n";
}

std::string OwnTestsSignature(const std::string& resultsPath) {
  std::string signature;
  for (const std::string& name : OwnNames(resultsPath)) {
    signature += name + '\n';
  }
  return signature;
}

OwnTests ReadOwnTests(const std::string& resultsPath) {
  if (OwnNames(resultsPath).empty()) {
    return {};
  }
  const platform::ReadResult details =
      platform::ReadWhole(record::DetailsFilePath(resultsPath), kMaxFileBytes);
  const std::set<std::string> ids = IdsIn(details.bytes);
  // rez.txt is read only when a file's id stands in rez.jsonl, to see whether its record does
  // stand in rez.txt.
  const std::string stem = record::StemOfResultsFile(resultsPath);
  bool needResults = false;
  for (const std::string& name : OwnNames(resultsPath)) {
    std::string id;
    needResults = needResults || (record::IsOwnFileName(name, &id, stem) && ids.count(id) != 0);
  }
  const platform::ReadResult results =
      needResults ? platform::ReadWhole(resultsPath, kMaxFileBytes) : platform::ReadResult{};
  return ReadOwnTests(resultsPath, results.bytes, details.bytes);
}

OwnTests ReadOwnTests(const std::string& resultsPath, std::string_view results,
                      std::string_view details) {
  OwnTests own;
  const std::vector<std::string> names = OwnNames(resultsPath);
  if (names.empty()) {
    return own;
  }
  const std::set<std::string> ids = IdsIn(details);
  std::set<std::string> paired;  // ids whose details line pairs with a record of rez.txt
  bool pairedKnown = false;
  struct Found {
    OwnTest test;
    std::string id;
    double finished = 0;
  };
  std::vector<Found> found;
  const std::string folder = platform::FolderOf(resultsPath);
  const std::string stem = record::StemOfResultsFile(resultsPath);
  for (const std::string& name : names) {
    const std::string path = platform::Join(folder, name);
    std::string bytes;
    bool readable = true;
    if (platform::KindOf(path) != platform::Kind::File) {
      own.invalid.push_back(name);  // a folder, a link or a pipe put there under such a name
      continue;
    }
    if (!ReadOwn(path, bytes, readable)) {
      (readable ? own.invalid : own.unreadable).push_back(name);
      continue;
    }
    Found f;
    if (!TestOf(name, stem, bytes, f.test, f.finished)) {
      own.invalid.push_back(name);
      continue;
    }
    f.id = IdOf(name, stem);
    if (ids.count(f.id) != 0) {
      if (f.test.record.empty()) {
        own.gathered.push_back(name);  // its details line is in rez.jsonl, its record in rez.txt
        continue;
      }
      if (!pairedKnown) {
        pairedKnown = true;
        const record::Document document = record::Document::Parse(std::string(results));
        const std::vector<record::Details> lines = record::ParseDetails(details);
        const Pairing pairing = Pair(document, lines);
        for (const int line : pairing.attemptOf) {
          if (line >= 0) {
            paired.insert(lines[static_cast<std::size_t>(line)].id);
          }
        }
      }
      if (paired.count(f.id) != 0) {
        own.gathered.push_back(name);
        continue;
      }
      f.test.details.clear();  // rez.jsonl holds the line; rez.txt lacks the record
    }
    found.push_back(std::move(f));
  }
  // A details line alone and the same test's record with that line: the pair is the test.
  std::set<std::string> withRecord;
  for (const Found& f : found) {
    if (!f.test.record.empty()) {
      withRecord.insert(f.id);
    }
  }
  std::erase_if(found, [&](const Found& f) {
    const bool twice = f.test.record.empty() && withRecord.count(f.id) != 0;
    if (twice) {
      own.gathered.push_back(f.test.name);
    }
    return twice;
  });
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.finished < b.finished; });
  for (Found& f : found) {
    if (!f.test.record.empty()) {
      own.records += LineEndAfter(own.records) + f.test.record;
      ++own.records_;
    }
    own.details += f.test.details;
    own.tests.push_back(std::move(f.test));
  }
  return own;
}

}  // namespace journal
