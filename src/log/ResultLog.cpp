#include "ResultLog.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "DetailsLine.h"
#include "platform/File.h"
#include "record/Folder.h"
#include "record/Record.h"

namespace resultlog {

namespace {

using platform::Error;
using platform::SharedFile;
using record::BuildRecord;
using record::DetailsFilePath;
using record::OwnFileName;
using record::ResultFilePath;

// A step that outlives its deadline is left to finish on its own, unheeded; this much longer
// is waited for its answer, so that a refusal it gives at the deadline is the one told.
constexpr auto kGrace = std::chrono::milliseconds(250);
// How often a save opens rez.txt again when it finds it renamed once it holds its lock.
constexpr int kOpensOfMovedFile = 8;
// A temporary file this old in the spool belongs to a writer that was stopped.
constexpr auto kStaleTemporary = std::chrono::seconds(120);

std::string FolderPath(const std::string& programDir) {
  return platform::Join(programDir, "rezultat");
}

// The spool: one file per waiting record, "NUMBER-ID.rec", its details beside it under the same
// name ("….jsonl"), or alone when only they could not be written. The number keeps the order;
// records spooled by earlier versions have a number alone. While a record may stand in the
// results file already (its write failed and could not be cut back), a note beside it
// ("….moving": offset and length) says where, so that the next save looks before it appends.
constexpr const char* kRecordSuffix = ".rec";
constexpr const char* kDetailsSuffix = ".jsonl";
constexpr const char* kNoteSuffix = ".moving";
constexpr const char* kOldNote =
    "moving";  // the one note of earlier versions: name, offset, length

struct SpoolEntry {
  std::uint64_t number = 0;
  std::string stem;  // the name without its suffix
  std::string id;    // empty for an earlier version's record
  bool hasRecord = false;
  bool hasDetails = false;
};

// "00000000000000000007-0123…cdef" or "00000000000000000007": the number and the id.
bool ParseStem(std::string_view stem, std::uint64_t& number, std::string& id) {
  if (stem.size() < 20 || stem.substr(0, 20).find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const auto parsed = std::from_chars(stem.data(), stem.data() + 20, number);
  if (parsed.ec != std::errc() || parsed.ptr != stem.data() + 20) {
    return false;  // past the largest number: no spool of ours
  }
  if (stem.size() == 20) {
    id.clear();
    return true;
  }
  if (stem[20] != '-' || !record::IsTestId(stem.substr(21))) {
    return false;
  }
  id = std::string(stem.substr(21));
  return true;
}

std::vector<SpoolEntry> SpoolEntries(const std::string& spool) {
  std::map<std::string, SpoolEntry> byStem;
  for (const std::string& name : platform::ListFolder(spool)) {
    for (const char* suffix : {kRecordSuffix, kDetailsSuffix}) {
      if (!name.ends_with(suffix)) {
        continue;
      }
      const std::string stem = name.substr(0, name.size() - std::string_view(suffix).size());
      SpoolEntry entry;
      if (!ParseStem(stem, entry.number, entry.id)) {
        continue;
      }
      SpoolEntry& kept = byStem.try_emplace(stem, entry).first->second;
      kept.stem = stem;
      (suffix == kRecordSuffix ? kept.hasRecord : kept.hasDetails) = true;
    }
  }
  std::vector<SpoolEntry> entries;
  for (auto& [stem, entry] : byStem) {
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), [](const SpoolEntry& a, const SpoolEntry& b) {
    return a.number != b.number ? a.number < b.number : a.stem < b.stem;
  });
  return entries;
}

std::string Hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 14695981039346656037ull) {
  for (const unsigned char c : bytes) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  return hash;
}

// The id of a spooled record: its name's, else its details', else one made from where it waits
// and what it holds, the same at every try, so that a record of an earlier version goes into
// one file of its own however often its move is tried.
std::string IdOf(const SpoolEntry& entry, const std::string& spool, const std::string& record,
                 const std::string& details) {
  if (!entry.id.empty()) {
    return entry.id;
  }
  const std::size_t key = details.find("\"id\":\"");
  if (key != std::string::npos && record::IsTestId(std::string_view(details).substr(key + 6, 32))) {
    return details.substr(key + 6, 32);
  }
  const std::string where = spool + "/" + entry.stem;
  return Hex64(Fnv1a(record, Fnv1a(where))) + Hex64(Fnv1a(where, Fnv1a(record)));
}

struct Note {
  std::int64_t offset = -1;
  std::int64_t length = -1;
};

bool ReadNote(const std::string& path, Note& note, std::string* name = nullptr) {
  std::string text;
  if (platform::ReadWholeFile(path, text)) {
    return false;
  }
  std::istringstream in(text);
  if (name != nullptr) {
    in >> *name;
  }
  in >> note.offset >> note.length;
  return !in.fail() && note.offset >= 0 && note.length >= 0;
}

Error WriteNote(const std::string& spool, const std::string& stem, std::int64_t offset,
                std::size_t length) {
  return platform::PublishFile(spool, stem + kNoteSuffix,
                               std::to_string(offset) + " " + std::to_string(length) + "\n", true);
}

// Says once per process that records go into files of their own because the file system
// cannot lock.
void NoteUnlocked(const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [&path] {
    std::fprintf(stderr,
                 "mathtest: the file system of %s cannot lock files; each result goes into a "
                 "file of its own beside it\n",
                 path.c_str());
  });
}

