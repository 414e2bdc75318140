#pragma once

// What both programs do with files: the test appending to a shared results folder, the
// journal reading it and writing its exports. One interface; FilePosix.cpp and FileWindows.cpp
// implement it, File.cpp holds what both share. Paths are UTF-8; every call reports failure as
// an Error and never throws.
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

namespace platform {

// The cases a teacher is told about.
enum class ErrorKind {
  None,
  FolderMissing,        // a file or a folder on the path is missing
  NoPermission,         // this account may not do it
  ReadOnly,             // the disk or share is read-only
  DiskFull,             // no space left on the disk
  Busy,                 // locked or held open by another computer or program for too long
  NotAFile,             // something other than a plain file stands where the file should be
  ShareUnreachable,     // the network share or the disk does not answer
  FileInPlaceOfFolder,  // a file stands where a folder should be
  Other,
  QuotaExceeded,  // this account's share of the disk is used up
  ReadOnlyFile,   // the file is marked read-only
  ShareDropped,   // the connection to the network share was lost
  DeviceError,    // the disk or the share failed to read or write
  PathTooLong,    // the path is longer than the system takes
  TooLarge,       // the file is larger than it may be to be read
};

struct Error {
  ErrorKind kind = ErrorKind::None;
  int code = 0;  // errno, or GetLastError() on Windows
  explicit operator bool() const { return kind != ErrorKind::None; }
  // Whether the file, or a folder on its path, does not exist.
  bool Missing() const;
};

// The platform's own error code sorted into the cases.
Error FromSystem(int code);
// What a step that gave no answer by its deadline is reported as.
Error TimedOut();
// The case in Russian, for a pupil or a teacher; `file` names the file a NotAFile case is about.
std::string Reason(ErrorKind kind, const std::string& file = "rez.txt");

// True when `code`, returned by a lock call, says that the file system cannot lock files at
// all (rather than that another writer holds the lock).
bool LockUnsupported(int code);
// True when `code` says that this account may not do what it asked.
bool Denied(int code);

using Deadline = std::chrono::steady_clock::time_point;

char Separator();
std::string Join(const std::string& dir, const std::string& name);
// The last part of a path: "rez.txt" of ".../rezultat/rez.txt".
std::string NameOf(const std::string& path);
// The folder a path names a file in: ".../rezultat" of ".../rezultat/rez.txt", "." of a bare name.
std::string FolderOf(const std::string& path);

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
  Error Open(const std::string& path, Deadline deadline, bool create = true,
             Makes makes = Makes::LikeFolder);
  bool created() const { return created_; }
  bool readable() const { return readable_; }

  // Waits for the exclusive lock until the deadline. Where the file system cannot lock at all
  // it returns no error and locked() stays false.
  Error Lock(Deadline deadline);
  bool locked() const { return locked_; }
  // Lets the lock go and keeps the file open, so that a flush need not hold up other writers.
  void Unlock();

  Error Size(std::int64_t& size);
  // Reads up to `length` bytes at `offset`; fewer at the end of the file. Needs readable().
  Error ReadAt(std::int64_t offset, std::size_t length, std::string& bytes);
  // Writes all of `bytes` at the end of the file.
  Error Append(const std::string& bytes);
  Error Sync();
  // Cuts the file back to `size`, through this very file, never one that replaced it since.
  Error TruncateTo(std::int64_t size);
  // Unlocks and closes; a failed close means what was written may not be on disk.
  Error Close();
  // Whether an account other than this one owns the file or may read or write it through its
  // rights for others (POSIX); false on Windows, where the folder's inherited rights decide.
  bool OpenToOthers();
  // Whether the file held is no longer the one its path names: renamed (as the new school year
  // renames rez.txt while writers wait for its lock), replaced or removed since it was opened.
  // Asked through the handle: POSIX compares it with the path's entry; Windows reads the
  // file's current name and its read-only mark through the handle and opens the path only when
  // either says it moved.
  bool Moved();

 private:
  std::intptr_t handle_ = -1;              // the descriptor, or the Windows handle
  [[maybe_unused]] void* lock_ = nullptr;  // Windows: the handle holding the lock, its waiter
  std::string path_;
  unsigned long access_ = 0;
  bool created_ = false;
  bool readable_ = false;
  bool locked_ = false;
};

