/*
 * Carries out the log's file operations with POSIX and Linux calls, turning errno into the
 * AppendError kinds through FromSystem. A SharedFile has to be opened first, since its other
 * methods work on the descriptor Open stores; Lock then guards reading, appending and cutting back
 * until Close. A wait for the lock sleeps in the kernel and is ended by a timer signal, or falls
 * back to polling. New shared files and folders take their group and other rights from the parent
 * folder, while published files are private and appear under their name only when complete.
 */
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

#include "LogFile.h"

#ifndef sigev_notify_thread_id
#define sigev_notify_thread_id _sigev_un._tid  // glibc before 2.41 names it only so
#endif

namespace resultlog::file {

char Separator() {
  return '/';
}

// The raw code is kept beside the kind. A code not listed is reported as Other, and 0 as no error.
SysError FromSystem(int code) {
  AppendError kind = AppendError::Other;
  switch (code) {
    case 0:
      return {};
    case ENOENT:
      kind = AppendError::FolderMissing;
      break;
    case ENOTDIR:
      kind = AppendError::FileInPlaceOfFolder;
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
    // On Linux EAGAIN has the same value, so a label for it here would not compile.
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

// Has to run before any other call that may overwrite errno; cleanup therefore comes after it.
SysError Errno() {
  return FromSystem(errno);
}

std::string ParentOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  // "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
  return cut == std::string::npos ? std::string(".") : path.substr(0, cut == 0 ? 1 : cut);
}

// The group and other bits of `parent`, which a new child of it takes: a folder open to all
// makes a file open to all, a drop box (write, no read) a file others may append to, not read.
mode_t SharedBits(const std::string& parent, mode_t bits) {
  struct stat info {};
  // A parent that cannot be examined grants nothing, so the child is left to its owner alone.
  if (::stat(parent.c_str(), &info) != 0) {
    return 0;
  }
  return info.st_mode & bits;
}

// Execute bits are left out for files: on a folder they mean the right to enter it, which a file
// has no use for. A 0733 folder thus adds 0022, making a 0622 file.
constexpr mode_t kFileBits = S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
constexpr mode_t kFolderBits = S_IRWXG | S_IRWXO;

// A waiting lock call is woken by this signal when its deadline passes; the handler does
// nothing, it only makes the call return EINTR.
void WakeUp(int) {}

int WakeSignal() {
  // A static initialiser runs once, even with several threads. The handler must be in place before
  // a timer fires, because the default action of a real-time signal ends the process.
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
    // The signal must reach the very thread that sleeps in fcntl; delivered to another thread, it
    // would not wake the wait.
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = WakeSignal();
    event.sigev_notify_thread_id = ::gettid();
    // On failure armed_ stays false and LockUntil polls with Backoff instead.
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer_) != 0) {
      return;
    }
    armed_ = true;
    // At least one microsecond, because an it_value of zero would disarm the timer, and a passed
    // deadline would never signal.
    const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                               std::chrono::steady_clock::duration(std::chrono::microseconds(1)));
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
    struct itimerspec when {};
    // timer_settime wants whole seconds and the rest apart: 2.5 s is 2 and 500000000.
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
  // A copy would delete the same timer twice.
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

// POSIX lets a held lock be reported as EACCES or EAGAIN. EINTR is how the wake-up signal shows,
// and EDEADLK is a refusal that a later try may not meet. All are worth another try until the
// deadline.
bool Conflicts(int code) {
  return code == EACCES || code == EAGAIN || code == EINTR || code == EDEADLK;
}

