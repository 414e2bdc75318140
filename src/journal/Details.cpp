#include "Details.h"

#include <algorithm>
#include <map>

#include "platform/File.h"
#include "record/Folder.h"

namespace journal {

namespace {

// The attempts of `parts` in turn, each id once.
std::vector<Details> EachIdOnce(std::initializer_list<const std::vector<Details>*> parts,
                                std::set<std::string>& ids) {
  std::vector<Details> attempts;
  for (const std::vector<Details>* part : parts) {
    for (const Details& a : *part) {
      if (a.id.empty() || ids.insert(a.id).second) {
        attempts.push_back(a);
      }
    }
  }
  return attempts;
}

// "7", "7 и 12", "7, 12 и 40"; past the first ten, how many more.
std::string LineNumbers(const std::vector<std::size_t>& lines) {
  constexpr std::size_t kNamed = 10;
  const std::size_t named = std::min(lines.size(), kNamed);
  std::string text;
  for (std::size_t i = 0; i < named; ++i) {
    if (i > 0) {
      text += i + 1 == named && named == lines.size() ? " и " : ", ";
    }
    text += std::to_string(lines[i]);
  }
  if (named < lines.size()) {
    text += " и ещё " + std::to_string(lines.size() - named);
  }
  return text;
}

}  // namespace

std::vector<Details> ReadDetailsBeside(const std::string& resultsPath,
                                       std::vector<DetailsProblem>* problems,
                                       std::uint64_t* tooLarge) {
  const platform::ReadResult read =
      platform::ReadWhole(record::DetailsFilePath(resultsPath), kMaxFileBytes);
  if (tooLarge != nullptr) {
    *tooLarge = read.error.kind == platform::ErrorKind::TooLarge ? read.size : 0;
  }
  // The file's lines apart from those of the own files, so that a last line cut short is not
  // run into theirs and each keeps its number.
  const std::vector<Details> file =
      read.error ? std::vector<Details>() : ParseDetails(read.bytes, problems);
  const std::vector<Details> own = ParseDetails(ReadOwnTests(resultsPath).details);
  std::set<std::string> ids;
  return EachIdOnce({&file, &own}, ids);
}

std::vector<std::string> DescribeDetailsProblems(const std::vector<DetailsProblem>& problems,
                                                 const std::string& fileName) {
  std::vector<std::size_t> damaged;
  std::map<std::string, std::vector<std::size_t>> versions;
  for (const DetailsProblem& p : problems) {
    (p.format.empty() ? damaged : versions[p.format]).push_back(p.line);
  }
  std::vector<std::string> told;
  if (damaged.size() == 1) {
    told.push_back("В файле " + fileName + " строка " + LineNumbers(damaged) +
                   " повреждена (оборвана или не читается): эта попытка не учтена.");
  } else if (!damaged.empty()) {
    told.push_back("В файле " + fileName + " повреждены (оборваны или не читаются) строки " +
                   LineNumbers(damaged) + ": эти попытки не учтены.");
  }
  for (const auto& [format, lines] : versions) {
    told.push_back("В файле " + fileName + (lines.size() == 1 ? " строка " : " строки ") +
                   LineNumbers(lines) + (lines.size() == 1 ? " записана" : " записаны") +
                   " в формате " + format + ", который эта версия журнала не читает: " +
                   (lines.size() == 1 ? "эта попытка не учтена." : "эти попытки не учтены."));
  }
  return told;
}

std::string DescribeDetailsTooLarge(const std::string& fileName, std::uint64_t bytes) {
  return "Файл " + fileName + " слишком велик (" + std::to_string(bytes >> 20) +
         " МБ, журнал читает до " + std::to_string(kMaxFileBytes >> 20) +
         " МБ): подробности ответов из него не прочитаны.";
}

void DetailsFile::Rebuild() {
  ids_.clear();
  attempts_ = EachIdOnce({&fromFile_, &fromOwn_}, ids_);
}

void DetailsFile::Assign(std::vector<Details> attempts) {
  *this = DetailsFile();
  attempts_ = std::move(attempts);
}

void DetailsFile::Add(std::vector<Details> attempts) {
  attempts_.insert(attempts_.end(), std::make_move_iterator(attempts.begin()),
                   std::make_move_iterator(attempts.end()));
}

DetailsFile::Change DetailsFile::Refresh(const std::string& path, std::string_view own) {
  // The file is read on from where it was read; the own files' lines, which come and go as
  // a whole (gathered into the file), are parsed again only when they change.
  Change change = Change::None;
  const std::size_t overlap = tail_.size();
  platform::ReadResult read = platform::ReadFrom(path, read_ - overlap, kMaxFileBytes);
  const bool grew = !read.error && read.size >= read_ && read.bytes.size() >= overlap &&
                    std::string_view(read.bytes).substr(0, overlap) == tail_;
  if (!grew && !(read.error && read_ == 0)) {
    // Gone, not to be read any more, shortened or replaced: read again from its start.
    read_ = 0;
    tail_.clear();
    lines_ = 0;
    problems_.clear();
    fromFile_.clear();
    read = platform::ReadFrom(path, 0, kMaxFileBytes);
    change = Change::Replaced;
  }
  // Past the limit, it is not read, and said so; its attempts read before are put away, since
  // the records after them would seem to have none.
  const std::uint64_t tooLarge =
      read.error.kind == platform::ErrorKind::TooLarge ? std::max<std::uint64_t>(read.size, 1) : 0;
  if ((tooLarge == 0) != (tooLarge_ == 0)) {
    change = Change::Replaced;
  }
  tooLarge_ = tooLarge;
  std::string more = read.error ? std::string() : std::move(read.bytes);
  if (grew) {
    more.erase(0, overlap);
  }
  more.resize(more.rfind('\n') + 1);  // npos + 1 is 0: no whole line yet
  read_ += more.size();
  constexpr std::size_t kTail = 256;
  if (more.size() >= kTail) {
    tail_.assign(more, more.size() - kTail, kTail);
  } else {
    tail_ += more;
    tail_.erase(0, tail_.size() > kTail ? tail_.size() - kTail : 0);
  }
  const std::size_t problemsBefore = problems_.size();
  std::vector<Details> added = ParseDetails(more, &problems_, lines_ + 1);
  lines_ += static_cast<std::size_t>(std::count(more.begin(), more.end(), '\n'));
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
  return attempts_.size() > before || problems_.size() > problemsBefore ? Change::Grew
                                                                        : Change::None;
}

}  // namespace journal
