#include "Sources.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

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
      Add(folder / PathOf(stem + ".txt"));
    }
    for (const fs::path& sub : folders) {
      Folder(sub, depth + 1);
    }
  }
};

// What tells a record from another: its fields as written, hashed (64 bits: among a school's
// records two different ones practically never share a hash). `key` is the room it is made in.
std::uint64_t RecordKey(const Document& document, const Entry& e, std::string& key) {
  key.clear();
  if (!e.isRecord) {
    key = e.torn ? "t" : "n";
    key += document.Raw(e.text);
    return std::hash<std::string>()(key);
  }
  const Record& r = e.record;
  key = "r";
  key += document.Raw(r.surname);
  key += '\n';
  key += document.Raw(r.firstName);
  key += '\n';
  key += document.Raw(r.klass);
  for (const int figure : {r.variant, r.right, r.wrong, r.total, r.grade}) {
    key += '\n';
    key += std::to_string(figure);
  }
  return std::hash<std::string>()(key);
}

// Where the line holding byte `at` starts.
std::size_t LineStart(std::string_view bytes, std::size_t at) {
  while (at > 0 && bytes[at - 1] != '\n' && bytes[at - 1] != '\r') {
    --at;
  }
  return at;
}

std::size_t EntryStart(std::string_view bytes, const Entry& e) {
  return LineStart(bytes, e.isRecord ? e.record.surname.at : e.text.at);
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

SourceFile ReadSource(const std::string& path, bool withAttempts) {
  SourceFile source;
  source.path = path;
  source.read = ReadResultsFile(path);
  std::error_code error;
  source.attemptsBeside =
      fs::exists(PathOf(record::DetailsFilePath(path)), error) || !OwnTestsSignature(path).empty();
  if (withAttempts) {
    ReadAttempts(source);
  }
  return source;
}

void ReadAttempts(SourceFile& source) {
  source.attempts = ReadDetailsBeside(source.path);
  source.attemptOf = Pair(source.read.document, source.attempts).attemptOf;
  source.attemptsRead = true;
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

void ReadAttempts(std::vector<SourceFile>& sources) {
  SideBySide(sources.size(), [&](std::size_t i) { ReadAttempts(sources[i]); });
}

Merged Merge(const std::vector<SourceFile>& files) {
  Merged merged;
  if (files.size() == 1) {
    // One file is shown as it is read.
    merged.document = files[0].read.document;
    merged.attempts = files[0].attempts;
    merged.fileOf.assign(merged.document.entries().size(), 0);
    merged.lineOf.reserve(merged.document.entries().size());
    for (const Entry& e : merged.document.entries()) {
      merged.lineOf.push_back(e.line);
    }
    return merged;
  }
  // The pieces of each file kept, in order, and where each starts in the merged bytes.
  struct Piece {
    std::size_t at;  // in the merged bytes
    std::uint32_t file;
    std::uint32_t line;  // of its first entry, in its file
  };
  std::vector<Piece> pieces;
  std::string bytes;
  // The ids are the sources' own, which outlive the merge.
  std::size_t attemptCount = 0;
  for (const SourceFile& file : files) {
    attemptCount += file.attempts.size();
  }
  std::unordered_set<std::string_view> ids(attemptCount);
  std::unordered_set<std::string_view> attemptIds(attemptCount);  // of the attempts kept
  merged.attempts.reserve(attemptCount);
  std::unordered_map<std::uint64_t, std::size_t> most;  // a record's count in one file, at most
  std::string room;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const Document& document = files[f].read.document;
    const std::vector<Details>& attempts = files[f].attempts;
    for (const Details& a : attempts) {
      if (a.id.empty() || attemptIds.insert(a.id).second) {
        merged.attempts.push_back(a);
      }
    }
    if (!files[f].read.ok || document.entries().empty()) {
      continue;
    }
    const std::vector<int>& attemptOf = files[f].attemptOf;
    const bool idsToCome = !files[f].attemptsRead && files[f].attemptsBeside;
    std::unordered_map<std::uint64_t, std::size_t> counts(document.entries().size());
    const std::string_view raw = document.bytes();
    const Entries& entries = document.entries();
    bool open = false;  // whether the last entry was kept, so a piece runs on
    for (std::size_t e = 0; e < entries.size(); ++e) {
      bool keep = true;
      const std::uint64_t key = RecordKey(document, entries[e], room);
      const std::size_t count = ++counts[key];
      const int attempt = e < attemptOf.size() ? attemptOf[e] : -1;
      if (attempt >= 0 && !attempts[static_cast<std::size_t>(attempt)].id.empty()) {
        keep = ids.insert(attempts[static_cast<std::size_t>(attempt)].id).second;
      } else if (const auto it = most.find(key); !idsToCome && it != most.end()) {
        keep = count > it->second;
      }
      if (!keep) {
        ++merged.dropped;
        open = false;
        continue;
      }
      const std::size_t from = EntryStart(raw, entries[e]);
      const std::size_t to = e + 1 < entries.size() ? EntryStart(raw, entries[e + 1]) : raw.size();
      if (!open) {
        bytes += LineEndAfter(bytes);
        pieces.push_back({bytes.size(), static_cast<std::uint32_t>(f), entries[e].line});
        open = true;
      }
      bytes.append(raw.substr(from, to - from));
    }
    for (auto& [key, count] : counts) {
      std::size_t& at = most[key];
      at = std::max(at, count);
    }
  }
  merged.document = Document::Parse(std::move(bytes));
  // Each entry is of the piece it starts in; its line in its file counts on from the piece's.
  const Entries& entries = merged.document.entries();
  merged.fileOf.resize(entries.size());
  merged.lineOf.resize(entries.size());
  std::size_t p = 0;
  std::ptrdiff_t shift = 0;
  std::size_t shifted = pieces.size();  // the piece `shift` is of
  const std::string_view all = merged.document.bytes();
  for (std::size_t e = 0; e < entries.size(); ++e) {
    const std::size_t at = EntryStart(all, entries[e]);
    while (p + 1 < pieces.size() && pieces[p + 1].at <= at) {
      ++p;
    }
    if (pieces.empty()) {
      break;
    }
    if (shifted != p) {
      shifted = p;
      shift = static_cast<std::ptrdiff_t>(pieces[p].line) -
              static_cast<std::ptrdiff_t>(entries[e].line);
    }
    merged.fileOf[e] = pieces[p].file;
    merged.lineOf[e] =
        static_cast<std::uint32_t>(static_cast<std::ptrdiff_t>(entries[e].line) + shift);
  }
  return merged;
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

}  // namespace journal
