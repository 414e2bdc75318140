/*
 * Gives the log tests their files, lock, sample figures and an independent check of the results
 * file. A test makes a TempDir, may take a HeldLock on its results file to block a writer, and
 * builds records from Figures. Afterwards it compares raw bytes through ReadFile or has
 * ParseRecords split them into records, with the expected line openings encoded by Iconv1251. The
 * lock and the folder are released by their destructors, so a HeldLock belongs after its TempDir.
 */
#pragma once

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "session/TestSession.h"

namespace resultlog::testing {

// UTF-8 to Windows-1251 by the C library, independent of the code under test.
inline std::string Iconv1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw std::runtime_error("iconv has no CP1251");
  }
  // iconv moves a non-const pointer through its input, so it works on a copy.
  std::string in = utf8;
  // Windows-1251 takes one byte per character, so twice the input is more than enough, and the 4
  // leaves a buffer even for empty text.
  std::string out(in.size() * 2 + 4, '\0');
  char* inPtr = in.data();
  std::size_t inLeft = in.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  // Closed before the result is checked, so the throw below does not leak the descriptor.
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) {
    throw std::runtime_error("not representable in CP1251: " + utf8);
  }
  // Cuts off what iconv did not fill: "7б" is 3 bytes in UTF-8, the buffer is 10, 8 remain, and 2
  // bytes are returned.
  out.resize(out.size() - outLeft);
  return out;
}

// A file that is missing or cannot be opened reads as empty, so a comparison with "" does not
// prove that the file exists.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Replaces the old content. The folder must exist, and a failed write is not reported.
inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A fresh directory that another user may enter, removed afterwards.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X's in place, which is why it gets a writable string whose new content
    // becomes the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "mathtest-log-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
  }
  ~TempDir() {
    std::error_code ignored;
    // Tests may take permissions away, and a folder the owner cannot enter could not be emptied.
    // Each folder gets them back before the iterator goes down into it.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Only names the file; neither it nor the rezultat folder is created here.
  std::filesystem::path file() const { return path_ / "rezultat" / "rez.txt"; }

 private:
  std::filesystem::path path_;
};

// Holds the results file's lock from this process, as another computer would.
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& file)
      : fd_(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // A zero l_len covers the file to its end however far it grows. The lock belongs to this open
    // file and not to the process, so a save in the same process is blocked too. F_OFD_SETLK does
    // not wait, hence the need to check locked().
    locked_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool locked() const { return locked_; }
  // Closing the only descriptor drops the lock. It may be called again, as the destructor does,
  // and locked() still tells whether the lock was taken at the start.
  void Release() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
  bool locked_ = false;
};

// Takes right from 0 to 5 out of five questions: 4 gives 1 wrong and grade 4.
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

// Check fault before records: those read before a bad one stay in the list. No bytes at all give
// no records and no fault.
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
    // The line ends at the first CR LF, so a CR or LF still inside it stands alone.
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

}  // namespace resultlog::testing
