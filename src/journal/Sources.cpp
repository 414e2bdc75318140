#include "Sources.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "Pairing.h"
#include "platform/File.h"
#include "record/Folder.h"
#include "record/Record.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace journal {

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// What a folder's own names make of it: its results files, in name order.
struct Search {
  std::vector<std::string> files;
  std::set<std::string> seen;  // by the path without its last link resolved, each once
  std::size_t entries = 0;
  bool cutShort = false;

  void Add(const fs::path& file) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(file, error);
    const std::string key = Utf8Of(error ? file : canonical);
    if (seen.insert(key).second) {
      files.push_back(Utf8Of(file));
    }
  }

  void Folder(const fs::path& folder, int depth) {
    if (depth > kMaxFindDepth) {
      cutShort = true;
      return;
    }
    std::vector<fs::path> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (++entries > kMaxFindEntries) {
        cutShort = true;
        break;
      }
      names.push_back(it->path());
    }
    std::sort(names.begin(), names.end());
    const bool inRezultat = folder.filename() == PathOf("rezultat");
    std::set<std::string> stems;  // of a drop box's own files, whose results file may be missing
    std::vector<fs::path> folders;
    for (const fs::path& name : names) {
      const fs::file_status status = fs::symlink_status(name, error);
      if (error || fs::is_symlink(status)) {
        continue;  // a link could lead out of the folder, or round in a loop
      }
      if (fs::is_directory(status)) {
        folders.push_back(name);
        continue;
      }
      if (!fs::is_regular_file(status)) {
        continue;  // a FIFO or a device is never read
      }
      const std::string leaf = Utf8Of(name.filename());
      if (!EndsWith(leaf, ".txt")) {
        continue;
      }
      const std::string stem = leaf.substr(0, leaf.size() - 4);
      // A drop box's own file "<stem>-ID.txt" belongs to "<stem>.txt", which reads it.
      if (const std::size_t dash = stem.rfind('-');
          dash != std::string::npos && record::IsTestId(stem.substr(dash + 1)) &&
          record::IsOwnFileName(leaf, nullptr, stem.substr(0, dash))) {
        stems.insert(stem.substr(0, dash));
        continue;
      }
      if (stem == "rez" || (inRezultat && record::IsResultsStem(stem)) ||
          LooksLikeResultsFile(Utf8Of(name))) {
        Add(name);
      }
    }
    for (const std::string& stem : stems) {
      // Missing, it is read as the own files alone; a link or a FIFO in its place never.
      const fs::path results = folder / PathOf(stem + ".txt");
      const fs::file_status status = fs::symlink_status(results, error);
      if (!fs::exists(status) || fs::is_regular_file(status)) {
        Add(results);
      }
    }
    for (const fs::path& sub : folders) {
      Folder(sub, depth + 1);
    }
  }
};

// FNV-1a, 64 bits, fed piece by piece.
struct Fnv {
  std::uint64_t hash = 14695981039346656037ull;
  void Add(std::string_view bytes) {
    for (const char c : bytes) {
      Add(c);
    }
  }
  void Add(char c) { hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull; }
  void Add(int figure) {
    Add('\n');
    for (int shift = 0; shift < 32; shift += 8) {
      Add(static_cast<char>(static_cast<unsigned>(figure) >> shift));
    }
  }
};

// What tells a record from another: its fields as written, hashed (64 bits: among a school's
// records two different ones practically never share a hash).
std::uint64_t RecordKey(const Document& document, const Entry& e) {
  Fnv key;
  if (!e.isRecord) {
    key.Add(e.torn ? 't' : 'n');
    key.Add(document.Raw(e.text));
    return key.hash;
  }
  const Record& r = e.record;
  key.Add('r');
  key.Add(document.Raw(r.surname));
  key.Add('\n');
  key.Add(document.Raw(r.firstName));
  key.Add('\n');
  key.Add(document.Raw(r.klass));
  for (const int figure : {r.variant, r.right, r.wrong, r.total, r.grade}) {
    key.Add(figure);
  }
  return key.hash;
}

std::uint64_t IdKey(std::string_view id) {
  Fnv key;
  key.Add(id);
  return key.hash;
}

// The keys of the entries from `from` on, and how many of each the file has.
void AddKeys(SourceFile& source, std::size_t from) {
  const Document& document = source.read.document;
  const std::size_t count = document.entries().size();
  source.keys.resize(count);
  source.nth.resize(count);
  source.counts.Reserve(count);
  for (std::size_t e = from; e < count; ++e) {
    source.keys[e] = RecordKey(document, document.entries()[e]);
    source.nth[e] = ++source.counts[source.keys[e]];
  }
}

}  // namespace

