#include "ResultLog.h"

#include <string_view>
#include <thread>

#include "ResultRecord.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace resultlog {

namespace {

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif

std::string Join(const std::string& dir, std::string_view name) {
  if (!dir.empty() && (dir.back() == kSeparator || dir.back() == '/')) {
    return dir + std::string(name);
  }
  return dir + kSeparator + std::string(name);
}

std::string FolderPath(const std::string& programDir) {
  return Join(programDir, "rezultat");
}

// Waits with a growing pause between tries, up to the given total.
class Backoff {
 public:
  explicit Backoff(std::chrono::milliseconds limit)
      : deadline_(std::chrono::steady_clock::now() + limit) {}
  bool Wait() {
    if (std::chrono::steady_clock::now() >= deadline_) {
      return false;
    }
    std::this_thread::sleep_for(pause_);
    pause_ = std::min(pause_ * 2, std::chrono::milliseconds(200));
    return true;
  }

 private:
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds pause_{1};
};

#ifndef _WIN32

AppendError Classify(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return AppendError::NoPermission;
    case EROFS:
      return AppendError::ReadOnly;
    case ENOSPC:
    case EDQUOT:
      return AppendError::DiskFull;
    case ENOENT:
    case ENOTDIR:
      return AppendError::FolderMissing;
    default:
      return AppendError::Other;
  }
}

AppendOutcome Failure(AppendOutcome outcome, int code, AppendError error) {
  outcome.error = error;
  outcome.systemCode = code;
  outcome.systemMessage = std::strerror(code);
  return outcome;
}

AppendOutcome Failure(AppendOutcome outcome, int code) {
  return Failure(std::move(outcome), code, Classify(code));
}

// Flushes a directory's entries, so a newly created child survives a power cut.
int SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return errno;
  }
  const int result = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return result;
}

// Exclusive lock on the whole file, shared with other computers through the file server.
int Lock(int fd, std::chrono::milliseconds limit) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  Backoff backoff(limit);
  int command = F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, command, &lock) == 0) {
      return 0;
    }
    if (errno == EINVAL && command == F_OFD_SETLK) {
      command = F_SETLK;  // file systems without open-file-description locks
      continue;
    }
    if (errno != EACCES && errno != EAGAIN && errno != EINTR) {
      return errno;
    }
    if (!backoff.Wait()) {
      return EWOULDBLOCK;
    }
  }
}

int WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    if (written == 0) {
      return ENOSPC;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// True when the file's last two bytes are CR LF, or the file is empty.
bool EndsWithLineEnd(int fd, off_t size, int& error) {
  error = 0;
  if (size == 0) {
    return true;
  }
  if (size < 2) {
    return false;
  }
  char tail[2];
  for (;;) {
    const ssize_t got = ::pread(fd, tail, 2, size - 2);
    if (got == 2) {
      return tail[0] == '\r' && tail[1] == '\n';
    }
    if (got < 0 && errno == EINTR) {
      continue;
    }
    error = got < 0 ? errno : EIO;
    return false;
  }
}

AppendOutcome AppendLocked(int fd, const std::string& record, bool created,
                           const std::string& folder, AppendOutcome outcome) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    return Failure(std::move(outcome), errno);
  }
  if (!S_ISREG(info.st_mode)) {
    return Failure(std::move(outcome), EISDIR, AppendError::Other);
  }
  const off_t before = info.st_size;
  int error = 0;
  const bool healed = EndsWithLineEnd(fd, before, error);
  if (error != 0) {
    return Failure(std::move(outcome), error);
  }
  // A torn or hand-edited last line is closed first, so the record starts on a line of its own.
  const std::string bytes = healed ? record : "\r\n" + record;

  error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0 && ::fdatasync(fd) != 0) {
    error = errno;
  }
  if (error == 0 && created) {
    error = SyncDirectory(folder);
  }
  if (error != 0) {
    // Still under the lock, so no other computer's record can be cut.
    while (::ftruncate(fd, before) != 0 && errno == EINTR) {
    }
    ::fdatasync(fd);
    return Failure(std::move(outcome), error);
  }
  return outcome;
}

AppendOutcome AppendPosix(const std::string& programDir, const std::string& record,
                          const AppendOptions& options) {
  AppendOutcome outcome;
  outcome.path = ResultFilePath(programDir);
  const std::string folder = FolderPath(programDir);

  constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC;
  bool created = false;
  int fd = ::open(outcome.path.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    if (::mkdir(folder.c_str(), 0777) == 0) {
      SyncDirectory(programDir);
    } else if (errno != EEXIST) {
      return Failure(std::move(outcome), errno, AppendError::FolderMissing);
    }
    fd = ::open(outcome.path.c_str(), kFlags | O_CREAT, 0666);
    created = true;
  }
  if (fd < 0) {
    return Failure(std::move(outcome), errno);
  }

  const int lockError = Lock(fd, options.lockWait);
  if (lockError != 0) {
    ::close(fd);
    return Failure(std::move(outcome), lockError,
                   lockError == EWOULDBLOCK ? AppendError::LockTimeout : Classify(lockError));
  }
  outcome = AppendLocked(fd, record, created, folder, std::move(outcome));
  // Closing releases the lock; a failed close means the record may not be on disk.
  if (::close(fd) != 0 && outcome.Saved()) {
    return Failure(std::move(outcome), errno);
  }
  return outcome;
}

#else  // _WIN32

