// The log's Windows calls, replaced: each asks the standing faults first, then calls the system.
#include <windows.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "FaultsPlatform.h"
#include "platform/File.h"

namespace faults {

namespace calls {

namespace {

// A path as the faults match it: UTF-8, with "/" between folders.
std::string Key(const wchar_t* path) {
  // MoveFileExW may be given no new name, and a null path can't go into the wstring below.
  if (path == nullptr) {
    return {};
  }
  const std::wstring wide(path);
  // The first call only measures. The length is passed explicitly, so no terminating zero is
  // counted or written. For an empty path both calls return 0 and the key stays empty.
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length,
                      nullptr, nullptr);
  // Safe to do byte by byte, as the bytes of a multi-byte UTF-8 character are all 0x80 or above
  // and can't be mistaken for a backslash. C:\a\rez.txt becomes C:/a/rez.txt.
  for (char& c : utf8) {
    c = c == '\\' ? '/' : c;
  }
  return utf8;
}

// Which path each handle the log opened is for, so that calls on it can be matched.
std::mutex& PathsMutex() {
  // Never freed, so a handle closed during static destruction can still be looked up.
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::map<HANDLE, std::string>& Paths() {
  static auto* paths = new std::map<HANDLE, std::string>;
  return *paths;
}
// Gives back a copy, so the lock isn't held while a fault delays or stops the call. Handles not
// recorded here give an empty path.
std::string PathOf(HANDLE handle) {
  std::lock_guard<std::mutex> lock(PathsMutex());
  const auto at = Paths().find(handle);
  return at != Paths().end() ? at->second : std::string();
}
void Remember(HANDLE handle, const std::string& path) {
  // A failed open leaves the map alone. For a good handle the path is assigned, replacing what an
  // earlier use of the same handle value may have left.
  if (handle != INVALID_HANDLE_VALUE && handle != nullptr) {
    std::lock_guard<std::mutex> lock(PathsMutex());
    Paths()[handle] = path;
  }
}

template <typename F>
F System(const char* name) {
  return reinterpret_cast<F>(::platform::SystemCallOf(name));
}

// Runs `call` unless a fault says otherwise; `failed` is what the call returns on failure.
template <typename Result, typename Run>
Result Through(Call kind, std::string_view path, Result failed, Run call) {
  const Decision decision = Before(kind, path);
  if (decision.error != 0) {
    // The last step before returning, so that no other call can change the thread's last error
    // first.
    SetLastError(static_cast<DWORD>(decision.error));
    return failed;
  }
  const Result result = call();
  if (decision.dieAt) {
    Die();
  }
  return result;
}

// Tells whether data reading is asked for. Access to write or to attributes alone doesn't count,
// so a drop-box fault lets such opens through.
bool Reads(DWORD access) {
  return (access & (GENERIC_READ | FILE_READ_DATA | GENERIC_ALL)) != 0;
}

HANDLE WINAPI CreateFileWCall(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                              DWORD disposition, DWORD flags, HANDLE from) {
  const std::string key = Key(path);
  // An open for reading is asked about twice, first as OpenToRead and then under its own kind, so
  // a fault on either can refuse it.
  if (Reads(access)) {
    const Decision decision = Before(Call::OpenToRead, key);
    if (decision.error != 0) {
      SetLastError(static_cast<DWORD>(decision.error));
      return INVALID_HANDLE_VALUE;
    }
  }
  // CreateFileW opens a folder only with this flag, so the flag is taken as the sign of one.
  const Call kind = (flags & FILE_FLAG_BACKUP_SEMANTICS) != 0 ? Call::ListFolder : Call::Open;
  HANDLE handle = Through(kind, key, INVALID_HANDLE_VALUE, [&] {
    return System<decltype(&::CreateFileW)>("CreateFileW")(path, access, share, sa, disposition,
                                                           flags, from);
  });
  Remember(handle, key);
  return handle;
}

HANDLE WINAPI ReOpenFileCall(HANDLE original, DWORD access, DWORD share, DWORD flags) {
  // ReOpenFile is given no path, so the one recorded for the original handle is used. The new
  // handle gets an entry of its own under that path, and closing either handle leaves the other's
  // entry in place.
  const std::string key = PathOf(original);
  if (Reads(access)) {
    const Decision decision = Before(Call::OpenToRead, key);
    if (decision.error != 0) {
      SetLastError(static_cast<DWORD>(decision.error));
      return INVALID_HANDLE_VALUE;
    }
  }
  HANDLE handle = Through(Call::Open, key, INVALID_HANDLE_VALUE, [&] {
    return System<decltype(&::ReOpenFile)>("ReOpenFile")(original, access, share, flags);
  });
  Remember(handle, key);
  return handle;
}

BOOL WINAPI ReadFileCall(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read,
                         LPOVERLAPPED overlapped) {
  return Through(Call::Read, PathOf(file), FALSE, [&] {
    return System<decltype(&::ReadFile)>("ReadFile")(file, buffer, size, read, overlapped);
  });
}

BOOL WINAPI WriteFileCall(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                          LPOVERLAPPED overlapped) {
  // Written out rather than sent through Through(), because the decision also changes the size
  // passed on.
  const Decision decision = Before(Call::Write, PathOf(file));
  if (decision.error != 0) {
    SetLastError(static_cast<DWORD>(decision.error));
    return FALSE;
  }
  // With short writes 4096 bytes become 2048, while a single byte is still written whole so that
  // some progress is made. The call succeeds and `written` holds the lower count, so a caller has
  // to compare it with what it asked for.
  const BOOL done = System<decltype(&::WriteFile)>("WriteFile")(
      file, buffer, decision.shortWrite && size > 1 ? size / 2 : size, written, overlapped);
  if (decision.shortWrite) {
    SetLastError(0);  // a short write says nothing more, as a full disk's first may not
  }
  if (decision.dieAt) {
    Die();
  }
  return done;
}

BOOL WINAPI FlushFileBuffersCall(HANDLE file) {
  return Through(Call::Flush, PathOf(file), FALSE,
                 [&] { return System<decltype(&::FlushFileBuffers)>("FlushFileBuffers")(file); });
}

// Shared and exclusive locks are matched alike. Install() replaces no unlocking call, so letting a
// lock go isn't faulted.
BOOL WINAPI LockFileExCall(HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high,
                           LPOVERLAPPED place) {
  return Through(Call::Lock, PathOf(file), FALSE, [&] {
    return System<decltype(&::LockFileEx)>("LockFileEx")(file, flags, reserved, low, high, place);
  });
}

BOOL WINAPI SetFileInformationByHandleCall(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                                           DWORD size) {
  const auto call = [&] {
    return System<decltype(&::SetFileInformationByHandle)>("SetFileInformationByHandle")(
        file, kind, info, size);
  };
  // This one function does many jobs. Only setting the end of the file is a truncation; the other
  // classes go to the system without asking the faults.
  return kind == FileEndOfFileInfo ? Through(Call::Truncate, PathOf(file), FALSE, call) : call();
}

BOOL WINAPI CloseHandleCall(HANDLE handle) {
  const std::string key = PathOf(handle);
  {
    // Erased before the handle is closed, since the system may give the same value to another
    // thread's open at once, and that thread's new entry must survive.
    std::lock_guard<std::mutex> lock(PathsMutex());
    Paths().erase(handle);
  }
  const Decision decision = Before(Call::Close, key);
  // The handle is closed even when a failure is to be reported, so an injected error leaks
  // nothing. Only the answer to the caller changes.
  const BOOL closed = System<decltype(&::CloseHandle)>("CloseHandle")(handle);
  if (decision.dieAt) {
    Die();
  }
  if (decision.error != 0) {
    SetLastError(static_cast<DWORD>(decision.error));
    return FALSE;
  }
  return closed;
}

BOOL WINAPI CreateDirectoryWCall(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) {
  return Through(Call::MakeFolder, Key(path), FALSE, [&] {
    return System<decltype(&::CreateDirectoryW)>("CreateDirectoryW")(path, sa);
  });
}

BOOL WINAPI MoveFileExWCall(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Matched by the new name, as on POSIX.
  return Through(Call::Rename, Key(to), FALSE,
                 [&] { return System<decltype(&::MoveFileExW)>("MoveFileExW")(from, to, flags); });
}

BOOL WINAPI DeleteFileWCall(LPCWSTR path) {
  return Through(Call::Remove, Key(path), FALSE,
                 [&] { return System<decltype(&::DeleteFileW)>("DeleteFileW")(path); });
}

HANDLE WINAPI FindFirstFileWCall(LPCWSTR pattern, LPWIN32_FIND_DATAW found) {
  std::string folder = Key(pattern);
  // The search pattern is cut back to its folder, so that C:\x\* is matched as C:/x, the key the
  // folder has when opened by CreateFileW. A pattern that ends otherwise is matched whole. The
  // search handle isn't recorded in Paths().
  if (folder.ends_with("/*")) {
    folder.resize(folder.size() - 2);
  }
  return Through(Call::ListFolder, folder, INVALID_HANDLE_VALUE, [&] {
    return System<decltype(&::FindFirstFileW)>("FindFirstFileW")(pattern, found);
  });
}

template <typename F>
void Put(const char* name, F f) {
  ::platform::SetSystemCall(name, reinterpret_cast<::platform::SystemCall>(f));
}

}  // namespace

void Install() {
  static std::once_flag once;
  // Each name must be the one its replacement passes to System(), or that replacement would look
  // up another function.
  std::call_once(once, [] {
    Put("CreateFileW", &CreateFileWCall);
    Put("ReOpenFile", &ReOpenFileCall);
    Put("ReadFile", &ReadFileCall);
    Put("WriteFile", &WriteFileCall);
    Put("FlushFileBuffers", &FlushFileBuffersCall);
    Put("LockFileEx", &LockFileExCall);
    Put("SetFileInformationByHandle", &SetFileInformationByHandleCall);
    Put("CloseHandle", &CloseHandleCall);
    Put("CreateDirectoryW", &CreateDirectoryWCall);
    Put("MoveFileExW", &MoveFileExWCall);
    Put("DeleteFileW", &DeleteFileWCall);
    Put("FindFirstFileW", &FindFirstFileWCall);
  });
}

void Die() {
  // Ends the process without running exit handlers or static destructors, so buffered data is lost
  // as in a real kill. The abort is there for [[noreturn]], should the first call fail.
  TerminateProcess(GetCurrentProcess(), 137);
  std::abort();
}

}  // namespace calls

// Takes the same names as the POSIX table, so one fault text works on both systems. An unknown
// name gives 0, which a Fault reads as no failure.
int SystemCode(std::string_view name) {
  static constexpr std::pair<std::string_view, DWORD> kCodes[] = {
      {"io", ERROR_IO_DEVICE},
      {"no-space", ERROR_DISK_FULL},
      {"denied", ERROR_ACCESS_DENIED},
      {"no-locks", ERROR_NOT_SUPPORTED},
      {"quota", 1295},  // ERROR_DISK_QUOTA_EXCEEDED
      {"share-dropped", ERROR_NETNAME_DELETED},
      {"busy", ERROR_LOCK_VIOLATION},
      {"path-too-long", ERROR_FILENAME_EXCED_RANGE}};
  for (const auto& [n, code] : kCodes) {
    if (n == name) {
      return static_cast<int>(code);
    }
  }
  return 0;
}

}  // namespace faults
