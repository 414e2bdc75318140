/*
 * Does the result log's file work through Win32: appending to a file that other programs share,
 * publishing small whole files, and asking the system for folders, names and the clock offset.
 * Paths arrive as UTF-8 and pass through Wide before they reach the system; failures come back as
 * a SysError from FromSystem, which keeps the system's code beside a coarser kind. A SharedFile
 * must be opened before it is locked, because Lock reopens path_ with the access_ that Open
 * settled on. Data then moves through handle_, while the lock sits on a second handle until it is
 * released.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "LogFile.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
// Needed where the SDK headers do not define the code, or the case label in FromSystem would not
// compile.
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif

namespace resultlog::file {

char Separator() {
  return '\\';
}

// Success maps to an empty SysError; a code not listed keeps the kind Other. The number is carried
// along in both cases, so callers can still tell codes of one kind apart, as Open does with
// ERROR_ACCESS_DENIED.
SysError FromSystem(int code) {
  AppendError kind = AppendError::Other;
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      kind = AppendError::FolderMissing;
      break;
    case ERROR_DIRECTORY:
      kind = AppendError::FileInPlaceOfFolder;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      kind = AppendError::NoPermission;
      break;
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_READ_ONLY:
      kind = AppendError::ReadOnly;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_QUOTA_EXCEEDED:
      kind = AppendError::DiskFull;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      kind = AppendError::Busy;
      break;
    case ERROR_BAD_NETPATH:
    case ERROR_NETNAME_DELETED:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_BUSY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_REM_NOT_LIST:
    case ERROR_SEM_TIMEOUT:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_BAD_NET_RESP:
    case ERROR_VC_DISCONNECTED:
    case ERROR_NOT_READY:  // a drive with no medium, or one that does not answer
      kind = AppendError::ShareUnreachable;
      break;
    default:
      break;
  }
  return {kind, code};
}

std::wstring Wide(const std::string& utf8) {
  // The first call only measures, the second converts. The size is passed explicitly, so no
  // terminator is counted, and an empty string gives length 0 and an empty result. With flags 0,
  // malformed UTF-8 is replaced instead of failing the call.
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

namespace {

// Must run before any other system call on the thread, which could overwrite the code it reads.
SysError LastError() {
  return FromSystem(static_cast<int>(GetLastError()));
}

std::string Utf8(const std::wstring& wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

bool IsBusy(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
}

// A byte far past any end, so the lock never stops a reader.
OVERLAPPED LockPlace() {
  // The two halves make offset 0x7FFFFFFFFFFFFFF0. Locking and unlocking must name this same byte:
  // writers that locked different bytes would not exclude each other, and an unlock must match the
  // locked range exactly.
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFF0u;
  place.OffsetHigh = 0x7FFFFFFFu;
  return place;
}

}  // namespace

// Lock treats these codes as "go on without a lock" and reports success with locked_ still false.
bool LockUnsupported(int code) {
  const auto value = static_cast<DWORD>(code);
  return value == ERROR_NOT_SUPPORTED || value == ERROR_INVALID_FUNCTION ||
         value == ERROR_CALL_NOT_IMPLEMENTED;
}

namespace {

// Opens the results file with `access`, waiting out a program that holds it without sharing
// it (an editor, a spreadsheet) until the deadline.
HANDLE OpenShared(const std::wstring& path, DWORD access, Backoff& backoff, SysError& error) {
  for (;;) {
    // OPEN_ALWAYS creates a missing file and leaves ERROR_ALREADY_EXISTS as the last error when it
    // was there before; Open reads that right after this returns. Without FILE_SHARE_DELETE,
    // nobody can delete or rename the file while the handle is open.
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
    const DWORD code = GetLastError();
    // Opening a folder as a file is also refused with "access denied", so the attributes tell the
    // two apart. The kind NotAFile also keeps Open from trying again with less access.
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(path.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = {AppendError::NotAFile, static_cast<int>(code)};
        return INVALID_HANDLE_VALUE;
      }
    }
    if (!IsBusy(code)) {
      error = FromSystem(static_cast<int>(code));
      return INVALID_HANDLE_VALUE;
    }
    // Only sharing and lock conflicts are retried. The file is tried before the first wait, so
    // even a deadline already past gets one attempt.
    if (!backoff.Wait()) {
      error = {AppendError::Busy, static_cast<int>(code)};
      return INVALID_HANDLE_VALUE;
    }
  }
}

}  // namespace

// The lock is taken by a blocking LockFileEx on a handle of its own, on a thread of its own.
// The system (and the file server) then hands a freed lock to the next waiter at once. An
// overlapped LockFileEx would need no thread, but Wine never completes a pending one, and the
// synchronous call cannot be given a deadline nor, under Wine, be cancelled. So the caller
// waits for the thread until the deadline; past it the waiter is abandoned, and closes its
// handle (which frees any lock it still gets) when its call returns.
struct SharedFile::LockWait {
  // Belongs to whoever frees this object: the SharedFile normally, the thread once the wait is
  // abandoned.
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::mutex mutex;
  bool done = false;
  // Set by the waiter and read by the thread, both under the mutex together with `done`, so
  // exactly one of the two sides cleans up.
  bool abandoned = false;
  BOOL locked = FALSE;
  DWORD code = 0;

  static DWORD WINAPI Run(void* parameter) {
    auto* self = static_cast<LockWait*>(parameter);
    OVERLAPPED place = LockPlace();
    const BOOL locked = LockFileEx(self->handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place);
    const DWORD code = locked ? 0 : GetLastError();
    bool abandoned = false;
    {
      // The guard ends with this block because the mutex is part of *self, which may be deleted
      // just below.
      std::lock_guard<std::mutex> guard(self->mutex);
      self->done = true;
      self->locked = locked;
      self->code = code;
      abandoned = self->abandoned;
    }
    if (abandoned) {
      CloseHandle(self->handle);
      delete self;
    }
    return 0;
  }
};

SharedFile::~SharedFile() {
  Close();
}

SysError SharedFile::Open(const std::string& path, Deadline deadline, bool mayRead) {
  path_ = Wide(path);
  created_ = false;
  readable_ = false;
  Backoff backoff(deadline);
  // Append-only access makes every write land at the end of the file. Reading is only for the
  // look at the file's last bytes: an account that may append but not read (a drop box on the
  // school's share) appends without it.
  SysError error;
  // Both attempts share one Backoff, so falling back to append-only access does not extend the
  // deadline.
  HANDLE file = INVALID_HANDLE_VALUE;
  if (mayRead) {
    access_ = FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE;
    file = OpenShared(path_, access_, backoff, error);
    readable_ = file != INVALID_HANDLE_VALUE;
  }
  // Only a plain ERROR_ACCESS_DENIED leads to the second try. A busy file, a missing folder or an
  // unreachable share would fail the same way with fewer rights.
  if (file == INVALID_HANDLE_VALUE && (!mayRead || (error.kind == AppendError::NoPermission &&
                                                    error.code == ERROR_ACCESS_DENIED))) {
    access_ = FILE_APPEND_DATA | SYNCHRONIZE;
    file = OpenShared(path_, access_, backoff, error);
  }
  if (file == INVALID_HANDLE_VALUE) {
    return error;
  }
  // Must stay ahead of any other system call: the last error still comes from the CreateFileW that
  // succeeded in OpenShared.
  created_ = GetLastError() != ERROR_ALREADY_EXISTS;
  // Stored before the type check, so that Close or the destructor releases the handle even when a
  // device or pipe is refused.
  handle_ = file;
  if (GetFileType(handle_) != FILE_TYPE_DISK) {
    return {AppendError::NotAFile, 0};
  }
  return {};
}

SysError SharedFile::Lock(Deadline deadline) {
  locked_ = false;
  SysError error;
  Backoff backoff(deadline);
  // A separate handle lets a stuck wait be left behind with its thread while handle_ stays usable.
  // The locked byte lies far past the data, so it does not block writes made through handle_.
  HANDLE handle = OpenShared(path_, access_, backoff, error);
  if (handle == INVALID_HANDLE_VALUE) {
    return error;
  }
  // The lock first tried without waiting: the usual case, with no thread at all.
  OVERLAPPED place = LockPlace();
  if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
    // No thread runs here; the LockWait merely holds the handle, so Close releases both kinds of
    // lock in the same way.
    lock_ = new LockWait;
    lock_->handle = handle;
    locked_ = true;
    return {};
  }
  DWORD code = GetLastError();
  if (!IsBusy(code)) {
    CloseHandle(handle);
    // Windows lets only a handle that may read or write data lock; a drop box that may only
    // append is appended to without the lock, as a file system that cannot lock.
    if (LockUnsupported(static_cast<int>(code)) || (!readable_ && code == ERROR_ACCESS_DENIED)) {
      // Success without a lock: the caller has to check locked() before relying on taking turns.
      return {};
    }
    return FromSystem(static_cast<int>(code));
  }
  auto* wait = new LockWait;
  wait->handle = handle;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, LockWait::Run, wait, 0, nullptr);
  if (thread == nullptr) {
    code = GetLastError();
    CloseHandle(handle);
    delete wait;
    return FromSystem(static_cast<int>(code));
  }
  // Rounded up, so 0.4 ms left waits 1 ms and does not give up early. A deadline already past
  // gives a negative count, which becomes 0 below.
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  WaitForSingleObject(thread, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
  CloseHandle(thread);
  std::unique_lock<std::mutex> guard(wait->mutex);
  // `done` decides, not the result of the wait, so a lock that arrives just after the timeout but
  // before the mutex is taken still counts.
  if (!wait->done) {
    wait->abandoned = true;  // the thread closes the handle and frees itself
    return {AppendError::Busy, static_cast<int>(ERROR_LOCK_VIOLATION)};
  }
  // The mutex is a member of *wait, so it has to be released before the delete below.
  guard.unlock();
  if (!wait->locked) {
    code = wait->code;
    CloseHandle(wait->handle);
    delete wait;
    return FromSystem(static_cast<int>(code));
  }
  lock_ = wait;
  locked_ = true;
  return {};
}

SysError SharedFile::Size(std::int64_t& size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(handle_, &value)) {
    return LastError();
  }
  size = value.QuadPart;
  return {};
}

// Reads up to `length` bytes from `offset`; reaching the end early is no error, and `bytes` is
// then shorter than asked.
SysError SharedFile::ReadAt(std::int64_t offset, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    OVERLAPPED at{};
    const std::int64_t from = offset + static_cast<std::int64_t>(got);
    // The position is split into 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(handle_, bytes.data() + got, static_cast<DWORD>(length - got), &n, &at)) {
      // With an explicit offset, a read starting at or past the end fails with this code instead
      // of returning 0 bytes.
      if (GetLastError() == ERROR_HANDLE_EOF) {
        break;
      }
      return LastError();
    }
    if (n == 0) {
      break;
    }
    got += n;
  }
  bytes.resize(got);
  return {};
}

// Gives no offset, since the append-only access puts each write at the current end. A failure
// midway leaves the bytes already written in place; cutting them back is up to the caller, through
// TruncateTo.
SysError SharedFile::Append(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(left), &written, nullptr)) {
      return LastError();
    }
    // Without this, a write that succeeds with no progress would loop forever.
    if (written == 0) {
      return FromSystem(ERROR_DISK_FULL);
    }
    data += written;
    left -= written;
  }
  return {};
}

SysError SharedFile::Sync() {
  return FlushFileBuffers(handle_) ? SysError{} : LastError();
}

// Call it only while holding the lock, or another writer's newer bytes could be cut off. A size
// beyond the current end would lengthen the file.
SysError SharedFile::TruncateTo(std::int64_t size) {
  // The appending handle may not cut the file; a second handle that may write does it.
  HANDLE writer = CreateFileW(path_.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  SysError error;
  if (!SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end) ||
      !FlushFileBuffers(writer)) {
    error = LastError();
  }
  CloseHandle(writer);
  return error;
}

SysError SharedFile::Close() {
  if (lock_ != nullptr) {
    if (locked_) {
      // Unlocked explicitly before closing, because Windows may release a lock left to CloseHandle
      // only some time later.
      OVERLAPPED place = LockPlace();
      UnlockFileEx(lock_->handle, 0, 1, 0, &place);
    }
    CloseHandle(lock_->handle);
    delete lock_;
    lock_ = nullptr;
  }
  locked_ = false;
  HANDLE file = handle_;
  // Cleared before closing, so a second Close, such as the destructor's, finds nothing to do.
  handle_ = nullptr;
  if (file == nullptr) {
    return {};
  }
  return CloseHandle(file) ? SysError{} : LastError();
}

SysError EnsureFolder(const std::string&, const std::string& folder) {
  const std::wstring wide = Wide(folder);
  if (CreateDirectoryW(wide.c_str(), nullptr)) {
    return {};
  }
  // The name may be taken by a file, which the attributes reveal. If they cannot be read, the
  // folder is taken to exist.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return {AppendError::FileInPlaceOfFolder, static_cast<int>(ERROR_PATH_NOT_FOUND)};
    }
    return {};
  }
  const SysError error = LastError();
  // Other kinds are folded into FolderMissing but keep their code: ERROR_BAD_NETPATH, first
  // ShareUnreachable, comes back as FolderMissing with the same number.
  return error.kind == AppendError::NoPermission || error.kind == AppendError::ReadOnly
             ? error
             : SysError{AppendError::FolderMissing, error.code};
}

SysError SyncFolder(const std::string&) {
  return {};  // NTFS and SMB commit a folder's entries with the files' own flush
}

SysError MakePrivateFolders(const std::string& path) {
  // Creates one level at a time, skipping the drive root: "C:\a\b" starts at index 3, finds the
  // separator at 4, creates "C:\a", then the whole path when no separator is left.
  std::size_t at = path.find_first_of("\\/", path.size() > 2 && path[1] == ':' ? 3 : 2);
  for (;;) {
    const std::string part = path.substr(0, at);
    if (!CreateDirectoryW(Wide(part).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return LastError();
    }
    if (at == std::string::npos) {
      return {};
    }
    at = path.find_first_of("\\/", at + 1);
  }
}

SysError PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                     bool replace) {
  static std::atomic<unsigned> counter{0};
  // Process id and counter keep temporary names apart between processes and threads of one
  // computer. The file lies in the target folder, so the move is a rename within it and readers
  // never see half-written content.
  const std::wstring temp = Wide(Join(
      folder, ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++)));
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  SysError error;
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size() || !FlushFileBuffers(file)) {
    error = LastError();
  }
  // A failed close counts only if nothing failed before, so the first error is the one reported.
  if (!CloseHandle(file) && !error) {
    error = LastError();
  }
  // Without `replace`, an existing target makes the move fail and stays untouched.
  if (!error && !MoveFileExW(temp.c_str(), Wide(Join(folder, name)).c_str(),
                             MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    error = LastError();
  }
  // After a successful move the temporary name is gone and this does nothing; otherwise it clears
  // up the leftover.
  DeleteFileW(temp.c_str());
  return error;
}

// `bytes` stays as it was if the file cannot be opened, but holds the part already read if a later
// read fails.
SysError ReadWholeFile(const std::string& path, std::string& bytes) {
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  bytes.clear();
  char buffer[8192];
  SysError error;
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      error = LastError();
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, n);
  }
  CloseHandle(file);
  return error;
}

// A file or folder that is already missing counts as removed, so a repeated removal succeeds.
SysError RemoveFile(const std::string& folder, const std::string& name) {
  if (!DeleteFileW(Wide(Join(folder, name)).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND) {
    return LastError();
  }
  return {};
}

// A folder that cannot be listed gives an empty list, the same as one with no entries.
std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(Wide(Join(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return names;
  }
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

std::string LocalDataFolder() {
  for (const wchar_t* variable : {L"LOCALAPPDATA", L"APPDATA", L"TEMP"}) {
    if (const wchar_t* value = _wgetenv(variable); value != nullptr && value[0] != L'\0') {
      return Utf8(value);
    }
  }
  return "C:\\";
}

int UtcOffsetMinutes(std::time_t when) {
  std::tm local{};
  if (localtime_s(&local, &when) != 0) {
    return 0;
  }
  // _mkgmtime reads the local clock fields as if they were UTC, so the difference is the offset:
  // 15:00 local at 12:00 UTC gives 10800 s, or 180 minutes. West of UTC it is negative.
  return static_cast<int>((_mkgmtime(&local) - when) / 60);
}

std::string ComputerName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? Utf8(name) : std::string();
}

std::string AccountName() {
  wchar_t name[257] = {};
  DWORD size = 257;
  if (GetUserNameW(name, &size)) {
    return Utf8(name);
  }
  const wchar_t* variable = _wgetenv(L"USERNAME");
  return variable != nullptr ? Utf8(variable) : std::string();
}

}  // namespace resultlog::file
