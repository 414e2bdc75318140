#pragma once

// Several results files as one class: a teacher brings one rez.txt (and its rez.jsonl) from
// each computer, or a USB stick with a folder per computer, and the journal shows them merged.
// One file is the same with one input: its document passes through unchanged.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Details.h"
#include "HashCounts.h"
#include "Journal.h"
#include "Pairing.h"

namespace journal {

// The results files an input names: a file is itself; a folder is searched below it, never
// through a symbolic link, at most kMaxFindDepth folders deep and kMaxFindEntries names read,
// for rez.txt, a teacher's test's "<stem>.txt" in a "rezultat" folder, a drop box's own files
// (as their results file, even before it exists) and any other ".txt" that starts as a record.
inline constexpr int kMaxFindDepth = 8;
inline constexpr std::size_t kMaxFindEntries = 20000;
struct FoundFiles {
  std::vector<std::string> files;  // in name order within each folder, each once
  bool cutShort = false;           // the depth or the count ran out
  std::string message;             // in Russian, when an input cannot be searched
};
FoundFiles FindResultsFiles(const std::vector<std::string>& inputs);

// Whether a file's first bytes are those of a results file: its first line a record's.
bool LooksLikeResultsFile(const std::string& path);

// One results file as read, with its attempts (its details file and its own files' lines)
// and which attempt each of its entries pairs with.
struct SourceFile {
  std::string path;
  ReadOutcome read;
  DetailsFile details;              // its attempts, read on as the file grows
  Pairer pairer;                    // its entries with its attempts
  std::vector<std::uint64_t> keys;  // by entry: what tells it from another (a hash of its fields)
  std::vector<std::uint32_t> nth;   // by entry: which of the file's entries of its key, from 1
  HashCounts counts;                // by key: how many entries of it the file has
  bool attemptsRead = false;        // the records alone are read at first, the attempts after
  bool attemptsBeside = false;      // a details file or own files are there to be read
  const std::vector<Details>& attempts() const { return details.attempts(); }
  int attemptOf(std::size_t entry) const { return pairer.attemptOf(entry); }
};
SourceFile ReadSource(const std::string& path, bool withAttempts = true);
// Reads the attempts of a file whose records were read, and pairs them with its records.
void ReadAttempts(SourceFile& source);
// Several, read side by side on the cores there are; in the order of `paths`.
std::vector<SourceFile> ReadSources(const std::vector<std::string>& paths,
                                    bool withAttempts = true);

// A file's attempts read and paired apart from it, the file left as it is meanwhile (on a
// thread of their own while the records are shown), then taken in.
struct SourceAttempts {
  DetailsFile details;
  Pairer pairer;
};
SourceAttempts ReadAttemptsOf(const SourceFile& source);
void TakeAttempts(SourceFile& source, SourceAttempts attempts);
// Those of several, side by side.
std::vector<SourceAttempts> ReadAttemptsOf(const std::vector<const SourceFile*>& sources);

// What a file that grew brings, when it is only more: its records past those read and its
// attempts past those read (the details file grew, or is as it was). False when it was
// shortened, replaced, its last record was finished, or it keeps tests in files of their own
// (which come and go as a whole): then it is to be read whole.
bool ReadOn(SourceFile& source);

// The files merged. An attempt that arrives twice is shown once:
// - a record that pairs with an attempt is the attempt's id: a later file's record of an id
//   already shown is dropped (a spooled record moved into two files, a file copied);
// - a record with no attempt is its five lines: within one file every one is a test (a
//   pupil may well score the same twice), so a record k times in one file is k tests; across
//   files the same record is the same test again, so the class keeps as many of it as the one
//   file with most of them. A copy of a file without its details so adds nothing, and two
//   computers' identical records with no details to tell them apart count once: the same
//   pupil, class, variant and figures are, with no time to tell them apart, one test.
// Lines that are no record are kept by the same rule as records without attempts. A file whose
// attempts are still to be read keeps all its records meanwhile (their ids will tell).
struct Merged {
  Document document;
  std::vector<std::uint32_t> fileOf;  // by entry of `document`: the index of its file
  std::vector<std::uint32_t> lineOf;  // by entry: its line in its own file
  std::vector<Details> attempts;      // every file's, each id once, in the files' order
  std::size_t dropped = 0;            // entries shown once already
};
Merged Merge(const std::vector<SourceFile>& files);

// The merge kept up while the files grow: what a file adds is merged by the same rule, after
// all that was merged before, without merging again.
class Merger {
 public:
  Merger();
  ~Merger();
  Merger(Merger&&) noexcept;
  Merger& operator=(Merger&&) noexcept;

  // All the files, afresh.
  Merged Merge(const std::vector<SourceFile>& files);

  // What file `file` of those merged adds: its entries from `fromEntry` on and its attempts
  // from `fromAttempt` on (ReadOn read them). `end` is the merged bytes' end, which the bytes
  // added follow. None when they would change what was merged before (an attempt that arrived
  // for a record shown from another file already, or for one left out): merge afresh then.
  struct More {
    std::string bytes;                  // to append to the merged document
    std::vector<std::uint32_t> lineOf;  // by entry they hold: its line in its own file
    std::vector<Details> attempts;      // its attempts not shown yet
  };
  std::optional<More> Add(const SourceFile& file, std::size_t index, std::size_t fromEntry,
                          std::size_t fromAttempt, std::string_view end);
  // Entries shown once already, so far.
  std::size_t dropped() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The files' names as the journal shows them beside their rows: each one's path below the
// folder all of them share, with the system's separators ("ПК 1\rezultat\rez.txt" on Windows);
// the whole path where they share no folder but the root.
std::vector<std::string> FileNames(const std::vector<std::string>& paths);

// How many files were read, in Russian: "1 файл", "3 файла", "30 файлов".
std::string FilesCount(std::size_t count);
// The same after "из": "1 файла", "3 файлов", "21 файла".
std::string FilesCountAfterOf(std::size_t count);

}  // namespace journal
