#pragma once

// What several test folders need from the system, for POSIX and for Windows: code-page conversion
// independent of the code under test, temporary folders, other processes, a held lock.

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../text/CodePageOracle.h"
#include "session/TestSession.h"

#ifndef _WIN32
extern char** environ;
#endif

namespace support {

using codepage::Iconv1251;
using codepage::Utf8From1251;
#ifdef _WIN32
using codepage::Wide;
#endif

// A path from UTF-8 text, and back, the same on both systems.
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Where temporary folders go: the system's, unless another account could not reach into it
// (a private TMPDIR, as libpam-tmpdir gives every user); then the shared /tmp.
inline std::filesystem::path TempBase() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
#ifndef _WIN32
  for (std::filesystem::path at = base; !at.empty(); at = at.parent_path()) {
    struct stat info {};
    if (::stat(at.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) {
      return "/tmp";
    }
    if (at == at.root_path()) {
      break;
    }
  }
#endif
  return base;
}

// A fresh directory that another user may enter, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
      path_ = TempBase() / ("mathtest-log-" + std::to_string(random() % 100000000));
      std::error_code error;
      if (std::filesystem::create_directory(path_, error)) {
        break;
      }
      if (error) {
        throw std::runtime_error("cannot make a temporary folder: " + error.message());
      }
    }
    std::filesystem::permissions(path_, std::filesystem::perms(0755));
  }
  ~TempDir() {
    std::error_code ignored;
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string dir() const { return Utf8Of(path_); }
  std::filesystem::path file() const { return path_ / "rezultat" / "rez.txt"; }

 private:
  std::filesystem::path path_;
};

// Another process, started with its arguments as they are.
class Process {
 public:
  explicit Process(std::vector<std::string> args) {
#ifdef _WIN32
    std::wstring line;
    for (const std::string& arg : args) {
      line += (line.empty() ? L"\"" : L" \"") + Wide(arg) + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // A system under load (Wine's, in CI) now and then fails to start one of many processes
    // started at once; a writer that never ran proves nothing, so it is tried again.
    for (int attempt = 0; attempt < 5 && handle_ == nullptr; ++attempt) {
      if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                         &startup, &info)) {
        CloseHandle(info.hThread);
        handle_ = info.hProcess;
      } else {
        Sleep(50);
      }
    }
#else
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
      pid_ = -1;
    }
#endif
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  Process(Process&& other) noexcept {
    *this = std::move(other);
  }
  Process& operator=(Process&& other) noexcept {
#ifdef _WIN32
    std::swap(handle_, other.handle_);
#else
    std::swap(pid_, other.pid_);
#endif
    return *this;
  }
  ~Process() {
    Wait();
  }

  // Ends the process at once, as a power cut or kill -9 would.
  void Kill() {
#ifdef _WIN32
    if (handle_ != nullptr) {
      TerminateProcess(handle_, 137);
    }
#else
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
    }
#endif
  }

  // The exit code; 137 for a process killed outright; -1 when it could not be started.
  int Wait() {
#ifdef _WIN32
    if (handle_ == nullptr) {
      return code_;
    }
    WaitForSingleObject(handle_, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(handle_, &code);
    CloseHandle(handle_);
    handle_ = nullptr;
    code_ = static_cast<int>(code);
#else
    if (pid_ < 0) {
      return code_;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
    return code_;
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = nullptr;
#else
  pid_t pid_ = -1;
#endif
  int code_ = -1;
};

inline constexpr int kKilled = 137;

inline int RunProgram(std::vector<std::string> args) {
  return Process(std::move(args)).Wait();
}

// Holds the results file's lock from this process, as another computer would.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file) {
#ifdef _WIN32
    handle_ =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    OVERLAPPED place{};
    place.Offset = 0xFFFFFFF0u;  // the byte the writer locks
    place.OffsetHigh = 0x7FFFFFFFu;
    locked_ =
        handle_ != INVALID_HANDLE_VALUE &&
        LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &place);
#else
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
#endif
  }
  ~HeldLock() {
    Release();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const {
    return locked_;
  }
  void Release() {
#ifdef _WIN32
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
      handle_ = INVALID_HANDLE_VALUE;
    }
#else
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
#endif
  }

 private:
#ifdef _WIN32
  HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
  int fd_ = -1;
#endif
  bool locked_ = false;
};

// The id the writer helper gives its n-th test: 32 hex digits from the writer and the number.
inline std::string WriterTestId(const std::string& writer, int n) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const unsigned char c : writer) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  char id[33];
  std::snprintf(id, sizeof id, "%016llx%016llx", static_cast<unsigned long long>(hash),
                static_cast<unsigned long long>(n));
  return id;
}

inline session::ResultFigures Figures(std::string surname, std::string firstName, std::string klass,
                                      double variant, int right) {
  using session::SessionValue;
  session::ResultFigures f;
  f.Surname = SessionValue::Text(std::move(surname));
  f.FirstName = SessionValue::Text(std::move(firstName));
  f.Klass = SessionValue::Text(std::move(klass));
  f.VariantNo = SessionValue::Double(variant);
  f.CorrectCount = SessionValue::Integer(static_cast<std::int16_t>(right));
  f.IncorrectCount = SessionValue::Integer(static_cast<std::int16_t>(5 - right));
  f.AnsweredCount = SessionValue::Integer(5);
  f.Grade = f.CorrectCount;
  return f;
}

// Splits a results file into records of five lines; empty on any malformed line.
struct ParsedFile {
  std::vector<std::vector<std::string>> records;
  std::string fault;  // empty when every record is whole
};

inline ParsedFile ParseRecords(const std::string& bytes) {
  ParsedFile parsed;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) {
      parsed.fault = "the file does not end with CR LF";
      return parsed;
    }
    const std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      parsed.fault = "a bare CR or LF inside a line";
      return parsed;
    }
    lines.push_back(line);
    start = end + 2;
  }
  if (lines.size() % 5 != 0) {
    parsed.fault = "the lines do not make whole records";
    return parsed;
  }
  const std::string heads[5] = {Iconv1251("фамилия  "), Iconv1251("правильных "),
                                Iconv1251("неправильных "), Iconv1251("всего вопросов "),
                                Iconv1251("Оценка ")};
  for (std::size_t i = 0; i < lines.size(); i += 5) {
    std::vector<std::string> record(lines.begin() + static_cast<long>(i),
                                    lines.begin() + static_cast<long>(i) + 5);
    for (int k = 0; k < 5; ++k) {
      if (!record[static_cast<std::size_t>(k)].starts_with(heads[k])) {
        parsed.fault = "record " + std::to_string(i / 5) + " line " + std::to_string(k + 1) +
                       " is not a record line";
        return parsed;
      }
    }
    parsed.records.push_back(std::move(record));
  }
  return parsed;
}

}  // namespace support
