#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string_view>
#include <vector>

#include "File.h"

#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#ifndef ERROR_STOPPED_ON_SYMLINK
#define ERROR_STOPPED_ON_SYMLINK 681L
#endif

namespace platform {

namespace {

// The system calls, each through the table.
enum Index {
  kCreateFileW,
  kReOpenFile,
  kReadFile,
  kWriteFile,
  kFlushFileBuffers,
  kLockFileEx,
  kUnlockFileEx,
  kSetFileInformationByHandle,
  kGetFileInformationByHandle,
  kGetFileSizeEx,
  kGetFileType,
  kCloseHandle,
  kCreateDirectoryW,
  kMoveFileExW,
  kDeleteFileW,
  kFindFirstFileW,
  kGetFileAttributesW,
  kGetFileInformationByHandleEx,
  kSetFileAttributesW,
  kGetFileAttributesExW,
  kCount
};

struct Entry {
  const char* name;
  SystemCall system;
  std::atomic<SystemCall> current;
};

template <typename F>
SystemCall Erase(F f) {
  return reinterpret_cast<SystemCall>(f);
}

#define MATHTEST_CALL(name) \
  { #name, Erase(&::name), Erase(&::name) }
Entry table[kCount] = {
    MATHTEST_CALL(CreateFileW),
    MATHTEST_CALL(ReOpenFile),
    MATHTEST_CALL(ReadFile),
    MATHTEST_CALL(WriteFile),
    MATHTEST_CALL(FlushFileBuffers),
    MATHTEST_CALL(LockFileEx),
    MATHTEST_CALL(UnlockFileEx),
    MATHTEST_CALL(SetFileInformationByHandle),
    MATHTEST_CALL(GetFileInformationByHandle),
    MATHTEST_CALL(GetFileSizeEx),
    MATHTEST_CALL(GetFileType),
    MATHTEST_CALL(CloseHandle),
    MATHTEST_CALL(CreateDirectoryW),
    MATHTEST_CALL(MoveFileExW),
    MATHTEST_CALL(DeleteFileW),
    MATHTEST_CALL(FindFirstFileW),
    MATHTEST_CALL(GetFileAttributesW),
    MATHTEST_CALL(GetFileInformationByHandleEx),
    MATHTEST_CALL(SetFileAttributesW),
    MATHTEST_CALL(GetFileAttributesExW),
};
#undef MATHTEST_CALL

template <Index I, typename F>
F Sys() {
  return reinterpret_cast<F>(table[I].current.load(std::memory_order_relaxed));
}

#define MATHTEST_SYS(name) Sys<k##name, decltype(&::name)>()

HANDLE Create(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return MATHTEST_SYS(CreateFileW)(path.c_str(), access, share, nullptr, disposition, flags,
                                   nullptr);
}
BOOL Close(HANDLE handle) {
  return MATHTEST_SYS(CloseHandle)(handle);
}
DWORD Attributes(const std::wstring& path) {
  return MATHTEST_SYS(GetFileAttributesW)(path.c_str());
}

}  // namespace

bool SetSystemCall(std::string_view name, SystemCall call) {
  for (Entry& entry : table) {
    if (name == entry.name) {
      entry.current.store(call != nullptr ? call : entry.system, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

SystemCall SystemCallOf(std::string_view name) {
  for (const Entry& entry : table) {
    if (name == entry.name) {
      return entry.system;
    }
  }
  return nullptr;
}

char Separator() {
  return '\\';
}

Error FromSystem(int code) {
  ErrorKind kind = ErrorKind::Other;
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
      kind = ErrorKind::FolderMissing;
      break;
    case ERROR_DIRECTORY:
      kind = ErrorKind::FileInPlaceOfFolder;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
      kind = ErrorKind::NoPermission;
      break;
    case ERROR_WRITE_PROTECT:
      kind = ErrorKind::ReadOnly;
      break;
    case ERROR_FILE_READ_ONLY:
      kind = ErrorKind::ReadOnlyFile;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      kind = ErrorKind::DiskFull;
      break;
    case ERROR_DISK_QUOTA_EXCEEDED:
      kind = ErrorKind::QuotaExceeded;
      break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      kind = ErrorKind::Busy;
      break;
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case ERROR_STOPPED_ON_SYMLINK:
      kind = ErrorKind::NotAFile;
      break;
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_CONNECTION_ABORTED:
    case ERROR_VC_DISCONNECTED:
      kind = ErrorKind::ShareDropped;
      break;
    case ERROR_BAD_NETPATH:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETWORK_BUSY:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_REM_NOT_LIST:
    case ERROR_SEM_TIMEOUT:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_BAD_NET_RESP:
    case ERROR_NOT_READY:  // a drive with no medium, or one that does not answer
      kind = ErrorKind::ShareUnreachable;
      break;
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      kind = ErrorKind::DeviceError;
      break;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
      kind = ErrorKind::PathTooLong;
      break;
    default:
      break;
  }
  return {kind, code};
}

Error TimedOut() {
  return {ErrorKind::ShareUnreachable, static_cast<int>(ERROR_SEM_TIMEOUT)};
}

bool Denied(int code) {
  return static_cast<DWORD>(code) == ERROR_ACCESS_DENIED ||
         static_cast<DWORD>(code) == ERROR_NETWORK_ACCESS_DENIED;
}

namespace {

// A UTF-8 path as the wide-character Windows calls take it.
std::wstring Wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

Error LastError() {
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
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFF0u;
  place.OffsetHigh = 0x7FFFFFFFu;
  return place;
}

HANDLE Native(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

// Writes all of `bytes`, going on after a short write; a write of nothing is a full disk.
Error WriteAll(HANDLE file, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    if (!MATHTEST_SYS(WriteFile)(file, data, chunk, &written, nullptr)) {
      return LastError();
    }
    if (written == 0) {
      return FromSystem(ERROR_DISK_FULL);
    }
    data += written;
    left -= written;
  }
  return {};
}

// Whether an opened handle is a plain file on a disk: no device, no pipe, no folder, no link.
bool PlainFile(HANDLE file) {
  if (MATHTEST_SYS(GetFileType)(file) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!MATHTEST_SYS(GetFileInformationByHandle)(file, &info)) {
    return true;  // the type is known; a share that keeps the rest to itself is taken as a file
  }
  return (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// How the results files are shared while open: others may read, append and rename them (the
// new school year renames rez.txt while writers hold it; they find it moved once they hold the
// lock).
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A second handle to the very file `file` is open on, with other access: never one that has
// replaced it by name since.
HANDLE Again(HANDLE file, const std::wstring& path, DWORD access) {
  HANDLE again = MATHTEST_SYS(ReOpenFile)(file, access, kShareAll, FILE_FLAG_OPEN_REPARSE_POINT);
  if (again != INVALID_HANDLE_VALUE || GetLastError() != ERROR_CALL_NOT_IMPLEMENTED) {
    return again;
  }
  // Without ReOpenFile (older Wine) the path is opened, and taken only if it is the same file.
  again = Create(path, access, kShareAll, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (again == INVALID_HANDLE_VALUE) {
    return again;
  }
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  if (MATHTEST_SYS(GetFileInformationByHandle)(file, &a) &&
      MATHTEST_SYS(GetFileInformationByHandle)(again, &b) &&
      (a.dwVolumeSerialNumber != b.dwVolumeSerialNumber || a.nFileIndexHigh != b.nFileIndexHigh ||
       a.nFileIndexLow != b.nFileIndexLow)) {
    Close(again);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return again;
}

// Whether two handles are open on one file.
bool SameFileOf(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return MATHTEST_SYS(GetFileInformationByHandle)(a, &first) &&
         MATHTEST_SYS(GetFileInformationByHandle)(b, &second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

}  // namespace

bool LockUnsupported(int code) {
  const auto value = static_cast<DWORD>(code);
  return value == ERROR_NOT_SUPPORTED || value == ERROR_INVALID_FUNCTION ||
         value == ERROR_CALL_NOT_IMPLEMENTED;
}

namespace {

// Opens the results file with `access`, waiting out a program that holds it without sharing
// it (an editor, a spreadsheet) until the deadline. A link in the file's place is opened as
// itself, never followed.
HANDLE OpenShared(const std::wstring& path, DWORD access, DWORD disposition, Backoff& backoff,
                  Error& error) {
  for (;;) {
    HANDLE file = Create(path, access, kShareAll, disposition,
                         FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
    if (file != INVALID_HANDLE_VALUE) {
      return file;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attributes = Attributes(path);
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error = {ErrorKind::NotAFile, static_cast<int>(code)};
        return INVALID_HANDLE_VALUE;
      }
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        error = {ErrorKind::ReadOnlyFile, static_cast<int>(code)};
        return INVALID_HANDLE_VALUE;
      }
    }
    if (!IsBusy(code)) {
      error = FromSystem(static_cast<int>(code));
      return INVALID_HANDLE_VALUE;
    }
    if (!backoff.Wait()) {
      error = {ErrorKind::Busy, static_cast<int>(code)};
      return INVALID_HANDLE_VALUE;
    }
  }
}

// The lock is taken by a blocking LockFileEx on a handle of its own, on a thread of its own.
// The system (and the file server) then hands a freed lock to the next waiter at once. An
// overlapped LockFileEx would need no thread, but Wine never completes a pending one, and the
// synchronous call cannot be given a deadline nor, under Wine, be cancelled. So the caller
// waits for the thread until the deadline; past it the waiter is abandoned, and closes its
// handle (which frees any lock it still gets) when its call returns.
struct LockWait {
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::mutex mutex;
  bool done = false;
  bool abandoned = false;
  BOOL locked = FALSE;
  DWORD code = 0;

  static DWORD WINAPI Run(void* parameter) {
    auto* self = static_cast<LockWait*>(parameter);
    OVERLAPPED place = LockPlace();
    const BOOL locked =
        MATHTEST_SYS(LockFileEx)(self->handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &place);
    const DWORD code = locked ? 0 : GetLastError();
    bool abandoned = false;
    {
      std::lock_guard<std::mutex> guard(self->mutex);
      self->done = true;
      self->locked = locked;
      self->code = code;
      abandoned = self->abandoned;
    }
    if (abandoned) {
      Close(self->handle);
      delete self;
    }
    return 0;
  }
};

}  // namespace

SharedFile::~SharedFile() {
  Close();
}

Error SharedFile::Open(const std::string& path, Deadline deadline, bool create, Makes) {
  path_ = path;
  const std::wstring wide = Wide(path);
  created_ = false;
  readable_ = false;
  Backoff backoff(deadline);
  // Append-only access makes every write land at the end of the file. Reading is only for the
  // look at the file's last bytes: an account that may append but not read appends without it.
  const DWORD disposition = create ? OPEN_ALWAYS : OPEN_EXISTING;
  Error error;
  access_ = FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE;
  HANDLE file = OpenShared(wide, access_, disposition, backoff, error);
  readable_ = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE && error.kind == ErrorKind::NoPermission &&
      error.code == ERROR_ACCESS_DENIED) {
    access_ = FILE_APPEND_DATA | SYNCHRONIZE;
    file = OpenShared(wide, access_, disposition, backoff, error);
  }
  if (file == INVALID_HANDLE_VALUE) {
    return error;
  }
  created_ = GetLastError() != ERROR_ALREADY_EXISTS && create;
  handle_ = reinterpret_cast<std::intptr_t>(file);
  if (!PlainFile(file)) {
    return {ErrorKind::NotAFile, 0};
  }
  return {};
}

Error SharedFile::Lock(Deadline deadline) {
  locked_ = false;
  HANDLE handle = Again(Native(handle_), Wide(path_), access_);
  if (handle == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  // The lock first tried without waiting: the usual case, with no thread at all.
  OVERLAPPED place = LockPlace();
  if (MATHTEST_SYS(LockFileEx)(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                               &place)) {
    auto* wait = new LockWait;
    wait->handle = handle;
    lock_ = wait;
    locked_ = true;
    return {};
  }
  DWORD code = GetLastError();
  if (!IsBusy(code)) {
    platform::Close(handle);
    // Windows lets only a handle that may read or write data lock; a drop box that may only
    // append is appended to without the lock, as a file system that cannot lock.
    if (LockUnsupported(static_cast<int>(code)) || (!readable_ && code == ERROR_ACCESS_DENIED)) {
      return {};
    }
    return FromSystem(static_cast<int>(code));
  }
  auto* wait = new LockWait;
  wait->handle = handle;
  HANDLE thread = CreateThread(nullptr, 64 * 1024, LockWait::Run, wait, 0, nullptr);
  if (thread == nullptr) {
    code = GetLastError();
    platform::Close(handle);
    delete wait;
    return FromSystem(static_cast<int>(code));
  }
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  WaitForSingleObject(thread, static_cast<DWORD>(std::max<long long>(left.count(), 0)));
  CloseHandle(thread);
  std::unique_lock<std::mutex> guard(wait->mutex);
  if (!wait->done) {
    wait->abandoned = true;  // the thread closes the handle and frees itself
    return {ErrorKind::Busy, static_cast<int>(ERROR_LOCK_VIOLATION)};
  }
  guard.unlock();
  if (!wait->locked) {
    code = wait->code;
    platform::Close(wait->handle);
    delete wait;
    return FromSystem(static_cast<int>(code));
  }
  lock_ = wait;
  locked_ = true;
  return {};
}

void SharedFile::Unlock() {
  auto* wait = static_cast<LockWait*>(lock_);
  if (wait == nullptr) {
    return;
  }
  if (locked_) {
    OVERLAPPED place = LockPlace();
    MATHTEST_SYS(UnlockFileEx)(wait->handle, 0, 1, 0, &place);
  }
  platform::Close(wait->handle);
  delete wait;
  lock_ = nullptr;
  locked_ = false;
}

Error SharedFile::Size(std::int64_t& size) {
  LARGE_INTEGER value{};
  if (!MATHTEST_SYS(GetFileSizeEx)(Native(handle_), &value)) {
    return LastError();
  }
  size = value.QuadPart;
  return {};
}

Error SharedFile::ReadAt(std::int64_t offset, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    OVERLAPPED at{};
    const std::int64_t from = offset + static_cast<std::int64_t>(got);
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!MATHTEST_SYS(ReadFile)(Native(handle_), bytes.data() + got,
                                static_cast<DWORD>(length - got), &n, &at)) {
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

Error SharedFile::Append(const std::string& bytes) {
  return WriteAll(Native(handle_), bytes);
}

Error SharedFile::Sync() {
  return MATHTEST_SYS(FlushFileBuffers)(Native(handle_)) ? Error{} : LastError();
}

Error SharedFile::TruncateTo(std::int64_t size) {
  // The appending handle may not cut the file; a second handle to the same file that may
  // write does it. Wine's ReOpenFile opens again the name the file was opened by, which
  // another file may have taken since a rename: such a handle is let go, and the file cut
  // through its own handle, which Wine allows.
  HANDLE writer = Again(Native(handle_), Wide(path_), FILE_WRITE_DATA);
  if (writer != INVALID_HANDLE_VALUE && !SameFileOf(Native(handle_), writer)) {
    platform::Close(writer);
    writer = INVALID_HANDLE_VALUE;
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  HANDLE through = writer != INVALID_HANDLE_VALUE ? writer : Native(handle_);
  Error error;
  if (!MATHTEST_SYS(SetFileInformationByHandle)(through, FileEndOfFileInfo, &end, sizeof end) ||
      !MATHTEST_SYS(FlushFileBuffers)(through)) {
    error = LastError();
  }
  if (writer != INVALID_HANDLE_VALUE) {
    platform::Close(writer);
  }
  return error;
}

Error SharedFile::Close() {
  Unlock();
  HANDLE file = Native(handle_);
  handle_ = -1;
  if (file == INVALID_HANDLE_VALUE || file == nullptr) {
    return {};
  }
  return platform::Close(file) ? Error{} : LastError();
}

Kind KindOf(const std::string& path) {
  const DWORD attributes = Attributes(Wide(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? Kind::Missing
                                                                        : Kind::Other;
  }
  const DWORD notPlain =
      FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  return (attributes & notPlain) != 0 ? Kind::Other : Kind::File;
}

Error EnsureFolder(const std::string&, const std::string& folder) {
  const std::wstring wide = Wide(folder);
  if (MATHTEST_SYS(CreateDirectoryW)(wide.c_str(), nullptr)) {
    return {};
  }
  const DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = Attributes(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return {ErrorKind::FileInPlaceOfFolder, static_cast<int>(ERROR_PATH_NOT_FOUND)};
    }
    return {};
  }
  // Missing means the program's own folder is gone; any other reason is told as it is.
  if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND) {
    return {ErrorKind::FolderMissing, static_cast<int>(code)};
  }
  return FromSystem(static_cast<int>(code));
}

bool IsDropBox(const std::string& folder) {
  WIN32_FIND_DATAW found{};
  HANDLE search = MATHTEST_SYS(FindFirstFileW)(Wide(Join(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return Denied(static_cast<int>(GetLastError()));
  }
  FindClose(search);
  return false;
}

Error SyncFolder(const std::string&) {
  return {};  // NTFS and SMB commit a folder's entries with the files' own flush
}

Error MakePrivateFolders(const std::string& path) {
  std::size_t at = path.find_first_of("\\/", path.size() > 2 && path[1] == ':' ? 3 : 2);
  for (;;) {
    const std::string part = path.substr(0, at);
    if (!MATHTEST_SYS(CreateDirectoryW)(Wide(part).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return LastError();
    }
    if (at == std::string::npos) {
      return {};
    }
    at = path.find_first_of("\\/", at + 1);
  }
}

namespace {

// A name for a temporary file no other writer uses, from any computer: the process, a count,
// and a random part (two computers' processes may share a number).
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return ".new-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt % 100000);
}

// Writes `bytes` into a new temporary file of `folder`, flushed and closed; its name comes back
// in `temp`. Its rights are the folder's, as Windows gives a new file.
Error WriteTemporary(const std::string& folder, const std::string& bytes, std::wstring& temp) {
  temp = Wide(Join(folder, TemporaryName()));
  HANDLE file = Create(temp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  Error error = WriteAll(file, bytes);
  if (!error && !MATHTEST_SYS(FlushFileBuffers)(file)) {
    error = LastError();
  }
  if (!Close(file) && !error) {
    error = LastError();
  }
  if (error) {
    MATHTEST_SYS(DeleteFileW)(temp.c_str());
  }
  return error;
}

}  // namespace

Error PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                  bool replace) {
  std::wstring temp;
  if (const Error error = WriteTemporary(folder, bytes, temp)) {
    return error;
  }
  Error error;
  if (!MATHTEST_SYS(MoveFileExW)(
          temp.c_str(), Wide(Join(folder, name)).c_str(),
          MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    error = LastError();
  }
  MATHTEST_SYS(DeleteFileW)(temp.c_str());
  return error;
}

Error PublishNew(const std::string& folder, const std::string& name, const std::string& bytes,
                 bool& existed) {
  existed = false;
  const std::string target = Join(folder, name);
  switch (KindOf(target)) {
    case Kind::File:
      existed = true;
      return {};
    case Kind::Other:
      return {ErrorKind::NotAFile, 0};
    case Kind::Missing:
      break;
  }
  std::wstring temp;
  if (const Error error = WriteTemporary(folder, bytes, temp)) {
    return error;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken: a file written
  // before is never replaced.
  Error error;
  if (!MATHTEST_SYS(MoveFileExW)(temp.c_str(), Wide(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
      existed = true;
    } else {
      error = FromSystem(static_cast<int>(code));
    }
  }
  MATHTEST_SYS(DeleteFileW)(temp.c_str());
  return error;
}

Error ReadWholeFile(const std::string& path, std::string& bytes) {
  HANDLE file =
      Create(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  if (!PlainFile(file)) {
    Close(file);
    return {ErrorKind::NotAFile, 0};
  }
  bytes.clear();
  char buffer[8192];
  Error error;
  for (;;) {
    DWORD n = 0;
    if (!MATHTEST_SYS(ReadFile)(file, buffer, sizeof buffer, &n, nullptr)) {
      error = LastError();
      break;
    }
    if (n == 0) {
      break;
    }
    bytes.append(buffer, n);
  }
  Close(file);
  return error;
}

Error RemoveFile(const std::string& folder, const std::string& name) {
  if (!MATHTEST_SYS(DeleteFileW)(Wide(Join(folder, name)).c_str()) &&
      GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    return LastError();
  }
  return {};
}

namespace {

// Each entry of a folder, with what the listing tells of it.
template <typename Each>
void EachEntry(const std::string& folder, Each each) {
  WIN32_FIND_DATAW found{};
  HANDLE search = MATHTEST_SYS(FindFirstFileW)(Wide(Join(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return;
  }
  do {
    const std::string name = Utf8(found.cFileName);
    if (name != "." && name != "..") {
      each(name, found);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age) {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  const auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  const std::uint64_t before = ticks(now) - static_cast<std::uint64_t>(age.count()) * 10000000u;
  EachEntry(folder, [&](const std::string& name, const WIN32_FIND_DATAW& found) {
    if (name.starts_with(".new-") && (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        ticks(found.ftLastWriteTime) < before) {
      MATHTEST_SYS(DeleteFileW)(Wide(Join(folder, name)).c_str());
    }
  });
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  EachEntry(folder,
            [&names](const std::string& name, const WIN32_FIND_DATAW&) { names.push_back(name); });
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

bool Error::Missing() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

namespace {

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = Create(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool ok = MATHTEST_SYS(GetFileInformationByHandle)(file, &info) != 0;
  Close(file);
  return ok;
}

}  // namespace

ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit) {
  ReadResult result;
  HANDLE file =
      Create(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    result.error = LastError();
    const DWORD attributes = Attributes(Wide(path));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      result.error.kind = ErrorKind::NotAFile;
    }
    return result;
  }
  if (MATHTEST_SYS(GetFileType)(file) != FILE_TYPE_DISK) {
    Close(file);
    result.error = {ErrorKind::NotAFile, 0};
    return result;
  }
  LARGE_INTEGER size{};
  MATHTEST_SYS(GetFileSizeEx)(file, &size);
  result.size = static_cast<std::uint64_t>(size.QuadPart);
  if (result.size > limit) {
    Close(file);
    result.error = {ErrorKind::TooLarge, 0};
    return result;
  }
  if (result.size <= from) {
    Close(file);
    return result;
  }
  const auto wanted = static_cast<std::size_t>(result.size - from);
  if (from == 0) {
    result.bytes.reserve(RoomToGrow(wanted));
  }
  // Read a piece at a time and appended, so the bytes are written once, not zeroed first.
  std::vector<char> piece(std::min<std::size_t>(wanted, kReadPiece));
  while (result.bytes.size() < wanted) {
    DWORD n = 0;
    const auto ask = static_cast<DWORD>(std::min(piece.size(), wanted - result.bytes.size()));
    OVERLAPPED at{};
    const std::uint64_t offset = from + result.bytes.size();
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    if (!MATHTEST_SYS(ReadFile)(file, piece.data(), ask, &n, &at) || n == 0) {
      break;  // the file was cut while being read: what was read is kept
    }
    result.bytes.append(piece.data(), n);
  }
  Close(file);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  return Identity(a, first) && Identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool Exists(const std::string& path) {
  return Attributes(Wide(path)) != INVALID_FILE_ATTRIBUTES;
}

bool SharedFile::OpenToOthers() {
  return false;
}

bool SharedFile::Moved() {
  HANDLE file = Native(handle_);
  if (file == INVALID_HANDLE_VALUE || file == nullptr) {
    return false;
  }
  // Read through the handle, with no open: the archive's read-only mark, which the file system
  // (and a file server) reports as the file is now, whoever renamed it; then the file's current
  // name, which a local disk keeps up with a rename through another handle (Wine and a network
  // share's client may not, so the mark is what they go by).
  FILE_BASIC_INFO basic{};
  if (!MATHTEST_SYS(GetFileInformationByHandleEx)(file, FileBasicInfo, &basic, sizeof basic)) {
    return false;  // nothing known of it: taken as where it was
  }
  FILE_STANDARD_INFO standard{};
  if (MATHTEST_SYS(GetFileInformationByHandleEx)(file, FileStandardInfo, &standard,
                                                 sizeof standard) &&
      standard.DeletePending) {
    return true;  // removed while held: it goes once closed, with whatever was written to it
  }
  bool suspect = (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  if (!suspect) {
    alignas(FILE_NAME_INFO) char buffer[sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t)];
    if (MATHTEST_SYS(GetFileInformationByHandleEx)(file, FileNameInfo, buffer, sizeof buffer)) {
      const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer);
      std::wstring_view name(info->FileName, info->FileNameLength / sizeof(wchar_t));
      const std::size_t cut = name.find_last_of(L"\\/");
      name = cut == std::wstring_view::npos ? name : name.substr(cut + 1);
      const std::wstring expected = Wide(NameOf(path_));
      suspect = CompareStringOrdinal(name.data(), static_cast<int>(name.size()), expected.data(),
                                     static_cast<int>(expected.size()), TRUE) != CSTR_EQUAL;
    } else {
      suspect = GetLastError() == ERROR_MORE_DATA;  // a name too long to read here: the path tells
    }
  }
  if (!suspect) {
    return false;
  }
  // A file marked read-only by hand, or a name written otherwise, is still the one: the path
  // decides, by the file's identity.
  BY_HANDLE_FILE_INFORMATION held{};
  if (!MATHTEST_SYS(GetFileInformationByHandle)(file, &held)) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION named{};
  if (!Identity(path_, named)) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
  }
  return named.dwVolumeSerialNumber != held.dwVolumeSerialNumber ||
         named.nFileIndexHigh != held.nFileIndexHigh || named.nFileIndexLow != held.nFileIndexLow;
}

Error RenameNew(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken.
  if (MATHTEST_SYS(MoveFileExW)(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  const DWORD code = GetLastError();
  taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
  return FromSystem(static_cast<int>(code));
}

Error MarkReadOnly(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD attributes = Attributes(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return LastError();
  }
  if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return {ErrorKind::NotAFile, 0};
  }
  // FILE_ATTRIBUTE_NORMAL stands only alone.
  const DWORD marked =
      (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL)) | FILE_ATTRIBUTE_READONLY;
  return MATHTEST_SYS(SetFileAttributesW)(wide.c_str(), marked) ? Error{} : LastError();
}

bool ModifiedAt(const std::string& path, std::time_t& when) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!MATHTEST_SYS(GetFileAttributesExW)(Wide(path).c_str(), GetFileExInfoStandard, &data)) {
    return false;
  }
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime;
  when = static_cast<std::time_t>(ticks / 10000000u) - 11644473600;  // from 1601 to 1970
  return true;
}

Error WriteReplacing(const std::string& path, std::string_view bytes, SharedFile::Makes) {
  std::random_device random;
  const std::wstring target = Wide(path);
  const std::wstring temp = target + L"." + std::to_wstring(random()) + L".tmp";
  HANDLE file = Create(temp, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
  if (file == INVALID_HANDLE_VALUE) {
    return LastError();
  }
  Error error = WriteAll(file, std::string(bytes));
  if (!error && !MATHTEST_SYS(FlushFileBuffers)(file)) {
    error = LastError();
  }
  Close(file);
  if (!error && !MATHTEST_SYS(MoveFileExW)(temp.c_str(), target.c_str(),
                                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = LastError();
  }
  if (error) {
    MATHTEST_SYS(DeleteFileW)(temp.c_str());
  }
  return error;
}

}  // namespace platform