// Exclusive lock on the whole file. Waiters queue in the kernel (and at the file server), so a
// freed lock goes to the next writer at once; the wait ends at the deadline.
SysError LockUntil(int fd, Deadline deadline, bool& locked) {
  locked = false;
  // The zeroed l_start and l_len cover the file from its start to its end, however far it grows.
  // Open-file-description locks also require l_pid to be 0.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // These locks belong to the open file, not the process, so two opens within one program exclude
  // each other too.
  int tryCommand = F_OFD_SETLK;
  int waitCommand = F_OFD_SETLKW;
  // First tries without waiting, so a free lock needs no timer. The loop repeats only to switch to
  // the older commands.
  for (;;) {
    if (::fcntl(fd, tryCommand, &lock) == 0) {
      locked = true;
      return {};
    }
    if (errno == EINVAL && tryCommand == F_OFD_SETLK) {
      tryCommand = F_SETLK;  // file systems without open-file-description locks
      waitCommand = F_SETLKW;
      continue;
    }
    if (LockUnsupported(errno) || (errno == EINVAL && tryCommand == F_SETLK)) {
      // No error, but `locked` is still false: this is how the caller learns that it goes on
      // without a lock.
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
    // Ends the wait: the signal makes fcntl return EINTR, the loop comes round, and the clock
    // decides here.
    if (std::chrono::steady_clock::now() >= deadline) {
      return {AppendError::Busy, EWOULDBLOCK};
    }
    const int command = timer.armed() ? waitCommand : tryCommand;
    if (::fcntl(fd, command, &lock) == 0) {
      locked = true;
      return {};
    }
    if (LockUnsupported(errno)) {
      return {};  // the server's lock service went away while waiting: append without it
    }
    if (!Conflicts(errno)) {
      return Errno();
    }
    // With a timer, fcntl itself does the waiting; without one, this pause keeps the loop from
    // spinning.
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
  // EINVAL means that this kind of file or file system offers no sync, which is not counted as a
  // failure.
  const bool failed = ::fsync(fd) != 0 && errno != EINVAL;
  const SysError error = failed ? Errno() : SysError{};
  ::close(fd);
  return error;
}

}  // namespace

// Releases the descriptor, and the lock with it, when Close was not called; a failure to close
// goes unreported here.
SharedFile::~SharedFile() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

SysError SharedFile::Open(const std::string& path, Deadline, bool mayRead) {
  created_ = false;
  readable_ = false;
  // Reading is only for the look at the file's last bytes; an account that may append but
  // not read (a drop-box folder) appends without it.
  const auto open = [&](int access) {
    // O_APPEND places writes at the file's current end, wherever earlier reads were made. O_NOCTTY
    // keeps a terminal at this path from becoming the controlling one.
    const int flags = access | O_APPEND | O_CLOEXEC | O_NOCTTY;
    // Opening without O_CREAT first lets created_ tell whether this call made the file; O_EXCL
    // below settles a race between two creators.
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
      const mode_t mode = S_IRUSR | S_IWUSR | SharedBits(ParentOf(path), kFileBits);
      fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, mode);
      if (fd >= 0) {
        created_ = true;
        ::fchmod(fd, mode);  // the umask must not take away what the folder grants
      } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), flags);  // another computer created it first
      }
    }
    return fd;
  };
  fd_ = mayRead ? open(O_RDWR) : -1;
  readable_ = fd_ >= 0;
  // errno still comes from the failed open. Only a refusal of rights is retried, as asking for
  // less could not cure the other errors.
  if (fd_ < 0 && (!mayRead || errno == EACCES)) {
    fd_ = open(O_WRONLY);
  }
  if (fd_ < 0) {
    return Errno();
  }
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return Errno();
  }
  // The descriptor stays in fd_ on this return, and the destructor closes it.
  if (!S_ISREG(info.st_mode)) {
    return {AppendError::NotAFile, 0};
  }
  return {};
}

SysError SharedFile::Lock(Deadline deadline) {
  return LockUntil(fd_, deadline, locked_);
}

SysError SharedFile::Size(std::int64_t& size) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) {
    return Errno();
  }
  size = info.st_size;
  return {};
}

// Repeats pread until `length` bytes are in or the file ends: asking for 10 bytes where 4 remain
// gives 4 and no error.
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

