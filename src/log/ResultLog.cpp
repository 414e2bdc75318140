#include "ResultLog.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>

#include "LogFile.h"
#include "ResultRecord.h"

namespace resultlog {

namespace {

using file::SharedFile;
using file::SysError;

std::string FolderPath(const std::string& programDir) {
  return file::Join(programDir, "rezultat");
}

SysError Injected(const AppendOptions& options, Fault fault) {
  if (options.fault) {
    if (const int code = options.fault(fault)) {
      return file::FromSystem(code);
    }
  }
  return {};
}

// The results file as one save holds it: open, locked where the file system can lock, read
// where this account may read.
class Target {
 public:
  explicit Target(const AppendOptions& options) : options_(options) {}

  SysError Open(const std::string& path, file::Deadline deadline) {
    if (const SysError error = file_.Open(path, deadline, !Injected(options_, Fault::Read))) {
      return error;
    }
    if (const SysError error = Injected(options_, Fault::Lock)) {
      return file::LockUnsupported(error.code) ? SysError{} : error;
    }
    return file_.Lock(deadline);
  }
  bool created() const { return file_.created(); }
  bool locked() const { return file_.locked(); }
  bool readable() const { return file_.readable(); }
  SharedFile& file() { return file_; }

  SysError Sync() {
    const SysError error = Injected(options_, Fault::Sync);
    return error ? error : file_.Sync();
  }
  // True when the file is surely back at `size`. Without the lock nothing is cut: another
  // computer's record may already follow.
  bool CutBack(std::int64_t size) {
    return locked() && !Injected(options_, Fault::CutBack) && !file_.TruncateTo(size);
  }
  SysError Close() {
    const SysError error = Injected(options_, Fault::Close);
    const SysError closed = file_.Close();
    return error ? error : closed;
  }

