/*
 * Does the journal's file work with POSIX calls: reading from an offset, comparing and finding
 * files, and replacing a file whole. ReadWhole is ReadFrom at offset 0, so both share the checks
 * for a plain file and for the limit. WriteReplacing fills a temporary file and renames it last,
 * so an error before that leaves the target untouched.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "JournalFile.h"

namespace journal::file {

ReadResult ReadWhole(const std::string& path, std::uint64_t limit) {
  return ReadFrom(path, 0, limit);
}

ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit) {
  ReadResult result;
  // O_NONBLOCK keeps the open from hanging on a pipe that has no writer; the fstat below then
  // turns it away as not a plain file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    result.code = errno;
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    result.notAFile = true;
    return result;
  }
  result.size = static_cast<std::uint64_t>(info.st_size);
  if (result.size > limit) {
    ::close(fd);
    result.tooLarge = true;
    return result;
  }
  // Nothing past `from` is no error: code stays 0, bytes stay empty, and the caller sees from
  // `size` whether the file shrank.
  if (result.size <= from) {
    ::close(fd);
    return result;
  }
  const auto wanted = static_cast<std::size_t>(result.size - from);
  if (from == 0) {
    result.bytes.reserve(RoomToGrow(wanted));
  }
  // Read a piece at a time and appended, so the bytes are written once, not zeroed first.
  std::vector<char> piece(std::min<std::size_t>(wanted, kReadPiece));
  while (result.bytes.size() < wanted) {
    // The offset follows from what has been appended so far, so a short read simply goes on where
    // it stopped. Bytes added after fstat are left for a later read.
    const ssize_t n =
        ::pread(fd, piece.data(), std::min(piece.size(), wanted - result.bytes.size()),
                static_cast<off_t>(from + result.bytes.size()));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;  // the file was cut while being read: what was read is kept
    }
    result.bytes.append(piece.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool Exists(const std::string& path) {
  struct stat info {};
  // lstat does not follow links, so a link whose target is gone still exists here.
  return ::lstat(path.c_str(), &info) == 0;
}

int WriteReplacing(const std::string& path, std::string_view bytes) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The temporary file lies in the target's own folder because rename cannot cross file systems:
  // "a/rez.txt" gets "a/.rez.txt." and six characters from mkstemp.
  std::string temp = (slash == std::string::npos ? "" : dir) + "." + name + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    return errno;
  }
  // The new file gets the old one's mode, or what the user's mask leaves of read and write.
  struct stat old {};
  mode_t mode = 0;
  if (::stat(path.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // mkstemp makes the file for its owner alone, so the mode has to be set explicitly.
  int code = ::fchmod(fd, mode) == 0 ? 0 : errno;
  std::size_t done = 0;
  while (code == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0) {
      code = errno;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (code == 0 && ::fsync(fd) != 0) {
    code = errno;
  }
  if (::close(fd) != 0 && code == 0) {
    code = errno;
  }
  if (code == 0 && ::rename(temp.c_str(), path.c_str()) != 0) {
    code = errno;
  }
  if (code != 0) {
    ::unlink(temp.c_str());
  }
  return code;
}

bool IsMissing(int code) {
  return code == ENOENT || code == ENOTDIR;
}

}  // namespace journal::file
