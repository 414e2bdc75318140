#include "Details.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "platform/File.h"
#include "record/Folder.h"
#include "session/AnswerKey.h"
#include "session/WindowId.h"
#include "text/Cp1251.h"

namespace journal {

namespace {

// A text as the results file holds it: in Windows-1251, so a letter it has not is '?'.
std::string AsRecorded(std::string_view utf8) {
  return text::DecodeCp1251(text::EncodeCp1251(utf8));
}

std::string Figures(int variant, int right, int wrong, int total, int grade) {
  return std::to_string(variant) + '/' + std::to_string(right) + '/' + std::to_string(wrong) + '/' +
         std::to_string(total) + '/' + std::to_string(grade);
}

std::string Number1(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  std::string out = text;
  std::replace(out.begin(), out.end(), '.', ',');  // a Russian spreadsheet's decimal comma
  return out;
}

}  // namespace

std::vector<Lesson> Lessons(const std::vector<Details>& attempts, double gapMinutes) {
  std::vector<std::pair<double, std::size_t>> starts;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    double at = 0;
    if (attempts[i].StartInstant(at)) {
      starts.emplace_back(at, i);
    }
  }
  std::sort(starts.begin(), starts.end());
  std::vector<Lesson> lessons;
  double last = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    if (k == 0 || starts[k].first - last > gapMinutes * 60) {
      lessons.emplace_back();
      lessons.back().date = attempts[starts[k].second].Date();
    }
    lessons.back().attempts.push_back(starts[k].second);
    last = starts[k].first;
  }
  for (Lesson& lesson : lessons) {
    const Details& first = attempts[lesson.attempts.front()];
    const Details& latest = attempts[lesson.attempts.back()];
    lesson.title = first.Date() + ", " + first.StartTime() +
                   (latest.StartTime() != first.StartTime() ? "–" + latest.StartTime() : "");
  }
  std::reverse(lessons.begin(), lessons.end());
  return lessons;
}

std::vector<Details> ReadDetailsBeside(const std::string& resultsPath) {
  platform::ReadResult read =
      platform::ReadWhole(record::DetailsFilePath(resultsPath), kMaxFileBytes);
  if (read.error) {
    read.bytes.clear();
  }
  return ParseDetails(read.bytes + ReadOwnTests(resultsPath).details);
}

namespace {

std::string KeyOf(const Details& a) {
  return AsRecorded(a.surname) + '\n' + AsRecorded(a.firstName) + '\n' + AsRecorded(a.klass) +
         '\n' + Figures(a.variant, a.right, a.wrong, a.total, a.grade);
}

std::string KeyOf(const Document& document, const Record& r) {
  return AsRecorded(document.Text(r.surname)) + '\n' + AsRecorded(document.Text(r.firstName)) +
         '\n' + AsRecorded(document.Text(r.klass)) + '\n' +
         Figures(r.variant, r.right, r.wrong, r.total, r.grade);
}

}  // namespace

void Pairer::AddRecords(const Document& document, std::size_t from) {
  const auto& entries = document.entries();
  attemptOf_.resize(entries.size(), -1);
  for (std::size_t e = from; e < entries.size(); ++e) {
    attemptOf_[e] = -1;
    if (!entries[e].isRecord) {
      continue;
    }
    const std::string key = KeyOf(document, entries[e].record);
    const auto waiting = attemptsWaiting_.find(key);
    if (waiting != attemptsWaiting_.end() && !waiting->second.empty()) {
      attemptOf_[e] = static_cast<int>(waiting->second.front());
      paired_[waiting->second.front()] = true;
      waiting->second.pop_front();
    } else {
      recordsWaiting_[key].push_back(e);
    }
  }
}

