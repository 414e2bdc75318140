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

void DetailsFile::Rebuild() {
  attempts_.clear();
  ids_.clear();
  for (const std::vector<Details>* part : {&fromFile_, &fromOwn_}) {
    for (const Details& a : *part) {
      if (a.id.empty() || ids_.insert(a.id).second) {
        attempts_.push_back(a);
      }
    }
  }
}

DetailsFile::Change DetailsFile::Refresh(const std::string& path, std::string_view own) {
  // The file is read on from where it was read; the own files' lines, which come and go as
  // a whole (gathered into the file), are parsed again only when they change.
  Change change = Change::None;
  const std::string_view known = read_;
  const std::size_t overlap = std::min<std::size_t>(known.size(), 256);
  platform::ReadResult read = platform::ReadFrom(path, known.size() - overlap, kMaxFileBytes);
  const bool grew =
      !read.error && read.size >= known.size() && read.bytes.size() >= overlap &&
      std::string_view(read.bytes).substr(0, overlap) == known.substr(known.size() - overlap);
  if (!grew && !(read.error && read_.empty())) {
    // Gone, not to be read any more, shortened or replaced: read again from its start.
    read_.clear();
    fromFile_.clear();
    read = platform::ReadFrom(path, 0, kMaxFileBytes);
    change = Change::Replaced;
  }
  std::string more = read.error ? std::string() : read.bytes.substr(grew ? overlap : 0);
  more.resize(more.rfind('\n') + 1);  // npos + 1 is 0: no whole line yet
  read_ += more;
  std::vector<Details> added = ParseDetails(more);
  if (own != own_) {
    own_ = std::string(own);
    fromOwn_ = ParseDetails(own_);
    change = Change::Replaced;
  }
  if (change == Change::Replaced) {
    fromFile_.insert(fromFile_.end(), added.begin(), added.end());
    Rebuild();
    return change;
  }
  const std::size_t before = attempts_.size();
  for (Details& a : added) {
    fromFile_.push_back(a);
    if (a.id.empty() || ids_.insert(a.id).second) {
      attempts_.push_back(std::move(a));
    }
  }
  return attempts_.size() > before ? Change::Grew : Change::None;
}

}  // namespace journal