AppendError Classify(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return AppendError::NoPermission;
    case ERROR_WRITE_PROTECT:
      return AppendError::ReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return AppendError::DiskFull;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
      return AppendError::FolderMissing;
    case ERROR_LOCK_VIOLATION:
      return AppendError::LockTimeout;
    default:
      return AppendError::Other;
  }
}

std::wstring Wide(const std::string& utf8) {
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

AppendOutcome Failure(AppendOutcome outcome, DWORD code) {
  outcome.error = Classify(code);
  outcome.systemCode = static_cast<int>(code);
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (text != nullptr) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string message(static_cast<std::size_t>(length > 0 ? length - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, message.data(), length, nullptr, nullptr);
    LocalFree(text);
    outcome.systemMessage = message;
  }
  return outcome;
}

// Cuts the file back with a second handle that may write; the first may only append.
void Truncate(const std::wstring& path, LONGLONG size) {
  HANDLE writer = CreateFileW(path.c_str(), FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (writer == INVALID_HANDLE_VALUE) {
    return;
  }
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = size;
  SetFileInformationByHandle(writer, FileEndOfFileInfo, &end, sizeof end);
  FlushFileBuffers(writer);
  CloseHandle(writer);
}

AppendOutcome AppendWindows(const std::string& programDir, const std::string& record,
                            const AppendOptions& options) {
  AppendOutcome outcome;
  outcome.path = ResultFilePath(programDir);
  const std::wstring path = Wide(outcome.path);
  if (!CreateDirectoryW(Wide(FolderPath(programDir)).c_str(), nullptr) &&
      GetLastError() != ERROR_ALREADY_EXISTS) {
    return Failure(std::move(outcome), GetLastError());
  }
  // Append-only access makes every write land at the end of the file.
  HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return Failure(std::move(outcome), GetLastError());
  }
  OVERLAPPED lockPlace{};
  lockPlace.Offset = 0xFFFFFFF0u;  // a byte far past the end, so readers are not blocked
  lockPlace.OffsetHigh = 0x7FFFFFFFu;
  Backoff backoff(options.lockWait);
  while (
      !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lockPlace)) {
    if (GetLastError() != ERROR_LOCK_VIOLATION || !backoff.Wait()) {
      const DWORD code = GetLastError() == ERROR_SUCCESS ? ERROR_LOCK_VIOLATION : GetLastError();
      CloseHandle(file);
      AppendOutcome failed = Failure(std::move(outcome), code);
      failed.error = AppendError::LockTimeout;
      return failed;
    }
  }
  LARGE_INTEGER before{};
  DWORD error = GetFileSizeEx(file, &before) ? ERROR_SUCCESS : GetLastError();
  std::string bytes = record;
  if (error == ERROR_SUCCESS && before.QuadPart > 0) {
    char tail[2] = {0, 0};
    DWORD got = 0;
    OVERLAPPED at{};
    const LONGLONG from = before.QuadPart >= 2 ? before.QuadPart - 2 : 0;
    at.Offset = static_cast<DWORD>(from & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    ReadFile(file, tail, 2, &got, &at);
    if (!(got == 2 && tail[0] == '\r' && tail[1] == '\n')) {
      bytes = "\r\n" + record;
    }
  }
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (error == ERROR_SUCCESS && left > 0) {
    DWORD written = 0;
    if (!WriteFile(file, data, static_cast<DWORD>(left), &written, nullptr)) {
      error = GetLastError();
    } else if (written == 0) {
      error = ERROR_DISK_FULL;
    }
    data += written;
    left -= written;
  }
  if (error == ERROR_SUCCESS && !FlushFileBuffers(file)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) {
    Truncate(path, before.QuadPart);
  }
  UnlockFileEx(file, 0, 1, 0, &lockPlace);
  if (!CloseHandle(file) && error == ERROR_SUCCESS) {
    error = GetLastError();
  }
  return error == ERROR_SUCCESS ? outcome : Failure(std::move(outcome), error);
}

#endif

}  // namespace

std::string ResultFilePath(const std::string& programDir) {
  return Join(FolderPath(programDir), "rez.txt");
}

AppendOutcome AppendRecordBytes(const std::string& programDir, const std::string& record,
                                const AppendOptions& options) {
#ifdef _WIN32
  return AppendWindows(programDir, record, options);
#else
  return AppendPosix(programDir, record, options);
#endif
}

AppendOutcome AppendResultRecord(const std::string& programDir,
                                 const session::ResultFigures& figures,
                                 const AppendOptions& options) {
  return AppendRecordBytes(programDir, BuildRecord(figures), options);
}

std::string AppendOutcome::DescribeInRussian() const {
  std::string reason;
  switch (error) {
    case AppendError::None:
      return "Результат сохранён в файле " + path + ".";
    case AppendError::FolderMissing:
      reason = "папка для результатов не найдена и не может быть создана";
      break;
    case AppendError::NoPermission:
      reason = "нет прав на запись в файл или папку";
      break;
    case AppendError::ReadOnly:
      reason = "диск или файл доступен только для чтения";
      break;
    case AppendError::DiskFull:
      reason = "на диске нет места";
      break;
    case AppendError::LockTimeout:
      reason = "файл слишком долго занят другим компьютером или программой";
      break;
    case AppendError::Other:
      reason = "ошибка записи";
      break;
  }
  std::string text = "Результат не сохранён в файле " + path + ": " + reason + ".";
  if (!systemMessage.empty()) {
    text += "\nСообщение системы: " + systemMessage + " (код " + std::to_string(systemCode) + ").";
  }
  return text;
}

}  // namespace resultlog
