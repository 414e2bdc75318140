#pragma once

// A new school year: rez.txt and rez.jsonl renamed together, under the writers' lock, to
// "rez-2025-2026.txt" and "rez-2025-2026.jsonl" (the year of the latest attempt), so that the
// old year keeps its analysis and the new one starts with no record. The next save creates the
// new files, as it creates them in a new folder; in a drop box the first gathering does.

#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Gather.h"
#include "platform/File.h"

namespace journal {

// The school year a day falls in, by its first calendar year: 1 September 2025 to
// 31 August 2026 is 2025.
int SchoolYearOf(int year, int month);

// What the archive of a results file is named after.
struct ArchiveName {
  bool records = false;    // the results hold at least one record; nothing else is archived
  int firstYear = 0;       // of the school year
  bool fromDates = false;  // the year is that of the latest attempt; else of the file's last write
  std::string stem;        // "rez-2025-2026", or "rez-2025-2026 (2)" when that is taken
};
// The archive's name from the results' and the details' bytes: the school year of the latest
// attempt that pairs with a record (the attempts the journal shows), else of `lastWritten`
// (local time), when the file was last written; the first stem of that year whose ".txt" and
// ".jsonl" `taken` says are both free.
ArchiveName NameArchive(std::string_view results, std::string_view details, std::time_t lastWritten,
                        const std::function<bool(const std::string& name)>& taken);

// What the teacher is asked to confirm: the files and the names they are to take.
struct RolloverPlan {
  bool ok = false;
  std::string message;  // in Russian, when not ok
  std::string results;  // rez.txt
  std::string details;  // rez.jsonl; empty when there is none
  std::string archive;  // rez-2025-2026.txt, beside it
  std::string archiveDetails;
  std::size_t ownFiles = 0;  // tests in files of their own, gathered into rez.txt first
  ArchiveName name;
};
RolloverPlan PlanRollover(const std::string& resultsPath);

struct RolloverOutcome {
  platform::ErrorKind error = platform::ErrorKind::None;
  int systemCode = 0;
  std::string refusal;      // in Russian: why nothing was renamed, when it is not an error
  std::string problemFile;  // the file an error is about
  std::string results;
  std::string archive;         // where rez.txt went
  std::string archiveDetails;  // where rez.jsonl went; empty when there was none
  bool gathered = false;       // own files were gathered first
  GatherOutcome gathering;

  bool Done() const { return error == platform::ErrorKind::None && refusal.empty(); }
  std::string DescribeInRussian() const;
};

// Gathers the tests a drop box keeps in files of their own into rez.txt (refusing, with their
// names, when some cannot be gathered: they would fall into the new year), then, holding
// rez.txt's lock, renames rez.jsonl and rez.txt to the archive's names, never over a file, and
// marks both read-only. A writer that waited for the lock finds rez.txt renamed and writes the
// new one. A rename that fails leaves both files where they were.
RolloverOutcome Rollover(const std::string& resultsPath,
                         std::chrono::milliseconds wait = std::chrono::milliseconds(10000));

}  // namespace journal