// A write may take only part of the bytes, so the loop carries on from there. After an error some
// of them may already be in the file; TruncateTo can take them back.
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
    // Reported as a full disk, since retrying a write that makes no progress could loop forever.
    if (written == 0) {
      return FromSystem(ENOSPC);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

SysError SharedFile::Sync() {
  // fdatasync also flushes the new file size, without which appended data could not be read back,
  // but may skip the timestamps.
  return ::fdatasync(fd_) == 0 ? SysError{} : Errno();
}

// Drops whatever lies past `size`, including lines others appended since it was measured, so the
// lock should be held from then on. The sync makes the cut last.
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
  // Cleared before closing, so neither a second Close nor the destructor closes a number that may
  // since belong to another file. Linux frees the descriptor even when close fails, hence no
  // retry.
  fd_ = -1;
  locked_ = false;
  return fd < 0 || ::close(fd) == 0 ? SysError{} : Errno();
}

SysError EnsureFolder(const std::string& parent, const std::string& folder) {
  const mode_t mode = S_IRWXU | SharedBits(parent, kFolderBits);
  // Creating first and looking afterwards leaves no gap in which another computer could make the
  // folder unnoticed.
  if (::mkdir(folder.c_str(), mode) == 0) {
    ::chmod(folder.c_str(), mode);  // past the umask, as for the file
    SyncFolder(parent);
    return {};
  }
  if (errno == EEXIST) {
    // The name is taken: a folder, even one made a moment ago by another writer, is fine, and a
    // file is reported.
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && !S_ISDIR(info.st_mode)) {
      return {AppendError::FileInPlaceOfFolder, ENOTDIR};
    }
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
  // Starts past the leading '/', so the first part is not empty: "/a/b" makes "/a", then "/a/b".
  // Parts that exist are passed over.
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
  // The temporary file lies in the target folder because rename and link work only within one file
  // system. The process id and the counter keep concurrent writers on this machine apart.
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
  // The file is closed in any case, but the first error is the one kept.
  if (::close(fd) != 0 && !error) {
    error = Errno();
  }
  const std::string target = Join(folder, name);
  if (!error) {
    // rename replaces an old file in one step, while link fails with EEXIST when the name is
    // taken, which FromSystem reports as Other. After link the temporary name still exists and is
    // removed below; after rename it is already gone.
    if (replace) {
      error = ::rename(temp.c_str(), target.c_str()) == 0 ? SysError{} : Errno();
    } else {
      error = ::link(temp.c_str(), target.c_str()) == 0 ? SysError{} : Errno();
    }
  }
  ::unlink(temp.c_str());
  // Synced last, so both the new name and the removal are covered. An error here can mean that the
  // file already stands under its name.
  return error ? error : SyncFolder(folder);
}

// When the file cannot be opened, `bytes` keeps its old content; when reading fails midway, it
// holds the part read so far.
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
    // A file already gone counts as removed, and the folder is then not synced.
    return errno == ENOENT ? SysError{} : Errno();
  }
  return SyncFolder(folder);
}

// Names come in the folder's own order, unsorted, with subfolders among them. A folder that cannot
// be opened looks the same as an empty one.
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
  // A relative XDG_DATA_HOME is ignored, since it would depend on the current directory.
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
  // tm_gmtoff is in seconds and includes summer time: 10800 gives 180. A failed conversion gives
  // 0.
  return ::localtime_r(&when, &local) != nullptr ? static_cast<int>(local.tm_gmtoff / 60) : 0;
}

std::string ComputerName() {
  char name[256] = {};
  // One byte less than the zeroed buffer is offered, so a cut-off name still ends in a terminator.
  if (::gethostname(name, sizeof name - 1) != 0) {
    return {};
  }
  return name;
}

std::string AccountName() {
  // The account database is asked first, by effective user id; USER is a fallback, as the
  // environment can say anything.
  if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_name != nullptr) {
    return user->pw_name;
  }
  const char* name = std::getenv("USER");
  return name != nullptr ? name : "";
}

}  // namespace resultlog::file
