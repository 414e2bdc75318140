#pragma once

// The few file operations the results log needs. One interface; LogFilePosix.cpp and
// LogFileWindows.cpp implement it, LogFile.cpp holds what both share. Paths are UTF-8; every
// call reports failure as a SysError and never throws.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "ResultLog.h"

namespace resultlog::file {

struct SysError {
  AppendError kind = AppendError::None;
  int code = 0;  // errno, or GetLastError() on Windows
  explicit operator bool() const { return kind != AppendError::None; }
};

// The platform's own error code sorted into the cases a teacher is told about.
SysError FromSystem(int code);

// True when `code`, returned by a lock call, says that the file system cannot lock files at
// all (rather than that another writer holds the lock).
bool LockUnsupported(int code);

using Deadline = std::chrono::steady_clock::time_point;

char Separator();
#ifdef _WIN32
// A UTF-8 path as the wide-character Windows calls take it.
std::wstring Wide(const std::string& utf8);
#endif
std::string Join(const std::string& dir, const std::string& name);

// Pauses between tries of something that cannot be waited on: small at first, growing, and
// randomised so that writers who start together do not retry together.
class Backoff {
 public:
  explicit Backoff(Deadline deadline);
  // Sleeps before the next try; false once the deadline has passed.
  bool Wait();

 private:
  Deadline deadline_;
  std::minstd_rand random_;
  double pauseUs_ = 500;
};

// The results file, opened to append and held under an exclusive lock that other computers
// see through the file server. Closing releases the lock.
class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // Opens `path` to append, creating it (group and other bits taken from its folder). Reading
  // is asked for as well, and done without when this account may only append (a drop-box
  // folder) or when `mayRead` is false. A program holding the file without sharing it is
  // waited for until the deadline.
  SysError Open(const std::string& path, Deadline deadline, bool mayRead = true);
  bool created() const { return created_; }
  bool readable() const { return readable_; }

  // Waits for the exclusive lock until the deadline. Where the file system cannot lock at all
  // it returns no error and locked() stays false.
  SysError Lock(Deadline deadline);
  bool locked() const { return locked_; }

  SysError Size(std::int64_t& size);
  // Reads up to `length` bytes at `offset`; fewer at the end of the file. Needs readable().
  SysError ReadAt(std::int64_t offset, std::size_t length, std::string& bytes);
  // Writes all of `bytes` at the end of the file.
  SysError Append(const std::string& bytes);
  SysError Sync();
  SysError TruncateTo(std::int64_t size);
  // Unlocks and closes; a failed close means what was written may not be on disk.
  SysError Close();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
  struct LockWait;
  LockWait* lock_ = nullptr;  // the handle that holds the lock, and its waiter
  std::wstring path_;
  unsigned long access_ = 0;
#else
  int fd_ = -1;
#endif
  bool created_ = false;
  bool readable_ = false;
  bool locked_ = false;
};

// Creates `folder` inside `parent` when missing, open to whoever may use `parent`.
SysError EnsureFolder(const std::string& parent, const std::string& folder);
// Flushes a folder's entries, so a new or removed child survives a power cut.
SysError SyncFolder(const std::string& folder);
// Creates the folders of `path` that are missing, for the current user alone.
SysError MakePrivateFolders(const std::string& path);

// Writes a new file whole and synced, then gives it its final name; fails when that name is
// taken. The folder is synced too.
SysError PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                     bool replace);
SysError ReadWholeFile(const std::string& path, std::string& bytes);
// Removes a file and syncs its folder; a file already gone is no error.
SysError RemoveFile(const std::string& folder, const std::string& name);
// Names of the files in `folder` (none when it does not exist).
std::vector<std::string> ListFolder(const std::string& folder);

// The user's own folder for local program data (never a share).
std::string LocalDataFolder();

// Local time's offset east of UTC at `when`, in minutes.
int UtcOffsetMinutes(std::time_t when);
// This machine's name (on Windows the NetBIOS computer name), and the user's account name;
// empty when unknown.
std::string ComputerName();
std::string AccountName();

}  // namespace resultlog::file