FoundFiles FindResultsFiles(const std::vector<std::string>& inputs) {
  FoundFiles found;
  Search search;
  for (const std::string& input : inputs) {
    std::error_code error;
    const fs::path path = PathOf(input);
    if (fs::is_directory(fs::status(path, error)) && !error) {
      const std::size_t before = search.files.size();
      search.Folder(path, 0);
      if (search.files.size() == before && found.message.empty()) {
        found.message = "В папке " + input + " нет ни одного файла результатов.";
      }
    } else {
      search.Add(path);  // a file, or one still to come: read as a results file
    }
  }
  found.files = std::move(search.files);
  found.cutShort = search.cutShort;
  return found;
}

bool LooksLikeResultsFile(const std::string& path) {
  // Through the platform's reader, which opens without waiting and takes a regular file only:
  // a pipe or a device planted in the folder is refused at once, never read from. A file past
  // the limit is no copy of a class's results.
  constexpr std::uint64_t kLargestToLookAt = 16 << 20;
  const platform::ReadResult read = platform::ReadFrom(path, 0, kLargestToLookAt);
  if (read.error) {
    return false;
  }
  std::string_view head = std::string_view(read.bytes).substr(0, 4096);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") {
    head.remove_prefix(3);
  }
  while (!head.empty() && (head.front() == '\r' || head.front() == '\n')) {
    head.remove_prefix(1);
  }
  const std::string cp = text::EncodeCp1251(record::kSurname);
  return head.substr(0, cp.size()) == cp ||
         head.substr(0, record::kSurname.size()) == record::kSurname;
}

namespace {

// The details lines of the tests a file keeps in files of their own; none without them.
std::string OwnDetails(const std::string& path) {
  return OwnTestsSignature(path).empty() ? std::string() : ReadOwnTests(path).details;
}

}  // namespace

SourceFile ReadSource(const std::string& path, bool withAttempts) {
  SourceFile source;
  source.path = path;
  source.read = ReadResultsFile(path);
  AddKeys(source, 0);
  std::error_code error;
  source.attemptsBeside =
      fs::exists(PathOf(record::DetailsFilePath(path)), error) || !OwnTestsSignature(path).empty();
  if (withAttempts) {
    ReadAttempts(source);
  }
  return source;
}

SourceAttempts ReadAttemptsOf(const SourceFile& source) {
  SourceAttempts read;
  read.details.Refresh(record::DetailsFilePath(source.path), OwnDetails(source.path));
  read.pairer.AddAttempts(read.details.attempts());
  read.pairer.AddRecords(source.read.document, 0);
  return read;
}

void TakeAttempts(SourceFile& source, SourceAttempts attempts) {
  source.details = std::move(attempts.details);
  source.pairer = std::move(attempts.pairer);
  source.attemptsRead = true;
}

void ReadAttempts(SourceFile& source) {
  TakeAttempts(source, ReadAttemptsOf(source));
}

bool ReadOn(SourceFile& source) {
  Document& document = source.read.document;
  if (!source.read.ok || !source.attemptsRead || document.bytes().empty() ||
      document.settled() != document.entries().size() || !OwnTestsSignature(source.path).empty()) {
    return false;
  }
  FollowOutcome next = ReadFollowing(source.path, document);
  if (!next.grew) {
    return false;
  }
  const std::size_t before = document.entries().size();
  document.Append(next.more);
  source.read.fileBytes = document.bytes().size();
  AddKeys(source, before);
  if (source.details.Refresh(record::DetailsFilePath(source.path)) ==
      DetailsFile::Change::Replaced) {
    return false;
  }
  source.attemptsBeside = source.attemptsBeside || !source.details.attempts().empty();
  source.pairer.AddAttempts(source.details.attempts());
  source.pairer.AddRecords(document, before);
  return true;
}

namespace {

// Runs `each(i)` for every i below `count`, on up to 8 threads.
template <class Each>
void SideBySide(std::size_t count, const Each& each) {
  const std::size_t threads =
      std::min<std::size_t>(count, std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i; (i = next++) < count;) {
      each(i);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t) {
    pool.emplace_back(work);
  }
  work();
  for (std::thread& t : pool) {
    t.join();
  }
}

}  // namespace

