#pragma once

// The few file operations the results log needs. One interface; LogFilePosix.cpp and
// LogFileWindows.cpp implement it, LogFile.cpp holds what both share. Paths are UTF-8; every
// call reports failure as a SysError and never throws.
//
// Every system call the implementations make goes through a table of their own, by the call's
// name ("open", "fdatasync", "CreateFileW", "FlushFileBuffers"…), so that a test can put a
// function in the place of one, to make it fail, slow or stop, and put the system's back.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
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
// What a step that gave no answer by its deadline is reported as.
SysError TimedOut();

// True when `code`, returned by a lock call, says that the file system cannot lock files at
// all (rather than that another writer holds the lock).
bool LockUnsupported(int code);
// True when `code` says that this account may not do what it asked.
bool Denied(int code);

using Deadline = std::chrono::steady_clock::time_point;

char Separator();
#ifdef _WIN32
// A UTF-8 path as the wide-character Windows calls take it.
std::wstring Wide(const std::string& utf8);
#endif
std::string Join(const std::string& dir, const std::string& name);
// The last part of a path: "rez.txt" of ".../rezultat/rez.txt".
std::string NameOf(const std::string& path);

// A system call of the table, as a function of no arguments; cast to its own type to call it.
using SystemCall = void (*)();
// Puts `call` in the place of the system call named `name`; nullptr puts the system's own back.
// False for a name the table does not hold.
bool SetSystemCall(std::string_view name, SystemCall call);
// The system's own call of that name, which a replacement calls on to; nullptr when unknown.
SystemCall SystemCallOf(std::string_view name);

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

// What stands at a path, not following a symbolic link.
enum class Kind { Missing, File, Other };
Kind KindOf(const std::string& path);

// A file of the results folder, opened to append and, when asked, held under an exclusive lock
// that other computers see through the file server. Only a plain file is opened: a symbolic
// link, a folder, a pipe or a device in its place is refused as NotAFile, and opening never
// waits on one. Closing releases the lock.
class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // Who a file made by Open may use: whoever may use its folder (group and other bits taken
  // from it), or only its writer and the folder's group (the teachers of a drop box). Windows
  // gives a new file its folder's rights either way.
  enum class Makes { LikeFolder, ForTeachers };
  // Opens `path` to append, creating it when `create`. Reading is asked for as well, and done
  // without when this account may only append; readable() tells. A program holding the file
  // without sharing it is waited for until the deadline.
  SysError Open(const std::string& path, Deadline deadline, bool create = true,
                Makes makes = Makes::LikeFolder);
  bool created() const { return created_; }
  bool readable() const { return readable_; }

  // Waits for the exclusive lock until the deadline. Where the file system cannot lock at all
  // it returns no error and locked() stays false.
  SysError Lock(Deadline deadline);
  bool locked() const { return locked_; }
  // Lets the lock go and keeps the file open, so that a flush need not hold up other writers.
  void Unlock();

  SysError Size(std::int64_t& size);
  // Reads up to `length` bytes at `offset`; fewer at the end of the file. Needs readable().
  SysError ReadAt(std::int64_t offset, std::size_t length, std::string& bytes);
  // Writes all of `bytes` at the end of the file.
  SysError Append(const std::string& bytes);
  SysError Sync();
  // Cuts the file back to `size`, through this very file, never one that replaced it since.
  SysError TruncateTo(std::int64_t size);
  // Unlocks and closes; a failed close means what was written may not be on disk.
  SysError Close();

 private:
  std::intptr_t handle_ = -1;  // the descriptor, or the Windows handle
  [[maybe_unused]] void* lock_ = nullptr;  // Windows: the handle holding the lock, its waiter
  std::string path_;
  unsigned long access_ = 0;
  bool created_ = false;
  bool readable_ = false;
  bool locked_ = false;
};

// Creates `folder` inside `parent` when missing, open to whoever may use `parent`.
SysError EnsureFolder(const std::string& parent, const std::string& folder);
// Whether the folder is a drop box: one that this account may not look into, or whose rights
// let some accounts add files to it but not look into it (pupils, as the teacher set it up).
bool IsDropBox(const std::string& folder);
// Flushes a folder's entries, so a new or removed child survives a power cut. A folder this
// account may not open (a drop box) is left to the file server: its files' own flushes are
// what can be done there.
SysError SyncFolder(const std::string& folder);
// Creates the folders of `path` that are missing, for the current user alone.
SysError MakePrivateFolders(const std::string& path);

// Writes a new file whole and synced, for this user alone, then gives it its final name; fails
// when that name is taken. The folder is synced too.
SysError PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                     bool replace);
// Writes a new file of the results folder whole and synced under a name of its own, then gives
// it `name`, so that no reader ever sees it in part. The writer and the folder's group may read
// it, nobody else. A file of that name already there is taken as this one, written before
// (the name says whose it is): `existed` is set and nothing is written.
SysError PublishNew(const std::string& folder, const std::string& name, const std::string& bytes,
                    bool& existed);
SysError ReadWholeFile(const std::string& path, std::string& bytes);
// Removes a file and syncs its folder; a file already gone is no error.
SysError RemoveFile(const std::string& folder, const std::string& name);
// Removes the temporary files that writers which were stopped left in `folder`: those named
// as PublishFile names them, and older than `age`.
void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age);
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
