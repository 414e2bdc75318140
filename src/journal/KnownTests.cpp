/*
 * Links attempts to the versions of the tests they were made from, finding test files by the
 * SHA-256 of their bytes. TestFinder caches files by path and keeps a second index from hash to
 * path, which Scan rebuilds from the files present. IdentifyMore gives each attempt an index into
 * `versions`, asks the finder for each version's test and picks one version to analyse. The title,
 * the notices and the plan for analysis are then drawn from that choice.
 */
#include "KnownTests.h"

#include <algorithm>
#include <limits>

#include "content/GiftCheck.h"
#include "content/QuestionBank.h"
#include "content/TestFile.h"
#include "platform/File.h"
#include "text/Sha256.h"

namespace journal {

// The order is a priority: when one test lies in several folders, TestFinder takes the copy from
// the earliest.
std::vector<std::string> TestFolders(const std::string& resultsPath,
                                     const std::string& programDir) {
  const std::string beside = platform::FolderOf(resultsPath);
  std::vector<std::string> folders;
  for (const std::string& folder : {beside, platform::FolderOf(beside), programDir}) {
    if (folder.empty()) {
      continue;
    }
    const bool known = std::any_of(folders.begin(), folders.end(), [&](const std::string& f) {
      // Plain comparison settles equal spellings; SameFile catches one folder written in two ways,
      // which would otherwise be scanned twice.
      return f == folder || platform::SameFile(f, folder);
    });
    if (!known) {
      folders.push_back(folder);
    }
  }
  return folders;
}

TestFinder::TestFinder(std::vector<std::string> folders) : folders_(std::move(folders)) {}

// A known hash is answered from the cache without looking at the disk; an unknown one costs a Scan
// on every call, so a test file added later can be found. Null means no hash, no such file, or a
// file whose text did not read as a test.
std::shared_ptr<const content::GiftTest> TestFinder::Find(const record::TestSource& source) {
  if (source.sha256.empty()) {
    return nullptr;
  }
  auto known = pathOf_.find(source.sha256);
  if (known == pathOf_.end()) {
    Scan(source.file);
    known = pathOf_.find(source.sha256);
    if (known == pathOf_.end()) {
      return nullptr;
    }
  }
  return byPath_[known->second].test;
}

void TestFinder::Scan(const std::string& missedName) {
  std::vector<std::string> present;
  for (const std::string& folder : folders_) {
    for (const std::string& path : content::TestFilesIn(folder, content::TestFiles::All)) {
      // Its size alone, without reading it: a file that kept its size is not read again,
      // unless it is the one the attempts name (an edit that kept the length).
      const platform::ReadResult sized = platform::ReadFrom(
          path, std::numeric_limits<std::uint64_t>::max(), content::kLargestTestFile);
      if (sized.error) {
        continue;
      }
      // Added before the cache check so that files skipped as unchanged still reach the hash
      // index; a failed load below takes its path out again.
      present.push_back(path);
      const auto cached = byPath_.find(path);
      if (cached != byPath_.end() && cached->second.size == sized.size &&
          platform::NameOf(path) != missedName) {
        continue;
      }
      const content::TestFile file = content::LoadTestFile(path);
      if (!file.error.empty()) {
        byPath_.erase(path);
        present.pop_back();
        continue;
      }
      Candidate candidate;
      // Size and hash come from the same loaded bytes, not from the earlier size query, so they
      // agree even if the file changed in between.
      candidate.size = file.bytes.size();
      candidate.sha256 = text::Sha256Hex(file.bytes);
      // The hash is kept even when the text has errors: Find then knows the file and returns null
      // without scanning again.
      if (file.read.ok()) {
        candidate.test = std::make_shared<const content::GiftTest>(file.read.test);
      }
      byPath_[path] = std::move(candidate);
    }
  }
  // The files there now; of a hash found in several, the first folder's.
  pathOf_.clear();
  for (const std::string& path : present) {
    pathOf_.try_emplace(byPath_[path].sha256, path);
  }
}

std::string TestVersion::Title() const {
  if (!source.title.empty()) {
    return source.title;
  }
  std::string name = source.file;
  constexpr std::string_view kExtension = ".gift";
  // Strictly longer, so a file named just ".gift" keeps its name rather than getting an empty
  // title.
  if (name.size() > kExtension.size()) {
    std::string tail = name.substr(name.size() - kExtension.size());
    std::transform(tail.begin(), tail.end(), tail.begin(), [](char c) {
      // Only ASCII letters are folded, whatever the locale: "Алгебра 7.GIFT" becomes "Алгебра 7".
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (tail == kExtension) {
      name.resize(name.size() - kExtension.size());
    }
  }
  return name;
}

// The pointer is owned by the version, so it must not outlive it. Null covers both an attempt not
// yet identified and a test that was not found.
const content::GiftTest* TestsOfAttempts::TestOf(std::size_t attempt) const {
  if (attempt >= versionOf.size()) {
    return nullptr;
  }
  return versions[static_cast<std::size_t>(versionOf[attempt])].test.get();
}

AnalysedTest TestsOfAttempts::ForAnalysis() const {
  const TestVersion* v = Analysed();
  if (v == nullptr) {
    return {{}, &session::TestPlan::BuiltIn()};
  }
  // A null plan tells the caller that the test was not found. Otherwise the pointer leads into
  // `versions`, and a later IdentifyMore that adds a version can invalidate it.
  return {v->source, v->test != nullptr ? &v->plan : nullptr};
}

std::string TestsOfAttempts::Title() const {
  const TestVersion* v = Analysed();
  return v == nullptr ? std::string() : v->Title();
}

std::vector<std::string> TestsOfAttempts::Notices() const {
  std::vector<std::string> notices;
  const TestVersion* analysed = Analysed();
  if (analysed == nullptr) {
    return notices;
  }
  if (analysed->test == nullptr) {
    notices.push_back("Файл теста «" + analysed->Title() +
                      "» не найден рядом с результатами: разбор заданий без формулировок.");
  }
  int others = 0;
  bool sameTest = true;  // every other version is of the same file or title
  for (const TestVersion& v : versions) {
    // Compared by address, which works because `analysed` points into this same vector.
    if (&v == analysed) {
      continue;
    }
    others += static_cast<int>(v.attempts);
    sameTest = sameTest && !v.BuiltIn() && !analysed->BuiltIn() &&
               (v.source.file == analysed->source.file || v.source.title == analysed->source.title);
  }
  if (others > 0) {
    const int tens = others % 100;
    // Russian takes the singular after 1, 21 and 101 but not after 11 or 111: 111 % 10 is 1, yet
    // 111 % 100 is 11.
    const bool one = others % 10 == 1 && tens != 11;
    notices.push_back(content::CountOf(others, "попытка", "попытки", "попыток") +
                      (one ? " сделана" : " сделаны") +
                      (sameTest ? " по другой редакции теста" : " по другому тесту") +
                      ": в разборе заданий " + (one ? "она не учтена." : "они не учтены."));
  }
  return notices;
}

TestsOfAttempts IdentifyTests(const std::vector<record::Details>& attempts, TestFinder& finder) {
  TestsOfAttempts tests;
  IdentifyMore(tests, attempts, finder);
  return tests;
}

// Handles only attempts past those already in `versionOf`, so `attempts` must begin with the same
// ones as in the last call; only a shorter list is noticed and starts everything afresh.
void IdentifyMore(TestsOfAttempts& tests, const std::vector<record::Details>& attempts,
                  TestFinder& finder) {
  if (tests.versionOf.size() > attempts.size()) {
    tests = {};  // of other attempts
  }
  const std::size_t known = tests.versions.size();
  for (std::size_t v = 0; v < known; ++v) {
    TestVersion& version = tests.versions[v];
    // Versions without a test are looked up again on each call, as the file may have been put
    // there since. The plan must be filled along with the test, because ForAnalysis hands it out
    // whenever the test is set.
    if (!version.BuiltIn() && version.test == nullptr) {
      version.test = finder.Find(version.source);
      if (version.test != nullptr) {
        version.plan = content::PlanOf(*version.test);
      }
    }
  }
  if (tests.versionOf.empty()) {
    tests.versionOf.reserve(attempts.size());  // a whole file's; more come one by one
  }
  for (std::size_t i = tests.versionOf.size(); i < attempts.size(); ++i) {
    const record::TestSource& source = attempts[i].source;
    // Versions are told apart by the hash alone: the title and the name may change with it.
    const auto same =
        std::find_if(tests.versions.begin(), tests.versions.end(), [&](const TestVersion& v) {
          // Sources without a hash have to match as a whole.
          return source.sha256.empty() ? v.source == source : v.source.sha256 == source.sha256;
        });
    // Taken before push_back, which invalidates `same`. When nothing matched, it equals the old
    // size, which is the index the new version gets.
    const auto version = static_cast<std::size_t>(same - tests.versions.begin());
    if (same == tests.versions.end()) {
      TestVersion v;
      v.source = source;
      if (v.BuiltIn()) {
        // A shared_ptr that owns nothing: it points to the built-in test, is not null, and never
        // deletes it.
        v.test = std::shared_ptr<const content::GiftTest>(std::shared_ptr<void>(),
                                                          &content::BuiltInTest());
      } else {
        v.test = finder.Find(source);
      }
      v.plan = v.BuiltIn() ? session::TestPlan::BuiltIn()
               : v.test    ? content::PlanOf(*v.test)
                           : session::TestPlan{};
      tests.versions.push_back(std::move(v));
    }
    ++tests.versions[version].attempts;
    // Attempts are visited in order, so this ends as the index of the version's last attempt.
    tests.versions[version].latest = i;
    tests.versionOf.push_back(static_cast<int>(version));
  }
  tests.analysed = -1;
  // The first pass considers only versions whose test was found, the second takes any if there
  // were none. With last attempts 4 (found) and 9 (not found), the first version wins; with
  // neither found, the second does. Without versions the choice stays -1.
  for (int pass = 0; pass < 2 && tests.analysed < 0; ++pass) {
    for (std::size_t v = 0; v < tests.versions.size(); ++v) {
      const bool known = tests.versions[v].test != nullptr;
      if ((pass == 1 || known) &&
          (tests.analysed < 0 ||
           tests.versions[v].latest >
               tests.versions[static_cast<std::size_t>(tests.analysed)].latest)) {
        tests.analysed = static_cast<int>(v);
      }
    }
  }
}

}  // namespace journal
