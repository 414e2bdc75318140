#include "LogFile.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <random>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#ifndef ERROR_DISK_QUOTA_EXCEEDED
#define ERROR_DISK_QUOTA_EXCEEDED 1295L
#endif
#else
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid  // glibc before 2.41 names it only so
#endif
#endif

namespace resultlog::file {

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && (dir.back() == Separator() || dir.back() == '/')) {
    return dir + name;
  }
  return dir + Separator() + name;
}

namespace {

// Pauses between tries of a lock that cannot be waited on: small at first, growing, and
// randomised so that writers who start together do not retry together.
class Backoff {
 public:
  explicit Backoff(Deadline deadline)
      : deadline_(deadline),
        random_(static_cast<unsigned>(
            std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
            static_cast<std::size_t>(
                std::chrono::steady_clock::now().time_since_epoch().count()))) {}
  bool Wait() {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) {
      return false;
    }
    std::uniform_real_distribution<double> spread(0.5, 1.5);
    const auto pause = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::duration<double, std::micro>(pauseUs_ * spread(random_)));
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline_ - now));
    pauseUs_ = std::min(pauseUs_ * 1.5, 50000.0);
    return true;
  }

 private:
  Deadline deadline_;
  std::minstd_rand random_;
  double pauseUs_ = 500;
};

}  // namespace

#ifndef _WIN32

char Separator() {
  return '/';
}

SysError FromSystem(int code) {
  AppendError kind = AppendError::Other;
  switch (code) {
    case 0:
      return {};
    case ENOENT:
    case ENOTDIR:
      kind = AppendError::FolderMissing;
      break;
    case EACCES:
    case EPERM:
      kind = AppendError::NoPermission;
      break;
    case EROFS:
      kind = AppendError::ReadOnly;
      break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      kind = AppendError::DiskFull;
      break;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      kind = AppendError::Busy;
      break;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      kind = AppendError::NotAFile;
      break;
    case EIO:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNRESET:
    case ECONNABORTED:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case ENOLCK:
    case EREMOTEIO:
      kind = AppendError::ShareUnreachable;
      break;
    default:
      break;
  }
  return {kind, code};
}

namespace {

SysError Errno() {
  return FromSystem(errno);
}

std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

// Group and other write bits that a new child of `parent` may have.
mode_t SharedWriteBits(const std::string& parent) {
  struct stat info {};
  if (::stat(parent.c_str(), &info) != 0) {
    return 0;
  }
  return info.st_mode & (S_IWGRP | S_IWOTH);
}

// A waiting lock call is woken by this signal when its deadline passes; the handler does
// nothing, it only makes the call return EINTR.
void WakeUp(int) {}

int WakeSignal() {
  static const int signal = [] {
    const int number = SIGRTMIN + 3;
    struct sigaction action {};
    action.sa_handler = WakeUp;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART, so the lock wait returns
    ::sigaction(number, &action, nullptr);
    return number;
  }();
  return signal;
}

// A timer that signals this thread at the deadline and then every 20 ms, so a wake-up that
// lands just before the wait starts is followed by another.
class WakeTimer {
 public:
  explicit WakeTimer(Deadline deadline) {
    struct sigevent event {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WakeSignal();
    event.sigev_notify_thread_id = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      return;
    }
    armed_ = true;
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration(std::chrono::microseconds(1)));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    struct itimerspec when {};
    when.it_value.tv_sec = static_cast<time_t>(ns / 1000000000);
    when.it_value.tv_nsec = static_cast<long>(ns % 1000000000);
    when.it_interval.tv_nsec = 20000000;
    ::timer_settime(timer_, 0, &when, nullptr);
  }
  ~WakeTimer() {
    if (armed_) {
      ::timer_delete(timer_);
    }
  }
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;
  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
};

bool Conflicts(int code) {
  return code == EACCES || code == EAGAIN || code == EINTR || code == EDEADLK;
}

// Exclusive lock on the whole file. Waiters queue in the kernel (and at the file server), so a
// freed lock goes to the next writer at once; the wait ends at the deadline.
SysError LockUntil(int fd, Deadline deadline) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int tryCommand = F_OFD_SETLK;
  int waitCommand = F_OFD_SETLKW;
  for (;;) {
    if (::fcntl(fd, tryCommand, &lock) == 0) {
      return {};
    }
    if (errno == EINVAL && tryCommand == F_OFD_SETLK) {
      tryCommand = F_SETLK;  // file systems without open-file-description locks
      waitCommand = F_SETLKW;
      continue;
    }
    if (!Conflicts(errno)) {
      return Errno();
    }
    break;
  }
  WakeTimer timer(deadline);
  Backoff backoff(deadline);  // only when no timer can be had
  for (;;) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return {AppendError::Busy, EWOULDBLOCK};
    }
    const int command = timer.armed() ? waitCommand : tryCommand;
    if (::fcntl(fd, command, &lock) == 0) {
      return {};
    }
    if (!Conflicts(errno)) {
      return Errno();
    }
    if (!timer.armed() && !backoff.Wait()) {
      return {AppendError::Busy, EWOULDBLOCK};
    }
  }
}