// Where bytes appended to a file now start so that they begin a line of their own: nothing goes
// before them after a line end (CR LF, or a bare LF an editor left), LF after a lone CR,
// `lineEnd` after any other tail. Needs the file readable().
struct Placement {
  Error error;
  std::int64_t size = 0;    // the file's size before
  std::int64_t offset = 0;  // where the bytes start, after any line end put before them
  std::string heal;         // that line end
};
Placement PlaceAtEnd(SharedFile& file, const std::string& lineEnd);
// Appends bytes at a placement in one write. On a failure the file is cut back to where it was,
// which only the holder of the lock may do (another computer's bytes may follow); `cutBack`
// tells whether it was.
Error AppendAt(SharedFile& file, const Placement& placed, const std::string& bytes, bool& cutBack);

// Creates `folder` inside `parent` when missing, open to whoever may use `parent`.
Error EnsureFolder(const std::string& parent, const std::string& folder);
// Whether the folder is a drop box: one that this account may not look into, or whose rights
// let some accounts add files to it but not look into it (pupils, as the teacher set it up).
bool IsDropBox(const std::string& folder);
// Flushes a folder's entries, so a new or removed child survives a power cut. A folder this
// account may not open (a drop box) is left to the file server: its files' own flushes are
// what can be done there.
Error SyncFolder(const std::string& folder);
// Creates the folders of `path` that are missing, for the current user alone.
Error MakePrivateFolders(const std::string& path);

// Writes a new file whole and synced, for this user alone, then gives it its final name; fails
// when that name is taken. The folder is synced too.
Error PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                  bool replace);
// Writes a new file of the results folder whole and synced under a name of its own, then gives
// it `name`, so that no reader ever sees it in part. The writer and the folder's group may read
// it, nobody else. A file of that name already there is taken as this one, written before
// (the name says whose it is): `existed` is set and nothing is written.
Error PublishNew(const std::string& folder, const std::string& name, const std::string& bytes,
                 bool& existed);
Error ReadWholeFile(const std::string& path, std::string& bytes);
// Removes a file and syncs its folder; a file already gone is no error.
Error RemoveFile(const std::string& folder, const std::string& name);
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

// Reads a file from `from` to its end, opened for reading only and shared, so that others go on
// appending to it; `size` is the whole file's. A file past `limit` bytes is TooLarge, a folder
// or a device NotAFile. The whole file is read into room for what may be appended to it later.
struct ReadResult {
  Error error;
  std::uint64_t size = 0;
  std::string bytes;
};
ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit);
ReadResult ReadWhole(const std::string& path, std::uint64_t limit);
// How much is read at a time.
inline constexpr std::size_t kReadPiece = 64 << 10;
// The room a whole file is read into: a sixteenth more and 64 KiB, for what pupils append.
inline std::size_t RoomToGrow(std::size_t bytes) {
  return bytes + bytes / 16 + (64 << 10);
}

// Renames a file within its folder, never over another: `taken` says that `to` exists already,
// and nothing changed.
Error RenameNew(const std::string& from, const std::string& to, bool& taken);
// Marks a file read-only for everyone (POSIX: takes away its write bits; Windows: the
// read-only attribute), so that nothing is appended to it by mistake.
Error MarkReadOnly(const std::string& path);
// When a file's contents were last changed, in seconds since 1970; false when it cannot be told.
bool ModifiedAt(const std::string& path, std::time_t& when);

// Whether both paths name one existing file, however each is written.
bool SameFile(const std::string& a, const std::string& b);
// Whether anything stands at the path.
bool Exists(const std::string& path);

// Writes `bytes` to a new file beside `path`, flushes it to disk and then renames it over
// `path`, so that `path` holds either what it held or all of `bytes`. The new file keeps the
// old one's rights, or with `makes` ForTeachers is this account's and its folder's group's
// alone (POSIX).
Error WriteReplacing(const std::string& path, std::string_view bytes,
                     SharedFile::Makes makes = SharedFile::Makes::LikeFolder);

}  // namespace platform
