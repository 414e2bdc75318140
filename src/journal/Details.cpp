#include "Details.h"

#include <algorithm>

#include "platform/File.h"
#include "record/Folder.h"

namespace journal {

std::vector<Details> ReadDetailsBeside(const std::string& resultsPath) {
  platform::ReadResult read =
      platform::ReadWhole(record::DetailsFilePath(resultsPath), kMaxFileBytes);
  if (read.error) {
    read.bytes.clear();
  }
  return ParseDetails(read.bytes + ReadOwnTests(resultsPath).details);
}

void DetailsFile::Add(std::string_view lines) {
  for (Details& a : ParseDetails(lines)) {
    if (a.id.empty() || ids_.insert(a.id).second) {
      attempts_.push_back(std::move(a));
    }
  }
}

DetailsFile::Change DetailsFile::Refresh(const std::string& path, std::string_view own) {
  const auto afresh = [&] {
    *this = {};
    own_ = std::string(own);
    platform::ReadResult read = platform::ReadFrom(path, 0, kMaxFileBytes);
    if (!read.error) {
      read.bytes.resize(read.bytes.rfind('\n') + 1);  // npos + 1 is 0: no whole line yet
      read_ = std::move(read.bytes);
      Add(read_);
    }
    Add(own_);  // the tests in files of their own, after the file's
  };
  if (own != own_) {
    afresh();  // they came or went (gathered into the file): all is read again
    return Change::Replaced;
  }
  const std::string_view known = read_;
  const std::size_t overlap = std::min<std::size_t>(known.size(), 256);
  platform::ReadResult read = platform::ReadFrom(path, known.size() - overlap, kMaxFileBytes);
  if (read.error) {
    if (read_.empty()) {
      return Change::None;
    }
    afresh();
    return Change::Replaced;  // gone, or not to be read any more
  }
  if (read.size < known.size() || read.bytes.size() < overlap ||
      std::string_view(read.bytes).substr(0, overlap) != known.substr(known.size() - overlap)) {
    afresh();  // shortened or replaced
    return Change::Replaced;
  }
  std::string more = read.bytes.substr(overlap);
  const std::size_t whole = more.rfind('\n');
  if (whole == std::string::npos) {
    return Change::None;
  }
  more.resize(whole + 1);
  read_ += more;
  const std::size_t before = attempts_.size();
  Add(more);
  return attempts_.size() > before ? Change::Grew : Change::None;
}

}  // namespace journal