SysError SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) {
    return Errno();
  }
  const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
  const SysError error = failed ? Errno() : SysError{};
  ::close(fd);
  return error;
}

}  // namespace

SharedFile::~SharedFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

SysError SharedFile::Open(const std::string& path, Deadline deadline) {
  constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY;
  created_ = false;
  fd_ = ::open(path.c_str(), kFlags);
  if (fd_ < 0 && errno == ENOENT) {
    const mode_t mode = 0644 | SharedWriteBits(ParentOf(path));
    fd_ = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, mode);
    if (fd_ >= 0) {
      created_ = true;
      ::fchmod(fd_, mode);  // the umask must not take away what the folder grants
    } else if (errno == EEXIST) {
      fd_ = ::open(path.c_str(), kFlags);  // another computer created it first
    }
  }
  if (fd_ < 0) {
    return Errno();
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return Errno();
  }
  if (!S_ISREG(info.st_mode)) {
    return {AppendError::NotAFile, 0};
  }
  return LockUntil(fd_, deadline);
}

SysError SharedFile::Size(std::int64_t& size) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return Errno();
  }
  size = info.st_size;
  return {};
}

SysError SharedFile::ReadAt(std::int64_t offset, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n =
        ::pread(fd_, bytes.data() + got, length - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      return Errno();
    }
    if (n == 0) {
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return {};
}

SysError SharedFile::Append(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return Errno();
    }
    if (written == 0) {
      return FromSystem(ENOSPC);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

SysError SharedFile::Sync() {
  return ::fdatasync(fd_) == 0 ? SysError{} : Errno();
}

SysError SharedFile::TruncateTo(std::int64_t size) {
  while (::ftruncate(fd_, size) != 0) {
    if (errno != EINTR) {
      return Errno();
    }
  }
  return Sync();
}

SysError SharedFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  return fd < 0 || ::close(fd) == 0 ? SysError{} : Errno();
}

SysError EnsureFolder(const std::string& parent, const std::string& folder) {
  const mode_t mode = 0755 | SharedWriteBits(parent);
  if (::mkdir(folder.c_str(), mode) == 0) {
    ::chmod(folder.c_str(), mode);  // past the umask, as for the file
    SyncFolder(parent);
    return {};
  }
  if (errno == EEXIST) {
    return {};
  }
  const SysError error = Errno();
  // The program's own folder is missing: the folder for results cannot be made.
  return error.kind == AppendError::NoPermission || error.kind == AppendError::ReadOnly
             ? error
             : SysError{AppendError::FolderMissing, error.code};
}

SysError SyncFolder(const std::string& folder) {
  return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

SysError MakePrivateFolders(const std::string& path) {
  std::size_t at = 1;
  for (;;) {
    at = path.find('/', at);
    const std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return Errno();
    }
    if (at == std::string::npos) {
      return {};
    }
    ++at;
  }
}

SysError PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                     bool replace) {
  static std::atomic<unsigned> counter{0};
  const std::string temp =
      Join(folder, ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return Errno();
  }
  SysError error;
  std::size_t done = 0;
  while (!error && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    error = n < 0 ? Errno() : n == 0 ? FromSystem(ENOSPC) : SysError{};
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  if (!error && ::fsync(fd) != 0) {
    error = Errno();
  }
  if (::close(fd) != 0 && !error) {
    error = Errno();
  }
  const std::string target = Join(folder, name);
  if (!error) {
    if (replace) {
      error = ::rename(temp.c_str(), target.c_str()) == 0 ? SysError{} : Errno();
    } else {
      error = ::link(temp.c_str(), target.c_str()) == 0 ? SysError{} : Errno();
    }
  }
  ::unlink(temp.c_str());
  return error ? error : SyncFolder(folder);
}

SysError ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Errno();
  }
  bytes.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const SysError error = n < 0 ? Errno() : SysError{};
      ::close(fd);
      return error;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