// Everything one save needs, kept by the thread that does it for as long as it runs.
struct Job {
  std::string programDir;
  std::string folder;       // rezultat
  std::string stem;         // of the results file: empty for the built-in test's rez.txt
  std::string path;         // rezultat/rez.txt
  std::string detailsPath;  // rezultat/rez.jsonl
  std::string spool;        // empty for none; each results file has its own
  FinishedTest test;
  platform::Deadline deadline;
};

// What the thread doing a save hands back.
struct Stored {
  Error error;               // the record's
  bool ownFile = false;      // it went, or was to go, into a file of its own
  std::string path;          // where it went or was to go
  bool maybeInFile = false;  // it failed, but its bytes may stand in rez.txt at `offset`
  std::int64_t offset = 0;
  Error details;           // its details' (tried or not)
  bool detailsIn = false;  // its details are in the results folder (or may be)
  std::string detailsPath;
  int moved = 0;  // spooled records it saved first
};

// Between the thread that does a save and the one that waits for it until the deadline: once
// the waiter gives up, the save may not begin a write the waiter has not heard of, and a write
// it began is taken as perhaps done.
struct Handoff {
  std::mutex mutex;
  std::condition_variable changed;
  bool finished = false;
  bool abandoned = false;
  Stored stored;
  bool recordStarted = false;  // the record's bytes may be in rez.txt, at `offset`
  std::int64_t offset = 0;
  bool detailsStarted = false;
  bool ownFile = false;

  // False once the waiter has given up: the record must not be written.
  bool StartRecord(std::int64_t at) {
    std::lock_guard<std::mutex> guard(mutex);
    if (abandoned) {
      return false;
    }
    recordStarted = true;
    offset = at;
    return true;
  }
  // The test goes into a file of its own, not rez.txt: said so if the waiter gives up.
  void GoesToOwnFile() {
    std::lock_guard<std::mutex> guard(mutex);
    ownFile = true;
  }
  bool StartDetails() {
    std::lock_guard<std::mutex> guard(mutex);
    if (abandoned) {
      return false;
    }
    detailsStarted = true;
    return true;
  }
  // False once the waiter has given up: spooled records stay where they are, for the next save
  // (the waiter may be adding this very test to the spool).
  bool MayMove() {
    std::lock_guard<std::mutex> guard(mutex);
    return !abandoned;
  }
};

