/*
 * Does the journal's file work with Win32 calls, turning UTF-8 paths into wide ones for each of
 * them. ReadWhole goes through ReadFrom, and SameFile compares what Identity finds for two paths.
 * WriteReplacing writes, flushes and closes a temporary file before moving it over the target, and
 * carries the first error through to its return value.
 */
#include <windows.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "JournalFile.h"
#include "log/LogFile.h"

namespace journal::file {

using resultlog::file::Wide;

namespace {

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Access 0 asks for the file's attributes alone, not its contents; FILE_FLAG_BACKUP_SEMANTICS is
  // needed for a folder to be opened at all.
  HANDLE file =
      CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return false;
  }
  const bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return ok;
}

}  // namespace

ReadResult ReadWhole(const std::string& path, std::uint64_t limit) {
  return ReadFrom(path, 0, limit);
}

ReadResult ReadFrom(const std::string& path, std::uint64_t from, std::uint64_t limit) {
  ReadResult result;
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // Saved first, since the next system call may overwrite it. A folder cannot be opened this
    // way, so its attributes are looked up to tell it from other failures; `code` stays set beside
    // `notAFile`.
    result.code = static_cast<int>(GetLastError());
    const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      result.notAFile = true;
    }
    return result;
  }
  // Pipes and character devices can open successfully too, but have no size to check or offset to
  // start from.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    result.notAFile = true;
    return result;
  }
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  result.size = static_cast<std::uint64_t>(size.QuadPart);
  if (result.size > limit) {
    CloseHandle(file);
    result.tooLarge = true;
    return result;
  }
  LARGE_INTEGER start{};
  start.QuadPart = static_cast<LONGLONG>(from);
  if (result.size <= from || !SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    CloseHandle(file);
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
    // The last request is cut to what is still wanted, so bytes appended since the size was taken
    // are not read: 100 KiB wanted means 64 KiB, then 36.
    const auto ask = static_cast<DWORD>(std::min(piece.size(), wanted - result.bytes.size()));
    if (!ReadFile(file, piece.data(), ask, &n, nullptr) || n == 0) {
      break;  // the file was cut while being read: what was read is kept
    }
    result.bytes.append(piece.data(), n);
  }
  CloseHandle(file);
  return result;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION first{};
  BY_HANDLE_FILE_INFORMATION second{};
  // The file index is unique only within one volume, so the serial number has to match as well.
  return Identity(a, first) && Identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool Exists(const std::string& path) {
  return GetFileAttributesW(Wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

int WriteReplacing(const std::string& path, std::string_view bytes) {
  std::random_device random;
  const std::wstring target = Wide(path);
  const std::wstring temp = target + L"." + std::to_wstring(random()) + L".tmp";
  // CREATE_NEW fails if the name is taken, so another file is never overwritten, and share mode 0
  // keeps others out while it is being filled.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return static_cast<int>(GetLastError());
  }
  DWORD code = ERROR_SUCCESS;
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    // WriteFile takes its count as a 32-bit DWORD; pieces of at most 1 MiB fit whatever the size.
    // 2.5 MiB goes out in three writes.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
    if (!WriteFile(file, bytes.data() + done, chunk, &n, nullptr)) {
      code = GetLastError();
      break;
    }
    done += n;
  }
  if (code == ERROR_SUCCESS && !FlushFileBuffers(file)) {
    code = GetLastError();
  }
  // Must come before the move: the handle shares nothing, so the file could not be renamed while
  // it is open.
  CloseHandle(file);
  if (code == ERROR_SUCCESS && !MoveFileExW(temp.c_str(), target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
  }
  if (code != ERROR_SUCCESS) {
    DeleteFileW(temp.c_str());
  }
  return static_cast<int>(code);
}

bool IsMissing(int code) {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

}  // namespace journal::file