 private:
  const AppendOptions& options_;
  SharedFile file_;
};

// What goes before a record so that it starts on a line of its own: nothing after a line end
// (CR LF, or a bare LF an editor left), LF after a lone CR, CR LF after any other tail.
SysError LineEndBefore(SharedFile& log, std::int64_t size, std::string& heal) {
  heal.clear();
  if (size == 0) {
    return {};
  }
  std::string tail;
  if (const SysError error = log.ReadAt(size - 1, 1, tail)) {
    return error;
  }
  if (tail == "\n") {
    return {};
  }
  heal = tail == "\r" ? "\n" : "\r\n";
  return {};
}

struct Appended {
  SysError error;
  bool maybeInFile = false;  // failed, but its bytes could not be cut off again
  std::int64_t offset = 0;   // where the record's bytes start
};

// Appends bytes after a line end, synced, in one write. On any failure the file is cut back to
// where it was, still under the lock, so no other computer's record can be cut. `before` runs
// once the place of the bytes is known, `after` once they are written.
template <typename Before, typename After>
Appended AppendWhole(Target& log, const std::string& bytes, Before before, After after) {
  std::int64_t size = 0;
  std::string heal;
  SysError error = log.file().Size(size);
  if (!error && log.readable()) {
    // Healing a torn tail needs to read it; an account that may only append cannot.
    error = LineEndBefore(log.file(), size, heal);
  }
  if (error) {
    return {error};
  }
  const std::int64_t offset = size + static_cast<std::int64_t>(heal.size());
  if ((error = before(offset))) {
    return {error, false, offset};
  }
  error = log.file().Append(heal + bytes);
  if (!error) {
    after(MoveStep::RecordWritten);
    error = log.Sync();
  }
  if (error) {
    return {error, !log.CutBack(size), offset};
  }
  after(MoveStep::RecordSynced);
  return {{}, false, offset};
}

// The spool: one file per waiting record, named by a sequence number, and while one is being
// moved a note of where it goes ("moving": name, offset, length).
// A record's details wait beside it under the same number ("….jsonl"), or alone when only
// they could not be written.
constexpr const char* kIntent = "moving";
constexpr const char* kRecordSuffix = ".rec";
constexpr const char* kDetailsSuffix = ".jsonl";

std::vector<std::string> SpooledNames(const std::string& spool, const std::string& suffix) {
  std::vector<std::string> names;
  for (std::string& name : file::ListFolder(spool)) {
    if (name.size() == 20 + suffix.size() && name.ends_with(suffix) &&
        name.find_first_not_of("0123456789") == 20) {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> SpooledRecords(const std::string& spool) {
  return SpooledNames(spool, kRecordSuffix);
}

// Appends a line to the details file beside the results file, while the results file's lock
// is held, after a line end and synced. A line cut short by a crash is left on a line of its
// own, which a reader skips.
SysError AppendDetails(const std::string& path, const std::string& line, file::Deadline deadline,
                       const AppendOptions& options) {
  SharedFile details;
  SysError error = details.Open(path, deadline, !Injected(options, Fault::Read));
  std::int64_t size = 0;
  if (!error) {
    error = Injected(options, Fault::Details);
  }
  if (!error) {
    error = details.Size(size);
  }
  std::string heal;
  if (!error && details.readable()) {
    error = LineEndBefore(details, size, heal);
    if (heal == "\r\n") {
      heal = "\n";
    }
  }
  if (!error) {
    error = details.Append(heal + line);
  }
  if (!error) {
    error = details.Sync();
  }
  const SysError closed = details.Close();
  return error ? error : closed;
}

struct Intent {
  std::string name;
  std::int64_t offset = -1;
  std::int64_t length = -1;
};

bool ReadIntent(const std::string& spool, Intent& intent) {
  std::string text;
  if (file::ReadWholeFile(file::Join(spool, kIntent), text)) {
    return false;
  }
  std::istringstream in(text);
  in >> intent.name >> intent.offset >> intent.length;
  return !in.fail() && intent.offset >= 0 && intent.length >= 0;
}

SysError NoteIntent(const std::string& spool, const std::string& name, std::int64_t offset,
                    std::size_t length) {
  return file::PublishFile(
      spool, kIntent, name + " " + std::to_string(offset) + " " + std::to_string(length) + "\n",
      true);
}

// Finishes or undoes the move a writer was stopped in. The record is in the results file when
// its bytes stand where the note says: then only its spool copy goes. A torn copy at the very
// end is cut off (the record stays spooled); otherwise the record was never written.
SysError RecoverMove(Target& log, const std::string& spool) {
  Intent intent;
  if (!ReadIntent(spool, intent)) {
    return file::RemoveFile(spool, kIntent);
  }
  std::string record;
  if (file::ReadWholeFile(file::Join(spool, intent.name), record) ||
      static_cast<std::int64_t>(record.size()) != intent.length) {
    return file::RemoveFile(spool, kIntent);  // its spool copy was already removed
  }
  const std::int64_t end = intent.offset + intent.length;
  std::int64_t size = 0;
  if (const SysError error = log.file().Size(size)) {
    return error;
  }
  std::string found;
  if (!log.readable()) {
    // The bytes cannot be compared, so the size decides: written only when the file ends just
    // where the record would. In doubt it is appended again; twice is better than lost.
    found = size == end ? record : std::string();
  } else if (const SysError error = log.file().ReadAt(intent.offset, record.size(), found)) {
    return error;
  }
  if (found == record) {
    if (const SysError error = log.Sync()) {
      return error;
    }
    if (const SysError error = file::RemoveFile(spool, intent.name)) {
      return error;
    }
  } else if (!found.empty() && size == intent.offset + static_cast<std::int64_t>(found.size()) &&
             record.starts_with(found)) {
    // Without the lock nothing is cut: the record is then appended whole after its torn copy.
    if (!log.CutBack(intent.offset) && log.locked()) {
      return {AppendError::Other, 0};  // the note stays, so the next writer tries again
    }
  }
  return file::RemoveFile(spool, kIntent);
}

// Appends every spooled record, oldest first, each removed from the spool only once it is
// synced into the results file.
SysError MoveSpooled(Target& log, const std::string& spool, const std::string& detailsPath,
                     file::Deadline deadline, const AppendOptions& options, int& moved) {
  const auto step = [&options](MoveStep s) {
    if (options.onMoveStep) {
      options.onMoveStep(s);
    }
  };
  if (const SysError error = RecoverMove(log, spool)) {
    return error;
  }
  // Details go first, each removed once it is in the file. One that cannot go yet stays and
  // holds up no record: the reader pairs details with records by what they say.
  for (const std::string& name : SpooledNames(spool, kDetailsSuffix)) {
    std::string line;
    if (file::ReadWholeFile(file::Join(spool, name), line) ||
        AppendDetails(detailsPath, line, deadline, options)) {
      continue;
    }
    step(MoveStep::DetailsWritten);
    file::RemoveFile(spool, name);
  }
  for (const std::string& name : SpooledRecords(spool)) {
    std::string record;
    if (const SysError error = file::ReadWholeFile(file::Join(spool, name), record)) {
      return error;
    }
    const auto noteIntent = [&](std::int64_t offset) {
      const SysError error = NoteIntent(spool, name, offset, record.size());
      if (!error) {
        step(MoveStep::IntentWritten);
      }
      return error;
    };
    if (const Appended appended = AppendWhole(log, record, noteIntent, step); appended.error) {
      if (!appended.maybeInFile) {
        file::RemoveFile(spool, kIntent);
      }  // else the note stays, so the next writer looks whether the record is there
      return appended.error;
    }
    if (const SysError error = file::RemoveFile(spool, name)) {
      return error;  // the note stays, so the next writer removes the copy
    }
    step(MoveStep::SpoolRemoved);
    if (const SysError error = file::RemoveFile(spool, kIntent)) {
      return error;
    }
    step(MoveStep::IntentCleared);
    ++moved;
  }
  return {};
}

// Says once per process that records go into a file that cannot be locked.
void NoteUnlocked(const std::string& path) {
  static std::once_flag once;
  std::call_once(once, [&path] {
    std::fprintf(stderr,
                 "mathtest: the file system of %s cannot lock files; records are appended "
                 "without a lock\n",
                 path.c_str());
  });
}

struct Stored {
  SysError error;
  bool maybeInFile = false;  // the record failed but may stand in the file at `offset`
  std::int64_t offset = 0;
  bool withoutLock = false;
  SysError details = {};      // its details could not be written
  bool detailsTried = false;  // the details were written or failed, before the record
};

Stored Store(const std::string& programDir, const std::string& path, const std::string& spool,
             const std::string& record, const std::string& details, const AppendOptions& options,
             int& moved) {
  const auto deadline = std::chrono::steady_clock::now() + options.lockWait;
  const std::string folder = FolderPath(programDir);
  if (const SysError error = file::EnsureFolder(programDir, folder)) {
    return {error};
  }
  Target log(options);
  SysError error = log.Open(path, deadline);
  if (!error && !log.locked()) {
    NoteUnlocked(path);
  }
  if (!error && log.created()) {
    error = file::SyncFolder(folder);
  }
  if (!error && options.whileLocked) {
    options.whileLocked();
  }
  if (!error && !spool.empty()) {
    error = MoveSpooled(log, spool, DetailsFilePath(path), deadline, options, moved);
  }
  SysError detailsError;
  if (!error && !details.empty()) {
    detailsError = AppendDetails(DetailsFilePath(path), details, deadline, options);
    if (!detailsError && options.onMoveStep) {
      options.onMoveStep(MoveStep::DetailsWritten);
    }
  }
  Appended appended{error};
  if (!error) {
    appended = AppendWhole(
        log, record, [](std::int64_t) { return SysError{}; }, [](MoveStep) {});
  }
  const bool withoutLock = !log.locked();
  // Closing releases the lock. Its outcome changes nothing: once the record is synced a failed
  // close loses nothing, and a record that failed before is spooled anyway.
  log.Close();
  return {appended.error, appended.maybeInFile, appended.offset,
          withoutLock,    detailsError,         !details.empty() && !error};
}

// Keeps a record that could not be appended, after every record already waiting. When its
// bytes may stand in the results file all the same, a move note says where, so the next save
// looks there before it appends the record again.
// An empty record spools the details alone; details, when given, are kept first, so that a
// spooled record always has its details beside it.
SysError SpoolRecord(const std::string& spool, const std::string& resultFile,
                     const std::string& record, const std::string& details, const Stored& stored) {
  if (const SysError error = file::MakePrivateFolders(spool)) {
    return error;
  }
  file::PublishFile(spool, "path.txt", resultFile + "\n", true);  // for whoever looks in
  SysError error;
  for (int attempt = 0; attempt < 5; ++attempt) {
    unsigned long long next = 1;
    for (const char* suffix : {kRecordSuffix, kDetailsSuffix}) {
      const std::vector<std::string> names = SpooledNames(spool, suffix);
      if (!names.empty()) {
        next = std::max(next, std::stoull(names.back().substr(0, 20)) + 1);
      }
    }
    char number[24];
    std::snprintf(number, sizeof number, "%020llu", next);
    if (!details.empty() &&
        (error = file::PublishFile(spool, number + std::string(kDetailsSuffix), details, false))) {
      continue;
    }
    if (record.empty()) {
      return {};
    }
    const std::string name = number + std::string(kRecordSuffix);
    if (stored.maybeInFile) {
      NoteIntent(spool, name, stored.offset, record.size());
    }
    error = file::PublishFile(spool, name, record, false);
    if (!error) {
      return {};
    }
  }
  return error;
}

std::string Hex64(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
  return text;
}

}  // namespace

std::string DetailsFilePath(const std::string& resultFile) {
  const std::size_t name = resultFile.find_last_of("/\\") + 1;  // npos + 1 is 0
  const std::size_t dot = resultFile.rfind('.');
  return (dot == std::string::npos || dot < name ? resultFile : resultFile.substr(0, dot)) +
         ".jsonl";
}

std::string ResultFilePath(const std::string& programDir) {
  return file::Join(FolderPath(programDir), "rez.txt");
}

std::string SpoolFolder(const std::string& resultFile, const AppendOptions& options) {
  const std::string root =
      options.spoolRoot.empty()
          ? file::Join(file::Join(file::LocalDataFolder(), "mathtest"), "spool")
          : options.spoolRoot;
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a of the full path
  for (const unsigned char c : resultFile) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  return file::Join(root, Hex64(hash));
}

AppendOutcome AppendAttempt(const std::string& programDir, const std::string& record,
                            const std::string& details, const AppendOptions& options) {
  AppendOutcome outcome;
  outcome.path = ResultFilePath(programDir);
  const std::string spool = options.spoolRoot == "-" ? "" : SpoolFolder(outcome.path, options);
  const Stored stored =
      Store(programDir, outcome.path, spool, record, details, options, outcome.movedFromSpool);
  outcome.withoutLock = stored.withoutLock;
  if (!stored.error) {
    // The record is kept; details that could not follow it wait to be written later.
    if (stored.details && !spool.empty()) {
      outcome.detailsSpooled = !SpoolRecord(spool, outcome.path, "", details, stored);
    }
    outcome.detailsWritten = !details.empty() && !stored.details;
    return outcome;
  }
  outcome.error = stored.error.kind;
  outcome.systemCode = stored.error.code;
  // Details already written before the record failed are not spooled again.
  const bool detailsIn = !details.empty() && stored.detailsTried && !stored.details;
  outcome.detailsWritten = detailsIn;
  if (!spool.empty()) {
    outcome.spoolPath = spool;
    outcome.spooled =
        !SpoolRecord(spool, outcome.path, record, detailsIn ? std::string() : details, stored);
    outcome.detailsSpooled = outcome.spooled && !details.empty() && !detailsIn;
  }
  return outcome;
}

AppendOutcome AppendRecordBytes(const std::string& programDir, const std::string& record,
                                const AppendOptions& options) {
  return AppendAttempt(programDir, record, "", options);
}

AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options) {
  return AppendRecordBytes(programDir, BuildRecord(figures), options);
}

std::string ReasonInRussian(AppendError error) {
  switch (error) {
    case AppendError::None:
      return "ошибки нет";
    case AppendError::FolderMissing:
      return "папка программы не найдена, и папку для результатов нельзя создать";
    case AppendError::NoPermission:
      return "нет прав на запись в файл или в его папку";
    case AppendError::ReadOnly:
      return "диск или папка доступны только для чтения";
    case AppendError::DiskFull:
      return "на диске нет места";
    case AppendError::Busy:
      return "файл слишком долго занят другим компьютером или программой";
    case AppendError::NotAFile:
      return "на месте файла находится папка или другой объект, а не обычный файл";
    case AppendError::ShareUnreachable:
      return "сетевая папка или диск не отвечает";
    case AppendError::FileInPlaceOfFolder:
      return "на месте папки rezultat находится файл";
    case AppendError::Other:
      break;
  }
  return "непредвиденная ошибка записи";
}

std::string AppendOutcome::DescribeInRussian() const {
  if (Saved()) {
    std::string text = "Результат записан в файл " + path + ".";
    if (movedFromSpool > 0) {
      text += "\nВместе с ним дописаны результаты, ранее сохранённые на этом компьютере: " +
              std::to_string(movedFromSpool) + ".";
    }
    return text;
  }
  std::string text = "Результат не записан в файл " + path + ": " + ReasonInRussian(error);
  if (systemCode != 0) {
    text += " (код " + std::to_string(systemCode) + ")";
  }
  text += ".";
  if (spooled) {
    text += "\nОн сохранён на этом компьютере, в папке " + spoolPath +
            ", и будет дописан в файл при следующем сохранении результата.";
  } else {
    text += "\nСохранить его на этом компьютере тоже не удалось.";
  }
  return text;
}

}  // namespace resultlog