// The details file, opened when a save first needs it, under rez.txt's lock.
class DetailsFile {
 public:
  explicit DetailsFile(std::string path) : path_(std::move(path)) {}
  // Opens it; `readable` false when this account may add to it but not read it.
  Error Open(platform::Deadline deadline, bool& readable) {
    if (!opened_) {
      opened_ = true;
      error_ = platform::KindOf(path_) == platform::Kind::Other ? Error{AppendError::NotAFile, 0}
                                                                : file_.Open(path_, deadline);
    }
    readable = file_.readable();
    return error_;
  }
  // Appends one line after a line end; a failed write is cut back (rez.txt's lock is held),
  // so a torn line never stays for the next one to be glued to.
  Error Append(const std::string& line) {
    const platform::Placement placed = platform::PlaceAtEnd(file_, "\n");
    if (placed.error) {
      return placed.error;
    }
    const Error error = file_.Append(placed.heal + line);
    if (error) {
      file_.TruncateTo(placed.size);
    }
    return error;
  }
  Error Sync() { return file_.Sync(); }
  Error Close() { return opened_ && !error_ ? file_.Close() : Error{}; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  SharedFile file_;
  bool opened_ = false;
  Error error_;
};

// Finishes or undoes a move a writer was stopped in. The record is in the results file when
// its bytes stand where the note says: then only its spool copy goes. A torn copy at the very
// end is cut off (the record stays spooled); otherwise the record was never written.
Error RecoverMoves(SharedFile& log, const std::string& spool) {
  struct Pending {
    std::string notePath;
    std::string recordName;
    Note note;
  };
  std::vector<Pending> pending;
  for (const std::string& name : platform::ListFolder(spool)) {
    Pending p;
    p.notePath = platform::Join(spool, name);
    if (name.ends_with(kNoteSuffix)) {
      p.recordName =
          name.substr(0, name.size() - std::string_view(kNoteSuffix).size()) + kRecordSuffix;
      if (!ReadNote(p.notePath, p.note)) {
        p.note = {};
      }
    } else if (name == kOldNote) {
      if (!ReadNote(p.notePath, p.note, &p.recordName)) {
        p.note = {};
      }
    } else {
      continue;
    }
    pending.push_back(std::move(p));
  }
  for (const Pending& p : pending) {
    std::string record;
    if (p.note.offset < 0 || platform::ReadWholeFile(platform::Join(spool, p.recordName), record) ||
        static_cast<std::int64_t>(record.size()) != p.note.length) {
      platform::RemoveFile(spool, platform::NameOf(p.notePath));  // its record was moved already
      continue;
    }
    std::int64_t size = 0;
    std::string found;
    if (const Error error = log.Size(size)) {
      return error;
    }
    if (const Error error = log.ReadAt(p.note.offset, record.size(), found)) {
      return error;
    }
    if (found == record) {
      if (const Error error = log.Sync()) {
        return error;
      }
      if (const Error error = platform::RemoveFile(spool, p.recordName)) {
        return error;
      }
    } else if (!found.empty() && size == p.note.offset + static_cast<std::int64_t>(found.size()) &&
               record.starts_with(found)) {
      if (log.TruncateTo(p.note.offset)) {
        return {AppendError::Other, 0};  // the note stays, so the next writer tries again
      }
    }
    // A note that cannot be removed is looked at again by the next save, which finds the same.
    platform::RemoveFile(spool, platform::NameOf(p.notePath));
  }
  return {};
}

// Appends every spooled record and details line into rez.txt and rez.jsonl, oldest first, each
// removed from the spool only once it is synced there. Details that cannot go yet stay and hold
// up no record: the reader pairs details with records by what they say.
Error MoveSpooledShared(SharedFile& log, DetailsFile& details, const Job& job, Handoff& handoff,
                        int& moved) {
  if (!handoff.MayMove()) {
    return platform::TimedOut();
  }
  if (const Error error = RecoverMoves(log, job.spool)) {
    return error;
  }
  for (const SpoolEntry& entry : SpoolEntries(job.spool)) {
    if (!handoff.MayMove()) {
      return platform::TimedOut();
    }
    if (entry.hasDetails) {
      std::string line;
      bool readable = false;
      const std::string name = entry.stem + kDetailsSuffix;
      if (!platform::ReadWholeFile(platform::Join(job.spool, name), line) &&
          !details.Open(job.deadline, readable)) {
        bool existed = false;
        const bool written =
            readable ? !details.Append(line) && !details.Sync()
                     : !platform::PublishNew(
                           job.folder,
                           record::OwnDetailsFileName(IdOf(entry, job.spool, "", line), job.stem),
                           line, existed);
        if (written) {
          platform::RemoveFile(job.spool, name);
        }
      }
    }
    if (!entry.hasRecord) {
      continue;
    }
    const std::string name = entry.stem + kRecordSuffix;
    std::string record;
    if (const Error error = platform::ReadWholeFile(platform::Join(job.spool, name), record)) {
      return error;
    }
    const platform::Placement placed = platform::PlaceAtEnd(log, "\r\n");
    if (placed.error) {
      return placed.error;
    }
    if (const Error error = WriteNote(job.spool, entry.stem, placed.offset, record.size())) {
      return error;
    }
    bool cutBack = false;
    Error error = platform::AppendAt(log, placed, record, cutBack);
    if (!error && (error = log.Sync())) {
      cutBack = !log.TruncateTo(placed.size);
    }
    if (error) {
      if (cutBack) {
        platform::RemoveFile(job.spool, entry.stem + kNoteSuffix);
      }  // else the note stays, so the next writer looks whether the record is there
      return error;
    }
    if (const Error removed = platform::RemoveFile(job.spool, name)) {
      return removed;  // the note stays, so the next writer removes the copy
    }
    platform::RemoveFile(job.spool, entry.stem + kNoteSuffix);
    ++moved;
  }
  return {};
}

// Puts every spooled record, with its details, into a file of its own in the results folder,
// oldest first; each is removed from the spool once its file is there.
Error MoveSpooledOwn(const Job& job, Handoff& handoff, int& moved) {
  for (const SpoolEntry& entry : SpoolEntries(job.spool)) {
    if (!handoff.MayMove()) {
      return platform::TimedOut();
    }
    std::string record;
    std::string details;
    const std::string recordName = entry.stem + kRecordSuffix;
    const std::string detailsName = entry.stem + kDetailsSuffix;
    if (entry.hasRecord) {
      if (const Error error =
              platform::ReadWholeFile(platform::Join(job.spool, recordName), record)) {
        return error;
      }
    }
    if (entry.hasDetails &&
        platform::ReadWholeFile(platform::Join(job.spool, detailsName), details)) {
      details.clear();
    }
    bool existed = false;
    const std::string id = IdOf(entry, job.spool, record, details);
    // A record goes with its details; details alone (their record went into rez.txt) go into a
    // file of their own kind, so that neither is ever taken for the other.
    const std::string name =
        entry.hasRecord ? OwnFileName(id, job.stem) : record::OwnDetailsFileName(id, job.stem);
    if (const Error error = platform::PublishNew(job.folder, name, record + details, existed)) {
      return error;
    }
    // A record that may stand in rez.txt as well cannot be looked for here; the journal and
    // the gathering into rez.txt take it once, by its id.
    platform::RemoveFile(job.spool, entry.stem + kNoteSuffix);
    if (entry.hasDetails) {
      platform::RemoveFile(job.spool, detailsName);
    }
    if (entry.hasRecord) {
      if (const Error error = platform::RemoveFile(job.spool, recordName)) {
        return error;
      }
      ++moved;
    }
  }
  return {};
}

// Appends the record to rez.txt and its details to rez.jsonl, both written under the lock and
// flushed once it is let go, so that a class finishing at once waits on no one's disk flush.
Stored StoreShared(const Job& job, Handoff& handoff, SharedFile& log, Stored stored) {
  DetailsFile details(job.detailsPath);
  stored.detailsPath = job.detailsPath;
  if (!job.spool.empty()) {
    if (const Error error = MoveSpooledShared(log, details, job, handoff, stored.moved)) {
      stored.error = error;
      details.Close();
      log.Close();
      return stored;
    }
  }
  bool detailsOwn = false;  // the details go into a file of their own
  bool detailsToSync = false;
  if (!job.test.details.empty()) {
    bool readable = false;
    stored.details = details.Open(job.deadline, readable);
    if (!stored.details && !readable) {
      detailsOwn = true;  // it may be added to but not read: nothing to heal a torn line by
    } else if (!stored.details) {
      if (!handoff.StartDetails()) {
        return stored;
      }
      stored.details = details.Append(job.test.details);
      stored.detailsIn = !stored.details;
      detailsToSync = stored.detailsIn;
    }
  }
  const platform::Placement placed = platform::PlaceAtEnd(log, "\r\n");
  if ((stored.error = placed.error)) {
    details.Close();
    log.Close();
    return stored;
  }
  if (!handoff.StartRecord(placed.offset)) {
    return stored;  // too late: the waiter spooled the record
  }
  bool cutBack = false;
  stored.error = platform::AppendAt(log, placed, job.test.record, cutBack);
  stored.maybeInFile = stored.error && !cutBack;
  stored.offset = placed.offset;
  log.Unlock();
  if (detailsToSync) {
    if (const Error error = details.Sync()) {
      stored.details = error;  // perhaps in the file, perhaps not: spooled, and read once by id
    }
  }
  details.Close();
  if (!stored.error && (stored.error = log.Sync())) {
    stored.maybeInFile = true;  // the lock is gone, so nothing is cut: the next save looks
  }
  // Closing changes nothing: once the record is synced a failed close loses nothing, and a
  // record that failed before is spooled anyway.
  log.Close();
  if (detailsOwn) {
    bool existed = false;
    const std::string own = record::OwnDetailsFileName(job.test.id, job.stem);
    stored.details = platform::PublishNew(job.folder, own, job.test.details, existed);
    stored.detailsIn = !stored.details;
    stored.detailsPath = platform::Join(job.folder, own);
  }
  return stored;
}

// Puts the test into a file of its own beside rez.txt: a drop box whose files this account may
// not read, or a file system that cannot lock. Its name is the test's id, so a second try of
// the same test finds it and stops, and nobody else's save touches it.
Stored StoreOwn(const Job& job, Handoff& handoff, Stored stored) {
  handoff.GoesToOwnFile();
  stored.ownFile = true;
  stored.path = platform::Join(job.folder, OwnFileName(job.test.id, job.stem));
  stored.detailsPath = stored.path;
  if (!job.spool.empty()) {
    if ((stored.error = MoveSpooledOwn(job, handoff, stored.moved))) {
      return stored;
    }
  }
  bool existed = false;
  stored.error = platform::PublishNew(job.folder, OwnFileName(job.test.id, job.stem),
                                      job.test.record + job.test.details, existed);
  stored.detailsIn = !stored.error && !job.test.details.empty();
  return stored;
}

Stored Store(const Job& job, Handoff& handoff) {
  Stored stored;
  stored.path = job.path;
  stored.detailsPath = job.detailsPath;
  if ((stored.error = platform::EnsureFolder(job.programDir, job.folder))) {
    return stored;
  }
  if (platform::IsDropBox(job.folder)) {
    return StoreOwn(job, handoff, stored);
  }
  if (platform::KindOf(job.path) == platform::Kind::Other) {
    stored.error = {AppendError::NotAFile, 0};
    return stored;
  }
  SharedFile log;
  Error error;
  // A rez.txt renamed while this save waited for its lock (the journal starting a new school
  // year holds the lock while it renames both files) is let go, and the new one opened.
  for (int opened = 1;; ++opened) {
    error = log.Open(job.path, job.deadline);
    if (error && platform::Denied(error.code)) {
      return StoreOwn(job, handoff,
                      stored);  // the folder takes new files, its rez.txt not this account
    }
    if (!error && !log.readable()) {
      log.Close();
      return StoreOwn(job, handoff, stored);  // what cannot be read cannot be checked
    }
    // Under Wine the lock reopens the file by the name it was opened by: one renamed since may
    // be gone by that name.
    bool gone = false;
    if (!error) {
      error = log.Lock(job.deadline);
      gone = error.Missing();
    }
    if (!error && !log.locked()) {
      NoteUnlocked(job.path);
      log.Close();
      return StoreOwn(job, handoff, stored);  // without taking turns no append is safe
    }
    if (!gone && (error || !log.Moved())) {
      break;
    }
    log.Close();
    if (opened == kOpensOfMovedFile || std::chrono::steady_clock::now() >= job.deadline) {
      stored.error = {AppendError::Busy, 0};  // renamed again and again: spooled, never astray
      return stored;
    }
  }
  if (!error && log.created()) {
    error = platform::SyncFolder(job.folder);
  }
  if ((stored.error = error)) {
    return stored;
  }
  return StoreShared(job, handoff, log, stored);
}

// Keeps a test that could not be saved, after every one already waiting: its details (when
// given) first, so that a spooled record always has its details beside it, then its record
// (none when empty). When the record's bytes may stand in the results file all the same, a
// note says where, so the next save looks there before it appends the record again.
Error SpoolTest(const std::string& spool, const std::string& resultFile, const std::string& id,
                const std::string& record, const std::string& details, bool maybeInFile,
                std::int64_t offset) {
  if (const Error error = platform::MakePrivateFolders(spool)) {
    return error;
  }
  platform::RemoveStaleTemporaries(spool, kStaleTemporary);
  platform::PublishFile(spool, "path.txt", resultFile + "\n", true);  // for whoever looks in
  Error error;
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::uint64_t next = 1;
    for (const SpoolEntry& entry : SpoolEntries(spool)) {
      next = std::max(next, entry.number + 1);
    }
    char number[24];
    std::snprintf(number, sizeof number, "%020llu", static_cast<unsigned long long>(next));
    const std::string stem = number + std::string("-") + id;
    if (!details.empty() &&
        (error = platform::PublishFile(spool, stem + kDetailsSuffix, details, false))) {
      continue;
    }
    if (record.empty()) {
      return {};
    }
    if (maybeInFile) {
      WriteNote(spool, stem, offset, record.size());
    }
    error = platform::PublishFile(spool, stem + kRecordSuffix, record, false);
    if (!error) {
      return {};
    }
  }
  return error;
}

