#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

#include "File.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid  // glibc before 2.41 names it only so
#endif

namespace platform {

namespace {

// The system calls, each through the table; open and fcntl, which take more arguments than
// they name, through fixed forms of their own.
int OpenCall(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int FcntlCall(int fd, int command, struct flock* lock) {
  return ::fcntl(fd, command, lock);
}

enum Index {
  kOpen,
  kClose,
  kRead,
  kPread,
  kWrite,
  kFsync,
  kFdatasync,
  kFtruncate,
  kFcntl,
  kFstat,
  kLstat,
  kStat,
  kMkdir,
  kRename,
  kLink,
  kUnlink,
  kFchmod,
  kFchown,
  kChmod,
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

Entry table[kCount] = {
    {"open", Erase(&OpenCall), Erase(&OpenCall)},
    {"close", Erase(&::close), Erase(&::close)},
    {"read", Erase(&::read), Erase(&::read)},
    {"pread", Erase(&::pread), Erase(&::pread)},
    {"write", Erase(&::write), Erase(&::write)},
    {"fsync", Erase(&::fsync), Erase(&::fsync)},
    {"fdatasync", Erase(&::fdatasync), Erase(&::fdatasync)},
    {"ftruncate", Erase(&::ftruncate), Erase(&::ftruncate)},
    {"fcntl", Erase(&FcntlCall), Erase(&FcntlCall)},
    {"fstat", Erase(&::fstat), Erase(&::fstat)},
    {"lstat", Erase(&::lstat), Erase(&::lstat)},
    {"stat", Erase(&::stat), Erase(&::stat)},
    {"mkdir", Erase(&::mkdir), Erase(&::mkdir)},
    {"rename", Erase(&::rename), Erase(&::rename)},
    {"link", Erase(&::link), Erase(&::link)},
    {"unlink", Erase(&::unlink), Erase(&::unlink)},
    {"fchmod", Erase(&::fchmod), Erase(&::fchmod)},
    {"fchown", Erase(&::fchown), Erase(&::fchown)},
    {"chmod", Erase(&::chmod), Erase(&::chmod)},
};

template <Index I, typename F>
F Sys() {
  return reinterpret_cast<F>(table[I].current.load(std::memory_order_relaxed));
}

int Open(const char* path, int flags, mode_t mode = 0) {
  return Sys<kOpen, decltype(&OpenCall)>()(path, flags, mode);
}
int Close(int fd) {
  return Sys<kClose, decltype(&::close)>()(fd);
}
ssize_t Read(int fd, void* buffer, size_t size) {
  return Sys<kRead, decltype(&::read)>()(fd, buffer, size);
}
ssize_t Pread(int fd, void* buffer, size_t size, off_t at) {
  return Sys<kPread, decltype(&::pread)>()(fd, buffer, size, at);
}
ssize_t Write(int fd, const void* buffer, size_t size) {
  return Sys<kWrite, decltype(&::write)>()(fd, buffer, size);
}
int Fsync(int fd) {
  return Sys<kFsync, decltype(&::fsync)>()(fd);
}
int Fdatasync(int fd) {
  return Sys<kFdatasync, decltype(&::fdatasync)>()(fd);
}
int Ftruncate(int fd, off_t size) {
  return Sys<kFtruncate, decltype(&::ftruncate)>()(fd, size);
}
int Fcntl(int fd, int command, struct flock* lock) {
  return Sys<kFcntl, decltype(&FcntlCall)>()(fd, command, lock);
}
int Fstat(int fd, struct stat* info) {
  return Sys<kFstat, decltype(&::fstat)>()(fd, info);
}
int Lstat(const char* path, struct stat* info) {
  return Sys<kLstat, decltype(&::lstat)>()(path, info);
}
int Stat(const char* path, struct stat* info) {
  return Sys<kStat, decltype(&::stat)>()(path, info);
}
int Mkdir(const char* path, mode_t mode) {
  return Sys<kMkdir, decltype(&::mkdir)>()(path, mode);
}
int Rename(const char* from, const char* to) {
  return Sys<kRename, decltype(&::rename)>()(from, to);
}
int Link(const char* from, const char* to) {
  return Sys<kLink, decltype(&::link)>()(from, to);
}
int Unlink(const char* path) {
  return Sys<kUnlink, decltype(&::unlink)>()(path);
}
int Fchmod(int fd, mode_t mode) {
  return Sys<kFchmod, decltype(&::fchmod)>()(fd, mode);
}
int Fchown(int fd, uid_t owner, gid_t group) {
  return Sys<kFchown, decltype(&::fchown)>()(fd, owner, group);
}
int Chmod(const char* path, mode_t mode) {
  return Sys<kChmod, decltype(&::chmod)>()(path, mode);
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
  return '/';
}

Error FromSystem(int code) {
  ErrorKind kind = ErrorKind::Other;
  switch (code) {
    case 0:
      return {};
    case ENOENT:
      kind = ErrorKind::FolderMissing;
      break;
    case ENOTDIR:
      kind = ErrorKind::FileInPlaceOfFolder;
      break;
    case EACCES:
    case EPERM:
      kind = ErrorKind::NoPermission;
      break;
    case EROFS:
      kind = ErrorKind::ReadOnly;
      break;
    case ENOSPC:
    case EFBIG:
      kind = ErrorKind::DiskFull;
      break;
    case EDQUOT:
      kind = ErrorKind::QuotaExceeded;
      break;
    case EWOULDBLOCK:
    case EBUSY:
    case ETXTBSY:
      kind = ErrorKind::Busy;
      break;
    case EISDIR:
    case ENXIO:
    case ENODEV:
    case ELOOP:
      kind = ErrorKind::NotAFile;
      break;
    case EIO:
      kind = ErrorKind::DeviceError;
      break;
    case ESTALE:
    case ENOTCONN:
    case ENETRESET:
    case ECONNRESET:
    case ECONNABORTED:
      kind = ErrorKind::ShareDropped;
      break;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNREFUSED:
    case ETIMEDOUT:
    case ENOLCK:
    case EREMOTEIO:
      kind = ErrorKind::ShareUnreachable;
      break;
    case ENAMETOOLONG:
      kind = ErrorKind::PathTooLong;
      break;
    default:
      break;
  }
  return {kind, code};
}

Error TimedOut() {
  return {ErrorKind::ShareUnreachable, ETIMEDOUT};
}

bool Denied(int code) {
  return code == EACCES || code == EPERM;
}

namespace {

Error Errno() {
  return FromSystem(errno);
}

std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

// The group and other bits of `parent`, which a new child of it takes: a folder open to all
// makes a file open to all, a drop box (write, no read) a file others may append to, not read.
mode_t SharedBits(const std::string& parent, mode_t bits) {
  struct stat info {};
  if (Stat(parent.c_str(), &info) != 0) {
    return 0;
  }
  return info.st_mode & bits;
}

constexpr mode_t kFileBits = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kFolderBits = S_IRWXG | S_IRWXO;

// Writes all of `bytes`, going on after a short write; a write of nothing is a full disk.
Error WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t written = Write(fd, data, left);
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

// A name for a temporary file no other writer uses, from any computer: the process, a count,
// and a random part (two computers' processes may share a number).
std::string TemporaryName() {
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  return ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
         std::to_string(salt % 100000);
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

}  // namespace

bool LockUnsupported(int code) {
  return code == ENOLCK || code == EOPNOTSUPP || code == ENOTSUP || code == ENOSYS;
}

namespace {

bool Conflicts(int code) {
  return code == EACCES || code == EAGAIN || code == EINTR || code == EDEADLK;
}

// Exclusive lock on the whole file. Waiters queue in the kernel (and at the file server), so a
// freed lock goes to the next writer at once; the wait ends at the deadline. `classic` tells
// that the file system knows only per-process locks.
Error LockUntil(int fd, Deadline deadline, bool& locked, bool& classic) {
  locked = false;
  classic = false;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int tryCommand = F_OFD_SETLK;
  int waitCommand = F_OFD_SETLKW;
  for (;;) {
    if (Fcntl(fd, tryCommand, &lock) == 0) {
      locked = true;
      return {};
    }
    if (errno == EINVAL && tryCommand == F_OFD_SETLK) {
      tryCommand = F_SETLK;  // file systems without open-file-description locks
      waitCommand = F_SETLKW;
      classic = true;
      continue;
    }
    if (LockUnsupported(errno) || (errno == EINVAL && tryCommand == F_SETLK)) {
      return {};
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
      return {ErrorKind::Busy, EWOULDBLOCK};
    }
    const int command = timer.armed() ? waitCommand : tryCommand;
    if (Fcntl(fd, command, &lock) == 0) {
      locked = true;
      return {};
    }
    if (LockUnsupported(errno)) {
      return {};  // the server's lock service went away while waiting: no lock to be had
    }
    if (!Conflicts(errno)) {
      return Errno();
    }
    if (!timer.armed() && !backoff.Wait()) {
      return {ErrorKind::Busy, EWOULDBLOCK};
    }
  }
}

// Opens a folder to read its entries; -1 with errno when it cannot be.
int OpenFolder(const std::string& folder) {
  return Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

SharedFile::~SharedFile() {
  if (handle_ >= 0) {
    Close();
  }
}

Error SharedFile::Open(const std::string& path, Deadline, bool create, Makes makes) {
  created_ = false;
  readable_ = false;
  path_ = path;
  const std::string parent = ParentOf(path);
  // Never a link followed, and never a wait on a pipe or a device put in the file's place.
  const int base = O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  const auto open = [&](int access) {
    int fd = platform::Open(path.c_str(), base | access);
    if (fd < 0 && errno == ENOENT && create) {
      const bool teachers = makes == Makes::ForTeachers;
      const mode_t mode = S_IRUSR | S_IWUSR | (teachers ? S_IRGRP : SharedBits(parent, kFileBits));
      fd = platform::Open(path.c_str(), base | access | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        created_ = true;
        struct stat folder {};
        if (teachers && Stat(parent.c_str(), &folder) == 0) {
          Fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
        }
        Fchmod(fd, mode);  // the umask must not take away what the folder grants
      } else if (errno == EEXIST) {
        fd = platform::Open(path.c_str(), base | access);  // another computer created it first
      }
    }
    return fd;
  };
  // Reading is only for the look at the file's last bytes; an account that may append but
  // not read appends without it.
  int fd = open(O_RDWR);
  readable_ = fd >= 0;
  if (fd < 0 && Denied(errno)) {
    fd = open(O_WRONLY);
  }
  if (fd < 0) {
    return Errno();
  }
  handle_ = fd;
  struct stat info {};
  if (Fstat(fd, &info) != 0) {
    return Errno();
  }
  if (!S_ISREG(info.st_mode)) {
    return {ErrorKind::NotAFile, 0};
  }
  return {};
}

Error SharedFile::Lock(Deadline deadline) {
  bool classic = false;
  const Error error = LockUntil(static_cast<int>(handle_), deadline, locked_, classic);
  access_ = classic ? 1 : 0;
  return error;
}

void SharedFile::Unlock() {
  if (!locked_) {
    return;
  }
  struct flock lock {};
  lock.l_type = F_UNLCK;
  lock.l_whence = SEEK_SET;
  Fcntl(static_cast<int>(handle_), access_ == 1 ? F_SETLK : F_OFD_SETLK, &lock);
  locked_ = false;
}

Error SharedFile::Size(std::int64_t& size) {
  struct stat info {};
  if (Fstat(static_cast<int>(handle_), &info) != 0) {
    return Errno();
  }
  size = info.st_size;
  return {};
}

Error SharedFile::ReadAt(std::int64_t offset, std::size_t length, std::string& bytes) {
  bytes.assign(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = Pread(static_cast<int>(handle_), bytes.data() + got, length - got,
                            offset + static_cast<off_t>(got));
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

Error SharedFile::Append(const std::string& bytes) {
  return WriteAll(static_cast<int>(handle_), bytes);
}

Error SharedFile::Sync() {
  return Fdatasync(static_cast<int>(handle_)) == 0 ? Error{} : Errno();
}

Error SharedFile::TruncateTo(std::int64_t size) {
  while (Ftruncate(static_cast<int>(handle_), size) != 0) {
    if (errno != EINTR) {
      return Errno();
    }
  }
  return Sync();
}

Error SharedFile::Close() {
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  locked_ = false;
  return fd < 0 || platform::Close(fd) == 0 ? Error{} : Errno();
}

Kind KindOf(const std::string& path) {
  struct stat info {};
  if (Lstat(path.c_str(), &info) != 0) {
    return errno == ENOENT ? Kind::Missing : Kind::Other;
  }
  return S_ISREG(info.st_mode) ? Kind::File : Kind::Other;
}

Error EnsureFolder(const std::string& parent, const std::string& folder) {
  const mode_t mode = S_IRWXU | SharedBits(parent, kFolderBits);
  if (Mkdir(folder.c_str(), mode) == 0) {
    ::chmod(folder.c_str(), mode);  // past the umask, as for the file
    SyncFolder(parent);
    return {};
  }
  if (errno == EEXIST) {
    struct stat info {};
    if (Stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      return {ErrorKind::FileInPlaceOfFolder, ENOTDIR};
    }
    return {};
  }
  // Missing means the program's own folder is gone; any other reason is told as it is.
  const Error error = Errno();
  return error.code == ENOENT ? Error{ErrorKind::FolderMissing, ENOENT} : error;
}

bool IsDropBox(const std::string& folder) {
  const int fd = OpenFolder(folder);
  if (fd < 0) {
    return Denied(errno);
  }
  struct stat info {};
  const bool known = Fstat(fd, &info) == 0;
  platform::Close(fd);
  const auto writeOnly = [&info](mode_t write, mode_t read) {
    return (info.st_mode & write) != 0 && (info.st_mode & read) == 0;
  };
  return known && (writeOnly(S_IWGRP, S_IRGRP) || writeOnly(S_IWOTH, S_IROTH));
}

Error SyncFolder(const std::string& folder) {
  const int fd = OpenFolder(folder);
  if (fd < 0) {
    // A folder this account may add to but not read (a drop box) cannot be opened to be
    // flushed; its new entries reach the disk with the server's own commit of them.
    return Denied(errno) ? Error{} : Errno();
  }
  const bool failed = Fsync(fd) != 0 && errno != EINVAL;
  const Error error = failed ? Errno() : Error{};
  platform::Close(fd);
  return error;
}

Error MakePrivateFolders(const std::string& path) {
  std::size_t at = 1;
  for (;;) {
    at = path.find('/', at);
    const std::string part = path.substr(0, at);
    if (Mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return Errno();
    }
    if (at == std::string::npos) {
      return {};
    }
    ++at;
  }
}

namespace {

// Writes `bytes` into a new temporary file of `folder` with `mode`, synced and closed; its
// name comes back in `temp`.
Error WriteTemporary(const std::string& folder, const std::string& bytes, mode_t mode, gid_t group,
                     std::string& temp) {
  temp = Join(folder, TemporaryName());
  const int fd = platform::Open(
      temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
  if (fd < 0) {
    return Errno();
  }
  Error error = WriteAll(fd, bytes);
  if (!error && Fsync(fd) != 0) {
    error = Errno();
  }
  if (!error && mode != 0600) {
    struct stat info {};
    if (group != static_cast<gid_t>(-1) && Fstat(fd, &info) == 0 && info.st_gid != group) {
      Fchown(fd, static_cast<uid_t>(-1), group);  // allowed when the writer is in that group
    }
    Fchmod(fd, mode);
  }
  if (platform::Close(fd) != 0 && !error) {
    error = Errno();
  }
  if (error) {
    Unlink(temp.c_str());
  }
  return error;
}

}  // namespace

Error PublishFile(const std::string& folder, const std::string& name, const std::string& bytes,
                  bool replace) {
  std::string temp;
  if (const Error error = WriteTemporary(folder, bytes, 0600, static_cast<gid_t>(-1), temp)) {
    return error;
  }
  const std::string target = Join(folder, name);
  const int done =
      replace ? Rename(temp.c_str(), target.c_str()) : Link(temp.c_str(), target.c_str());
  const Error error = done == 0 ? Error{} : Errno();
  Unlink(temp.c_str());
  return error ? error : SyncFolder(folder);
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
  // The folder's group is the teachers' (its set-group-ID bit gives it to new files, or the
  // writer is one of them): they may read the file, other pupils may not.
  struct stat info {};
  const gid_t group = Stat(folder.c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
  std::string temp;
  if (const Error error = WriteTemporary(folder, bytes, 0640, group, temp)) {
    return error;
  }
  // A new link fails when the name is taken, so a file written before is never replaced;
  // where the file system has no links, a rename puts the same bytes under the same name.
  Error error;
  if (Link(temp.c_str(), target.c_str()) != 0) {
    if (errno == EEXIST) {
      existed = true;
    } else if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS ||
               errno == EMLINK) {
      error = Rename(temp.c_str(), target.c_str()) == 0 ? Error{} : Errno();
    } else {
      error = Errno();
    }
  }
  Unlink(temp.c_str());
  return error ? error : SyncFolder(folder);
}

Error ReadWholeFile(const std::string& path, std::string& bytes) {
  const int fd = platform::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    return Errno();
  }
  struct stat info {};
  if (Fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    platform::Close(fd);
    return {ErrorKind::NotAFile, 0};
  }
  bytes.clear();
  char buffer[8192];
  for (;;) {
    const ssize_t n = Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      const Error error = n < 0 ? Errno() : Error{};
      platform::Close(fd);
      return error;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

Error RemoveFile(const std::string& folder, const std::string& name) {
  if (Unlink(Join(folder, name).c_str()) != 0) {
    return errno == ENOENT ? Error{} : Errno();
  }
  return SyncFolder(folder);
}

void RemoveStaleTemporaries(const std::string& folder, std::chrono::seconds age) {
  const std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
  for (const std::string& name : ListFolder(folder)) {
    struct stat info {};
    const std::string path = Join(folder, name);
    if (name.starts_with(".new-") && Lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_mtime < before) {
      Unlink(path.c_str());
    }
  }
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  const int fd = OpenFolder(folder);
  if (fd < 0) {
    return names;
  }
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    platform::Close(fd);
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

int UtcOffsetMinutes(std::time_t when) {
  std::tm local{};
  return ::localtime_r(&when, &local) != nullptr ? static_cast<int>(local.tm_gmtoff / 60) : 0;
}

std::string ComputerName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) {
    return {};
  }
  return name;
}

std::string AccountName() {
  if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_name != nullptr) {
    return user->pw_name;
  }
  const char* name = std::getenv("USER");
  return name != nullptr ? name : "";
}

bool Error::Missing() const {
  return code == ENOENT || code == ENOTDIR;
}

ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit) {
  ReadResult result;
  const int fd = platform::Open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.error = Errno();
    return result;
  }
  struct stat info {};
  if (Fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    platform::Close(fd);
    result.error = {ErrorKind::NotAFile, 0};
    return result;
  }
  result.size = static_cast<std::uint64_t>(info.st_size);
  if (result.size > limit) {
    platform::Close(fd);
    result.error = {ErrorKind::TooLarge, 0};
    return result;
  }
  if (result.size <= from) {
    platform::Close(fd);
    return result;
  }
  const auto wanted = static_cast<std::size_t>(result.size - from);
  if (from == 0) {
    result.bytes.reserve(RoomToGrow(wanted));
  }
  // Read a piece at a time and appended, so the bytes are written once, not zeroed first.
  std::vector<char> piece(std::min<std::size_t>(wanted, kReadPiece));
  while (result.bytes.size() < wanted) {
    const ssize_t n = Pread(fd, piece.data(), std::min(piece.size(), wanted - result.bytes.size()),
                            static_cast<off_t>(from + result.bytes.size()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;  // the file was cut while being read: what was read is kept
    }
    result.bytes.append(piece.data(), static_cast<std::size_t>(n));
  }
  platform::Close(fd);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return Stat(a.c_str(), &first) == 0 && Stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool Exists(const std::string& path) {
  struct stat info {};
  return Lstat(path.c_str(), &info) == 0;
}

bool SharedFile::OpenToOthers() {
  struct stat info {};
  if (handle_ < 0 || Fstat(static_cast<int>(handle_), &info) != 0) {
    return false;
  }
  return info.st_uid != ::geteuid() || (info.st_mode & (S_IROTH | S_IWOTH)) != 0;
}

bool SharedFile::Moved() {
  struct stat held {};
  if (handle_ < 0 || Fstat(static_cast<int>(handle_), &held) != 0) {
    return false;  // nothing known of it: taken as where it was
  }
  struct stat named {};
  if (Lstat(path_.c_str(), &named) != 0) {
    return errno == ENOENT || errno == ENOTDIR;  // its name is gone
  }
  return named.st_dev != held.st_dev || named.st_ino != held.st_ino;
}

Error RenameNew(const std::string& from, const std::string& to, bool& taken) {
  taken = false;
  // A new link fails when the name is taken, so nothing is ever renamed over; where the file
  // system has no links, a rename after a look that the name is free.
  if (Link(from.c_str(), to.c_str()) == 0) {
    if (Unlink(from.c_str()) != 0) {
      const Error error = Errno();
      Unlink(to.c_str());
      return error;
    }
    return SyncFolder(ParentOf(to));
  }
  if (errno == EEXIST) {
    taken = true;
    return FromSystem(EEXIST);
  }
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS &&
      errno != EMLINK) {
    return Errno();
  }
  struct stat info {};
  if (Lstat(to.c_str(), &info) == 0 || errno != ENOENT) {
    taken = true;
    return FromSystem(EEXIST);
  }
  if (Rename(from.c_str(), to.c_str()) != 0) {
    return Errno();
  }
  return SyncFolder(ParentOf(to));
}

Error MarkReadOnly(const std::string& path) {
  struct stat info {};
  if (Lstat(path.c_str(), &info) != 0) {
    return Errno();
  }
  if (!S_ISREG(info.st_mode)) {
    return {ErrorKind::NotAFile, 0};
  }
  const mode_t bits = info.st_mode & 07777 & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  return Chmod(path.c_str(), bits) == 0 ? Error{} : Errno();
}

bool ModifiedAt(const std::string& path, std::time_t& when) {
  struct stat info {};
  if (Stat(path.c_str(), &info) != 0) {
    return false;
  }
  when = info.st_mtime;
  return true;
}

Error WriteReplacing(const std::string& path, std::string_view bytes, SharedFile::Makes makes) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "." + name + "." + std::to_string(random() % 1000000);
    fd = platform::Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno != EEXIST) {
      return Errno();
    }
  }
  if (fd < 0) {
    return FromSystem(EEXIST);
  }
  // The new file gets the old one's mode, or what the user's mask leaves of read and write.
  struct stat old {};
  mode_t mode = 0;
  struct stat folder {};
  if (makes == SharedFile::Makes::ForTeachers) {
    mode = S_IRUSR | S_IWUSR | S_IRGRP;
    if (Stat(ParentOf(path).c_str(), &folder) == 0) {
      Fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    }
  } else if (Stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  Error error = Fchmod(fd, mode) == 0 ? Error{} : Errno();
  if (!error) {
    error = WriteAll(fd, std::string(bytes));
  }
  if (!error && Fsync(fd) != 0) {
    error = Errno();
  }
  if (platform::Close(fd) != 0 && !error) {
    error = Errno();
  }
  if (!error && Rename(temp.c_str(), path.c_str()) != 0) {
    error = Errno();
  }
  if (error) {
    Unlink(temp.c_str());
  }
  return error;
}

}  // namespace platform