SysError RemoveFile(const std::string& folder, const std::string& name) {
  if (::unlink(Join(folder, name).c_str()) != 0) {
    return errno == ENOENT ? SysError{} : Errno();
  }
  return SyncFolder(folder);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    return names;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  }
  ::closedir(dir);
  return names;
}

std::string LocalDataFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    return data;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.local/share";
  }
  return "/tmp";
}

#else  // _WIN32

char Separator() {
  return '\\';
}

SysError FromSystem(int code) {
  AppendError kind = AppendError::Other;
  switch (static_cast<DWORD>(code)) {
    case ERROR_SUCCESS:
      return {};
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:
      kind = AppendError::FolderMissing;
      break;
    case ERROR_ACCESS_DENIED:
      kind = AppendError::NoPermission;
      break;
    case ERROR_WRITE_PROTECT:
    case ERROR_NOT_READY:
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
      kind = AppendError::ShareUnreachable;
      break;
    default:
      break;
  }
  return {kind, code};
}

namespace {

SysError LastError() {
  return FromSystem(static_cast<int>(GetLastError()));
}

std::wstring Wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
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

}  // namespace

SharedFile::~SharedFile() {
  Close();
}

SysError SharedFile::Open(const std::string& path, Deadline deadline) {
  path_ = Wide(path);
  created_ = false;
  Backoff backoff(deadline);
  // Append-only access makes every write land at the end of the file. A program that holds
  // the file without sharing it is waited for like a lock.
  for (;;) {
    HANDLE file = CreateFileW(path_.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      created_ = GetLastError() != ERROR_ALREADY_EXISTS;
      handle_ = file;
      break;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED) {
      const DWORD attributes = GetFileAttributesW(path_.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return {AppendError::NotAFile, static_cast<int>(code)};
      }
    }
    if (!IsBusy(code)) {
      return FromSystem(static_cast<int>(code));
    }
    if (!backoff.Wait()) {
      return {AppendError::Busy, static_cast<int>(code)};
    }
  }
  if (GetFileType(handle_) != FILE_TYPE_DISK) {
    return {AppendError::NotAFile, 0};
  }
  for (;;) {
    OVERLAPPED place = LockPlace();
    if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place)) {
      return {};
    }
    const DWORD code = GetLastError();
    if (!IsBusy(code) && code != ERROR_IO_PENDING) {
      return FromSystem(static_cast<int>(code));
    }
    if (!backoff.Wait()) {
      return {AppendError::Busy, static_cast<int>(ERROR_LOCK_VIOLATION)};
    }
  }
}

SysError SharedFile::Size(std::int64_t& size) {
  LARGE_INTEGER value{};
  if (!GetFileSizeEx(handle_, &value)) {
    return LastError();
  }
  size = value.QuadPart;
  return {};
}

SysError SharedFile::ReadAt(std::int64_t offset, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    OVERLAPPED at{};
    const std::int64_t from = offset + static_cast<std::int64_t>(got);
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD n = 0;
    if (!ReadFile(handle_, bytes.data() + got, static_cast<DWORD>(length - got), &n, &at)) {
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

SysError SharedFile::Append(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_, data, static_cast<DWORD>(left), &written, nullptr)) {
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

SysError SharedFile::Sync() {
  return FlushFileBuffers(handle_) ? SysError{} : LastError();
}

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
  HANDLE file = handle_;
  handle_ = nullptr;
  if (file == nullptr) {
    return {};
  }
  OVERLAPPED place = LockPlace();
  UnlockFileEx(file, 0, 1, 0, &place);
  return CloseHandle(file) ? SysError{} : LastError();
}

SysError EnsureFolder(const std::string&, const std::string& folder) {
  if (CreateDirectoryW(Wide(folder).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
    return {};
  }
  const SysError error = LastError();
  return error.kind == AppendError::NoPermission || error.kind == AppendError::ReadOnly
             ? error
             : SysError{AppendError::FolderMissing, error.code};
}

SysError SyncFolder(const std::string&) {
  return {};  // NTFS and SMB commit a folder's entries with the files' own flush
}

SysError MakePrivateFolders(const std::string& path) {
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
  if (!CloseHandle(file) && !error) {
    error = LastError();
  }
  if (!error && !MoveFileExW(temp.c_str(), Wide(Join(folder, name)).c_str(),
                             MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    error = LastError();
  }
  DeleteFileW(temp.c_str());
  return error;
}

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

SysError RemoveFile(const std::string& folder, const std::string& name) {
  if (!DeleteFileW(Wide(Join(folder, name)).c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND &&
      GetLastError() != ERROR_PATH_NOT_FOUND) {
    return LastError();
  }
  return {};
}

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

#endif

}  // namespace resultlog::file
