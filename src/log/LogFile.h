#pragma once

// The few file operations the results log needs, with one POSIX and one Windows branch.
// Paths are UTF-8; every call reports failure as a SysError and never throws.

#include <chrono>
#include <cstdint>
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

using Deadline = std::chrono::steady_clock::time_point;

char Separator();
std::string Join(const std::string& dir, const std::string& name);

// The results file, opened to append and held under an exclusive lock that other computers
// see through the file server. Closing releases the lock.
class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  ~SharedFile();

  // Opens `path` (creating it, group and other write bits taken from its folder), waits for
  // the lock until the deadline. `created` tells whether this call made the file.
  SysError Open(const std::string& path, Deadline deadline);
  bool created() const { return created_; }

  SysError Size(std::int64_t& size);
  // Reads up to `length` bytes at `offset`; fewer at the end of the file.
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
  std::wstring path_;
#else
  int fd_ = -1;
#endif
  bool created_ = false;
};

// Creates `folder` inside `parent` when missing, writable by whoever may write `parent`.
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

}  // namespace resultlog::file
