// The log's POSIX calls, replaced: each asks the standing faults first, then calls the system.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "FaultsPlatform.h"
#include "platform/File.h"

namespace faults {

namespace calls {

namespace {

// Which path each descriptor the log opened is for, so that calls on it can be matched.
std::mutex& PathsMutex() {
  // Allocated once and never freed, so calls made while static objects are being destroyed at exit
  // can still lock it. The map below is kept the same way.
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::map<int, std::string>& Paths() {
  static auto* paths = new std::map<int, std::string>;
  return *paths;
}
// Returns a copy made under the lock, so the lock is free again before a fault can wait or stop
// the call. A descriptor that isn't in the map gives an empty path, which only a fault without a
// path can match.
std::string PathOf(int fd) {
  std::lock_guard<std::mutex> lock(PathsMutex());
  const auto at = Paths().find(fd);
  return at != Paths().end() ? at->second : std::string();
}

template <typename F>
F System(const char* name) {
  // The cast checks nothing: F has to be the exact signature of the function called `name`.
  return reinterpret_cast<F>(::platform::SystemCallOf(name));
}

// Runs `call` unless a fault says otherwise; -1 with errno for an injected failure.
template <typename Run>
auto Through(Call kind, std::string_view path, Run call) -> decltype(call()) {
  const Decision decision = Before(kind, path);
  if (decision.error != 0) {
    // Set right before returning, so nothing in between can overwrite the code the caller will
    // read.
    errno = decision.error;
    return -1;
  }
  const auto result = call();
  // Checked only after the call has returned, so its effect on the file is in place when the
  // process ends.
  if (decision.dieAt) {
    Die();
  }
  return result;
}

int Open(const char* path, int flags, mode_t mode) {
  const auto open = System<int (*)(const char*, int, mode_t)>("open");
  Call kind = Call::Open;
  // The access mode is a field, not a set of bits, so it is masked and compared: O_RDONLY and
  // O_RDWR both count as reading. A folder skips that question and is matched as ListFolder alone.
  if ((flags & O_DIRECTORY) != 0) {
    kind = Call::ListFolder;
  } else if ((flags & O_ACCMODE) != O_WRONLY) {
    // Asked to read: the drop-box fault applies, then any fault on opening at all.
    const Decision decision = Before(Call::OpenToRead, path);
    if (decision.error != 0) {
      errno = decision.error;
      return -1;
    }
  }
  const int fd = Through(kind, path, [&] { return open(path, flags, mode); });
  if (fd >= 0) {
    std::lock_guard<std::mutex> lock(PathsMutex());
    // Assignment rather than insertion, because the system hands out descriptor numbers again and
    // a stale path must give way to the new one.
    Paths()[fd] = path;
  }
  return fd;
}

int Close(int fd) {
  const std::string path = PathOf(fd);
  {
    // Forgotten before the system closes it: once the number is free, another thread's open may
    // get it and record its own path, which a later erase would wipe out.
    std::lock_guard<std::mutex> lock(PathsMutex());
    Paths().erase(fd);
  }
  const auto close = System<int (*)(int)>("close");
  const Decision decision = Before(Call::Close, path);
  const int result = close(fd);  // the descriptor goes either way, as a failed close's does
  if (decision.dieAt) {
    Die();
  }
  if (decision.error != 0) {
    errno = decision.error;
    return -1;
  }
  return result;
}

ssize_t Read(int fd, void* buffer, size_t size) {
  return Through(Call::Read, PathOf(fd),
                 [&] { return System<ssize_t (*)(int, void*, size_t)>("read")(fd, buffer, size); });
}

// Counts as the same kind as a plain read, so one Read fault covers both.
ssize_t Pread(int fd, void* buffer, size_t size, off_t at) {
  return Through(Call::Read, PathOf(fd), [&] {
    return System<ssize_t (*)(int, void*, size_t, off_t)>("pread")(fd, buffer, size, at);
  });
}

ssize_t Write(int fd, const void* buffer, size_t size) {
  const auto write = System<ssize_t (*)(int, const void*, size_t)>("write");
  const Decision decision = Before(Call::Write, PathOf(fd));
  if (decision.error != 0) {
    errno = decision.error;
    return -1;
  }
  // Half is rounded down, so 7 bytes become 3. A single byte is written whole, since half of it
  // would be 0 and a caller that loops until done would make no progress. The system's own count
  // is returned, which is how the caller learns of the short write.
  const ssize_t written = write(fd, buffer, decision.shortWrite && size > 1 ? size / 2 : size);
  if (decision.dieAt) {
    Die();
  }
  return written;
}

int Fsync(int fd) {
  return Through(Call::Flush, PathOf(fd), [&] { return System<int (*)(int)>("fsync")(fd); });
}

int Fdatasync(int fd) {
  return Through(Call::Flush, PathOf(fd), [&] { return System<int (*)(int)>("fdatasync")(fd); });
}

int Ftruncate(int fd, off_t size) {
  return Through(Call::Truncate, PathOf(fd),
                 [&] { return System<int (*)(int, off_t)>("ftruncate")(fd, size); });
}

int Fcntl(int fd, int command, struct flock* lock) {
  const auto fcntl = System<int (*)(int, int, struct flock*)>("fcntl");
  // Only taking a lock can be faulted. An F_UNLCK request, or another command, goes straight to
  // the system, and the null test has to come before l_type is read.
  const bool locking = (command == F_SETLK || command == F_SETLKW || command == F_OFD_SETLK ||
                        command == F_OFD_SETLKW) &&
                       lock != nullptr && lock->l_type != F_UNLCK;
  if (!locking) {
    return fcntl(fd, command, lock);
  }
  return Through(Call::Lock, PathOf(fd), [&] { return fcntl(fd, command, lock); });
}

int Rename(const char* from, const char* to) {
  return Through(Call::Rename, to,
                 [&] { return System<int (*)(const char*, const char*)>("rename")(from, to); });
}

// Linking also gives a file its final name, so it is matched as Rename, on the new name.
int Link(const char* from, const char* to) {
  return Through(Call::Rename, to,
                 [&] { return System<int (*)(const char*, const char*)>("link")(from, to); });
}

int Unlink(const char* path) {
  return Through(Call::Remove, path, [&] { return System<int (*)(const char*)>("unlink")(path); });
}

int Mkdir(const char* path, mode_t mode) {
  return Through(Call::MakeFolder, path,
                 [&] { return System<int (*)(const char*, mode_t)>("mkdir")(path, mode); });
}

template <typename F>
void Put(const char* name, F f) {
  ::platform::SetSystemCall(name, reinterpret_cast<::platform::SystemCall>(f));
}

}  // namespace

void Install() {
  static std::once_flag once;
  // The names have to be the ones the replacements pass to System(). Threads that arrive together
  // wait here until the whole table is filled.
  std::call_once(once, [] {
    Put("open", &Open);
    Put("close", &Close);
    Put("read", &Read);
    Put("pread", &Pread);
    Put("write", &Write);
    Put("fsync", &Fsync);
    Put("fdatasync", &Fdatasync);
    Put("ftruncate", &Ftruncate);
    Put("fcntl", &Fcntl);
    Put("rename", &Rename);
    Put("link", &Link);
    Put("unlink", &Unlink);
    Put("mkdir", &Mkdir);
  });
}

void Die() {
  ::raise(SIGKILL);
  std::abort();
}

}  // namespace calls

// An unknown name gives 0, which in a Fault means no failure, so a caller has to tell that case
// apart itself.
int SystemCode(std::string_view name) {
  static constexpr std::pair<std::string_view, int> kCodes[] = {
      {"io", EIO},           {"no-space", ENOSPC},
      {"denied", EACCES},    {"no-locks", ENOLCK},
      {"quota", EDQUOT},     {"share-dropped", ESTALE},
      {"busy", EWOULDBLOCK}, {"path-too-long", ENAMETOOLONG}};
  for (const auto& [n, code] : kCodes) {
    if (n == name) {
      return code;
    }
  }
  return 0;
}

}  // namespace faults