void Pairer::AddAttempts(const std::vector<Details>& attempts) {
  for (std::size_t i = paired_.size(); i < attempts.size(); ++i) {
    paired_.push_back(false);
    const std::string key = KeyOf(attempts[i]);
    const auto waiting = recordsWaiting_.find(key);
    if (waiting != recordsWaiting_.end() && !waiting->second.empty()) {
      attemptOf_[waiting->second.front()] = static_cast<int>(i);
      paired_[i] = true;
      waiting->second.pop_front();
    } else {
      attemptsWaiting_[key].push_back(i);
    }
  }
}

std::vector<std::size_t> Pairer::Unpaired() const {
  std::vector<std::size_t> unpaired;
  for (std::size_t i = 0; i < paired_.size(); ++i) {
    if (!paired_[i]) {
      unpaired.push_back(i);
    }
  }
  return unpaired;
}

Pairing Pair(const Document& document, const std::vector<Details>& attempts) {
  Pairer pairer;
  pairer.AddAttempts(attempts);
  pairer.AddRecords(document, 0);
  Pairing pairing;
  pairing.attemptOf.resize(document.entries().size());
  for (std::size_t e = 0; e < pairing.attemptOf.size(); ++e) {
    pairing.attemptOf[e] = pairer.attemptOf(e);
  }
  pairing.unpaired = pairer.Unpaired();
  return pairing;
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

std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which) {
  std::map<std::pair<int, int>, std::vector<double>> seconds;
  std::map<std::pair<int, int>, TaskSums> sums;
  std::set<int> variants;
  for (const std::size_t i : which) {
    const Details& a = attempts[i];
    if (a.variant < 1 || a.variant > session::kVariantCount) {
      continue;
    }
    variants.insert(a.variant);
    for (const session::Answer& answer : a.answers) {
      if (answer.task < 1 || answer.task > session::kTaskCount) {
        continue;
      }
      TaskSums& t = sums[{a.variant, answer.task}];
      ++t.answered;
      t.right += answer.right ? 1 : 0;
      if (answer.chosen >= 1 && answer.chosen <= session::kOptionCount) {
        ++t.chosen[static_cast<std::size_t>(answer.chosen - 1)];
      }
      seconds[{a.variant, answer.task}].push_back(answer.seconds);
    }
  }
  std::vector<TaskSums> tasks;
  for (const int variant : variants) {
    for (int task = 1; task <= session::kTaskCount; ++task) {
      TaskSums t = sums[{variant, task}];
      t.variant = variant;
      t.task = task;
      t.rightOption = session::AnswerKey(task, variant);
      std::vector<double>& s = seconds[{variant, task}];
      if (!s.empty()) {
        std::sort(s.begin(), s.end());
        t.medianSeconds =
            s.size() % 2 == 1 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
      }
      tasks.push_back(t);
    }
  }
  return tasks;
}

int HardestTask(const std::vector<TaskSums>& tasks) {
  int hardest = -1;
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    if (tasks[k].answered > 0 &&
        (hardest < 0 ||
         tasks[k].PercentRight() < tasks[static_cast<std::size_t>(hardest)].PercentRight())) {
      hardest = static_cast<int>(k);
    }
  }
  return hardest;
}

std::string TasksCsv(const std::vector<TaskSums>& tasks) {
  std::string csv =
      "\xEF\xBB\xBFВариант;Задание;Ответили;Правильно, %;Ответ 1;Ответ 2;Ответ 3;Ответ 4;"
      "Правильный ответ;Медиана, с\r\n";
  for (const TaskSums& t : tasks) {
    csv += std::to_string(t.variant) + ';' + std::to_string(t.task) + ';' +
           std::to_string(t.answered) + ';' + (t.answered > 0 ? Number1(t.PercentRight()) : "") +
           ';';
    for (const int n : t.chosen) {
      csv += std::to_string(n) + ';';
    }
    csv += std::to_string(t.rightOption) + ';' + (t.answered > 0 ? Number1(t.medianSeconds) : "") +
           "\r\n";
  }
  return csv;
}

}  // namespace journal