// The threads saves run on. One is kept waiting for the next save, so that saves do not each
// start a thread; a save still stuck past its deadline keeps its thread, and the next save is
// given a new one.
class SaveThread : public std::enable_shared_from_this<SaveThread> {
 public:
  // Runs `task` on the waiting thread, or on a new one when none waits; false when no thread
  // can be had.
  static bool Run(std::function<void()> task) {
    Waiting& waiting = Waiting::Get();
    std::shared_ptr<SaveThread> thread;
    {
      std::lock_guard<std::mutex> guard(waiting.mutex);
      thread = std::move(waiting.idle);  // taken: no other save can hand it a task
    }
    if (!thread) {
      thread = std::make_shared<SaveThread>();
      try {
        std::thread([thread] { thread->Loop(); }).detach();
      } catch (...) {
        return false;
      }
    }
    {
      std::lock_guard<std::mutex> guard(thread->mutex_);
      thread->task_ = std::move(task);
    }
    thread->wake_.notify_one();
    return true;
  }

 private:
  struct Waiting {
    std::mutex mutex;
    std::shared_ptr<SaveThread> idle;
    static Waiting& Get() {
      static Waiting* waiting = new Waiting;  // never destroyed: a thread may outlive main
      return *waiting;
    }
  };

  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return static_cast<bool>(task_); });
        task = std::move(task_);
        task_ = nullptr;
      }
      task();
      Waiting& waiting = Waiting::Get();
      std::lock_guard<std::mutex> guard(waiting.mutex);
      if (waiting.idle) {
        return;  // another thread waits already
      }
      waiting.idle = shared_from_this();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> task_;
};