std::vector<SourceFile> ReadSources(const std::vector<std::string>& paths, bool withAttempts) {
  std::vector<SourceFile> sources(paths.size());
  SideBySide(paths.size(), [&](std::size_t i) { sources[i] = ReadSource(paths[i], withAttempts); });
  return sources;
}

std::vector<SourceAttempts> ReadAttemptsOf(const std::vector<const SourceFile*>& sources) {
  std::vector<SourceAttempts> read(sources.size());
  SideBySide(sources.size(), [&](std::size_t i) { read[i] = ReadAttemptsOf(*sources[i]); });
  return read;
}

// What the merge has decided so far, to decide what comes next by the same rule.
struct Merger::State {
  HashCounts shown;  // by record key: how many of it are shown (the most one file has)
  HashCounts ids;    // by id: the attempts whose record is shown
  HashCounts given;  // by id: the attempts given
  // By file: its records decided with no attempt to tell (the entry, and whether it is shown in
  // the top bit); one whose attempt comes later is decided again by it.
  std::vector<std::vector<std::uint32_t>> open;
  std::size_t dropped = 0;

  static constexpr std::uint32_t kShown = 1u << 31;

  // Whether entry `e` of file `f` is shown.
  bool Decide(const SourceFile& file, std::size_t f, std::size_t e, bool idsToCome) {
    const std::uint32_t count = file.nth[e];
    std::uint32_t& most = shown[file.keys[e]];
    const int attempt = file.attemptOf(e);
    if (attempt >= 0 && !file.attempts()[static_cast<std::size_t>(attempt)].id.empty()) {
      most = std::max(most, count);
      return ids[IdKey(file.attempts()[static_cast<std::size_t>(attempt)].id)]++ == 0;
    }
    const bool keep = idsToCome || count > most;
    most = std::max(most, count);
    if (file.read.document.entries()[e].isRecord) {
      open[f].push_back(static_cast<std::uint32_t>(e) | (keep ? kShown : 0));
    }
    return keep;
  }

  // Takes the attempts of file `f` from `from` on that are not given yet.
  void Give(const SourceFile& file, std::size_t from, std::vector<Details>& attempts) {
    for (std::size_t i = from; i < file.attempts().size(); ++i) {
      const Details& a = file.attempts()[i];
      if (a.id.empty() || given[IdKey(a.id)]++ == 0) {
        attempts.push_back(a);
      }
    }
  }
};

Merger::Merger() : state_(std::make_unique<State>()) {}
Merger::~Merger() = default;
Merger::Merger(Merger&&) noexcept = default;
Merger& Merger::operator=(Merger&&) noexcept = default;

std::size_t Merger::dropped() const {
  return state_->dropped;
}

Merged Merger::Merge(const std::vector<SourceFile>& files) {
  state_ = std::make_unique<State>();
  State& state = *state_;
  state.open.resize(files.size());
  Merged merged;
  if (files.size() == 1) {
    // One file is shown as it is read.
    merged.document = files[0].read.document;
    merged.attempts = files[0].attempts();
    merged.fileOf.assign(merged.document.entries().size(), 0);
    merged.lineOf.reserve(merged.document.entries().size());
    for (const Entry& e : merged.document.entries()) {
      merged.lineOf.push_back(e.line);
    }
    return merged;
  }
  // The runs of each file's entries kept, in order.
  std::vector<Document::Run> runs;
  std::vector<std::uint32_t> runFile;
  std::size_t entryCount = 0;
  for (const SourceFile& file : files) {
    entryCount += file.read.document.entries().size();
  }
  state.shown.Reserve(entryCount);
  for (std::size_t f = 0; f < files.size(); ++f) {
    const Document& document = files[f].read.document;
    state.Give(files[f], 0, merged.attempts);
    if (!files[f].read.ok || document.entries().empty()) {
      continue;
    }
    const bool idsToCome = !files[f].attemptsRead && files[f].attemptsBeside;
    const std::size_t count = document.entries().size();
    bool open = false;  // whether the last entry was kept, so a run goes on
    for (std::size_t e = 0; e < count; ++e) {
      if (!state.Decide(files[f], f, e, idsToCome)) {
        ++state.dropped;
        open = false;
        continue;
      }
      if (!open) {
        runs.push_back({&document, e, e});
        runFile.push_back(static_cast<std::uint32_t>(f));
        open = true;
      }
      runs.back().end = e + 1;
    }
  }
  merged.dropped = state.dropped;
  merged.document = Document::Join(runs);
  merged.fileOf.reserve(merged.document.entries().size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    merged.fileOf.insert(merged.fileOf.end(), runs[r].end - runs[r].first, runFile[r]);
  }
  merged.lineOf.reserve(merged.document.entries().size());
  for (const Entry& e : merged.document.entries()) {
    merged.lineOf.push_back(e.line);
  }
  return merged;
}

