#pragma once

// The file operations of the journal, one interface: JournalFilePosix.cpp and
// JournalFileWindows.cpp implement it. Paths are UTF-8; nothing here throws.

#include <cstdint>
#include <string>
#include <string_view>

namespace journal::file {

// Reads a whole file, opened for reading only and shared, so the test program can go on
// appending to it. Returns 0, or the system's error code; `notAFile` when it is a folder or
// another thing than a plain file, `tooLarge` when it holds more than `limit` bytes.
struct ReadResult {
  int code = 0;
  bool notAFile = false;
  bool tooLarge = false;
  std::uint64_t size = 0;
  std::string bytes;
};
ReadResult ReadWhole(const std::string& path, std::uint64_t limit);
// The bytes from offset `from` to the end, the same way; `size` is the whole file's. The
// whole file is read into room for what may be appended to it later.
ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit);
// How much is read at a time.
inline constexpr std::size_t kReadPiece = 64 << 10;
// The room a whole file is read into: a sixteenth more and 64 KiB, for what pupils append.
inline std::size_t RoomToGrow(std::size_t bytes) {
  return bytes + bytes / 16 + (64 << 10);
}

// Whether both paths name one existing file, however each is written.
bool SameFile(const std::string& a, const std::string& b);

bool Exists(const std::string& path);

// Writes `bytes` to a new file beside `path`, flushes it to disk and then renames it over
// `path`, so that `path` holds either what it held or all of `bytes`. Returns 0 or the
// system's error code.
int WriteReplacing(const std::string& path, std::string_view bytes);

// Whether the system's error code means that the file or a folder on its path does not exist.
bool IsMissing(int code);

}  // namespace journal::file