// Runs a save on a thread of its own and waits for it until the deadline. A save stuck in the
// file system past it (a share gone away, a server that does not answer) is left to finish or
// not on its own: it begins no further write, and one it began is taken as perhaps done.
Stored StoreWithin(const Job& job) {
  auto handoff = std::make_shared<Handoff>();
  auto kept = std::make_shared<const Job>(job);
  const bool running = SaveThread::Run([handoff, kept] {
    Stored stored = Store(*kept, *handoff);
    std::lock_guard<std::mutex> guard(handoff->mutex);
    if (!handoff->abandoned) {
      handoff->stored = std::move(stored);
      handoff->finished = true;
      handoff->changed.notify_all();
    }
  });
  if (!running) {
    return Store(job, *handoff);  // no thread to be had: the save runs here, unbounded
  }
  std::unique_lock<std::mutex> guard(handoff->mutex);
  if (handoff->changed.wait_until(guard, job.deadline + kGrace,
                                  [&handoff] { return handoff->finished; })) {
    return handoff->stored;
  }
  handoff->abandoned = true;
  Stored stored;
  stored.error = platform::TimedOut();
  stored.ownFile = handoff->ownFile;
  stored.path =
      handoff->ownFile ? platform::Join(job.folder, OwnFileName(job.test.id, job.stem)) : job.path;
  stored.maybeInFile = handoff->recordStarted;
  stored.offset = handoff->offset;
  stored.details = platform::TimedOut();
  stored.detailsIn = handoff->detailsStarted;  // perhaps written: a reader takes it once
  stored.detailsPath = job.detailsPath;
  return stored;
}