std::optional<Merger::More> Merger::Add(const SourceFile& file, std::size_t index,
                                        std::size_t fromEntry, std::size_t fromAttempt,
                                        std::string_view end) {
  State& state = *state_;
  if (index >= state.open.size() || state.open.size() < 2) {
    return std::nullopt;
  }
  More more;
  state.Give(file, fromAttempt, more.attempts);
  // A record decided with no attempt to tell whose attempt has come: shown or not as its id
  // would have had it, or merged afresh.
  std::vector<std::uint32_t>& open = state.open[index];
  std::size_t kept = 0;
  for (const std::uint32_t item : open) {
    const std::size_t e = item & ~State::kShown;
    const int attempt = file.attemptOf(e);
    if (attempt < 0 || file.attempts()[static_cast<std::size_t>(attempt)].id.empty()) {
      open[kept++] = item;
      continue;
    }
    std::uint32_t& id = state.ids[IdKey(file.attempts()[static_cast<std::size_t>(attempt)].id)];
    if (((item & State::kShown) != 0) != (id == 0)) {
      return std::nullopt;  // shown once already from another file, or left out for its twin
    }
    ++id;
  }
  open.resize(kept);
  const Document& document = file.read.document;
  const std::string_view raw = document.bytes();
  const Entries& entries = document.entries();
  for (std::size_t e = fromEntry; e < entries.size(); ++e) {
    if (!state.Decide(file, index, e, false)) {
      ++state.dropped;
      continue;
    }
    if (more.bytes.empty()) {
      more.bytes = LineEndAfter(end);
    }
    const std::size_t from = document.StartOf(e);
    const std::size_t to = e + 1 < entries.size() ? document.StartOf(e + 1) : raw.size();
    more.bytes.append(raw.substr(from, to - from));
    more.lineOf.push_back(entries[e].line);
  }
  return more;
}

Merged Merge(const std::vector<SourceFile>& files) {
  return Merger().Merge(files);
}

std::vector<std::string> FileNames(const std::vector<std::string>& paths) {
  // With '/' between the folders whatever the system, as the window's paths are written.
  std::vector<std::string> generic;
  for (const std::string& path : paths) {
    std::error_code error;
    const fs::path absolute = fs::absolute(PathOf(path), error);
    const std::u8string text =
        (error ? PathOf(path) : absolute).lexically_normal().generic_u8string();
    generic.emplace_back(text.begin(), text.end());
  }
  std::string common;
  if (!generic.empty()) {
    common =
        generic.front().substr(0, std::min(generic.front().rfind('/'), generic.front().size()));
  }
  for (const std::string& path : generic) {
    while (!common.empty() && !path.starts_with(common + '/')) {
      const std::size_t slash = common.rfind('/');
      common = slash != std::string::npos && slash > 0 ? common.substr(0, slash) : std::string();
    }
  }
  std::vector<std::string> names;
  for (const std::string& path : generic) {
    fs::path name = PathOf(common.empty() ? path : path.substr(common.size() + 1));
    std::string shown = Utf8Of(name.make_preferred());
    if (!text::IsValidUtf8(shown)) {
      // A POSIX name need be no UTF-8: shown, a byte that is none is the replacement mark.
      std::string valid;
      for (const char32_t c : text::DecodeUtf8(shown)) {
        text::AppendUtf8(valid, c);
      }
      shown = std::move(valid);
    }
    names.push_back(std::move(shown));
  }
  return names;
}

std::string FilesCount(std::size_t count) {
  const std::size_t ten = count % 10;
  const std::size_t hundred = count % 100;
  const char* word = hundred >= 11 && hundred <= 14 ? "файлов"
                     : ten == 1                     ? "файл"
                     : ten >= 2 && ten <= 4         ? "файла"
                                                    : "файлов";
  return std::to_string(count) + " " + word;
}

std::string FilesCountAfterOf(std::size_t count) {
  const bool one = count % 10 == 1 && count % 100 != 11;
  return std::to_string(count) + (one ? " файла" : " файлов");
}

}  // namespace journal