// The stem a test is saved under: empty for the built-in test, else one of a test file's.
std::string StemOfTest(const std::string& stem) {
  if (stem.empty() || stem == record::kBuiltInStem) {
    return {};
  }
  return record::IsResultsStem(stem) ? stem : record::ResultsStemOf(stem + ".txt");
}

}  // namespace

std::string SpoolFolder(const std::string& resultFile, const AppendOptions& options) {
  const std::string root =
      options.spoolRoot.empty()
          ? platform::Join(platform::Join(platform::LocalDataFolder(), "mathtest"), "spool")
          : options.spoolRoot;
  return platform::Join(root, Hex64(Fnv1a(resultFile)));  // FNV-1a of the full path
}

AppendOutcome SaveTest(const std::string& programDir, const FinishedTest& test,
                       const AppendOptions& options) {
  Job job;
  job.programDir = programDir;
  job.folder = FolderPath(programDir);
  job.stem = StemOfTest(test.resultsStem);
  job.path = ResultFilePath(programDir, job.stem);
  job.detailsPath = DetailsFilePath(job.path);
  job.spool = options.spoolRoot == "-" ? "" : SpoolFolder(job.path, options);
  job.test = test;
  job.deadline = std::chrono::steady_clock::now() + options.lockWait;
  if (!job.spool.empty()) {
    platform::RemoveStaleTemporaries(job.spool, kStaleTemporary);
  }
  const Stored stored = StoreWithin(job);

  AppendOutcome outcome;
  outcome.path = stored.path;
  outcome.ownFile = stored.ownFile;
  outcome.movedFromSpool = stored.moved;
  outcome.detailsPath = stored.detailsPath;
  const bool hasDetails = !test.details.empty();
  if (!job.spool.empty()) {
    outcome.spoolPath = job.spool;
  }
  if (!stored.error) {
    outcome.detailsWritten = hasDetails && !stored.details;
    if (hasDetails && stored.details) {
      // The record is kept; details that could not follow it wait to be written later.
      outcome.detailsError = stored.details.kind;
      outcome.detailsCode = stored.details.code;
      outcome.detailsSpooled = !job.spool.empty() &&
                               !SpoolTest(job.spool, job.path, test.id, "", test.details, false, 0);
    }
    return outcome;
  }
  outcome.error = stored.error.kind;
  outcome.systemCode = stored.error.code;
  // Details already written before the record failed are spooled with it all the same: the
  // record is only ever moved with its details, which a reader takes once by their id.
  outcome.detailsWritten = hasDetails && stored.detailsIn;
  if (!job.spool.empty()) {
    outcome.spooled = !SpoolTest(job.spool, job.path, test.id, test.record, test.details,
                                 stored.maybeInFile, stored.offset);
    outcome.detailsSpooled = outcome.spooled && hasDetails;
  }
  if (hasDetails && !outcome.detailsWritten && !outcome.detailsSpooled) {
    outcome.detailsError = stored.error.kind;
    outcome.detailsCode = stored.error.code;
  }
  return outcome;
}

AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options) {
  return SaveTest(programDir, {record::NewTestId(), BuildRecord(figures), ""}, options);
}

std::string ReasonInRussian(AppendError error, const std::string& file) {
  return platform::Reason(error, file);
}

std::string AppendOutcome::DescribeInRussian() const {
  std::string text;
  if (Saved()) {
    text = "Результат записан в файл " + path + ".";
    if (movedFromSpool > 0) {
      text += "\nВместе с ним дописаны результаты, ранее сохранённые на этом компьютере: " +
              std::to_string(movedFromSpool) + ".";
    }
  } else {
    text = "Результат не записан в файл " + path + ": " +
           ReasonInRussian(error, platform::NameOf(path));
    if (systemCode != 0) {
      text += " (код " + std::to_string(systemCode) + ")";
    }
    text += ".";
    if (spooled) {
      text += "\nОн сохранён на этом компьютере, в папке " + spoolPath +
              ", и будет дописан в папку результатов при следующем сохранении результата с "
              "этого компьютера.";
    } else {
      text += "\nСохранить его на этом компьютере тоже не удалось.";
    }
  }
  if (DetailsMissing()) {
    text += "\nОтветы по заданиям не записаны в файл " + detailsPath + ": " +
            ReasonInRussian(detailsError, platform::NameOf(detailsPath));
    if (detailsCode != 0) {
      text += " (код " + std::to_string(detailsCode) + ")";
    }
    text += detailsSpooled ? ". Они сохранены на этом компьютере и будут дописаны позже."
                           : ". Сохранить их на этом компьютере тоже не удалось.";
  }
  return text;
}

}  // namespace resultlog
