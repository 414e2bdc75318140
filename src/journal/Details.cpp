#include "Details.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>

#include "log/ResultLog.h"
#include "platform/File.h"
#include "session/AnswerKey.h"
#include "session/WindowId.h"
#include "text/Cp1251.h"

namespace journal {

namespace {

// A time's parts from "2026-12-21T10:15:03.120+03:00": false when it is not written so.
bool TimeParts(const std::string& iso, int& year, int& month, int& day, int& hour, int& minute,
               double& second) {
  return iso.size() >= 19 && std::sscanf(iso.c_str(), "%4d-%2d-%2dT%2d:%2d:%lf", &year, &month,
                                         &day, &hour, &minute, &second) == 6;
}

// Seconds since 1970 in UTC, from a time written with its offset.
bool Instant(const std::string& iso, double& seconds) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  if (!TimeParts(iso, y, mo, d, h, mi, s)) {
    return false;
  }
  int offset = 0;
  const std::size_t sign = iso.find_first_of("+-", 19);
  if (sign != std::string::npos && iso.size() >= sign + 6) {
    offset = (std::atoi(iso.substr(sign + 1, 2).c_str()) * 60 +
              std::atoi(iso.substr(sign + 4, 2).c_str())) *
             (iso[sign] == '-' ? -1 : 1);
  }
  // Days from the civil date (proleptic Gregorian).
  const int yy = y - (mo <= 2 ? 1 : 0);
  const int era = (yy >= 0 ? yy : yy - 399) / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  seconds = static_cast<double>(days) * 86400 + h * 3600 + mi * 60 + s - offset * 60.0;
  return true;
}

std::string Text(const nlohmann::json& line, const char* key) {
  const auto at = line.find(key);
  return at != line.end() && at->is_string() ? at->get<std::string>() : std::string();
}

int Number(const nlohmann::json& line, const char* key) {
  const auto at = line.find(key);
  return at != line.end() && at->is_number_integer() ? at->get<int>() : 0;
}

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

namespace {

// The start time's parts, written by `format` (day, month, year, hour, minute); empty when the
// time is unreadable.
std::string StartPart(const std::string& started, const char* format, bool date) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  double s = 0;
  if (!TimeParts(started, y, mo, d, h, mi, s)) {
    return {};
  }
  char text[24];
  if (date) {
    std::snprintf(text, sizeof text, format, d, mo, y);
  } else {
    std::snprintf(text, sizeof text, format, h, mi);
  }
  return text;
}

}  // namespace

std::string Attempt::Date() const {
  return StartPart(started, "%02d.%02d.%04d", true);
}

std::string Attempt::StartTime() const {
  return StartPart(started, "%02d:%02d", false);
}

double Attempt::Seconds() const {
  double from = 0;
  double to = 0;
  if (!Instant(started, from) || !Instant(finished, to) || to < from) {
    return -1;
  }
  return to - from;
}

bool Attempt::StartInstant(double& seconds) const {
  return Instant(started, seconds);
}

std::vector<Lesson> Lessons(const std::vector<Attempt>& attempts, double gapMinutes) {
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
    const Attempt& first = attempts[lesson.attempts.front()];
    const Attempt& latest = attempts[lesson.attempts.back()];
    lesson.title = first.Date() + ", " + first.StartTime() +
                   (latest.StartTime() != first.StartTime() ? "–" + latest.StartTime() : "");
  }
  std::reverse(lessons.begin(), lessons.end());
  return lessons;
}

std::vector<Attempt> ParseDetails(std::string_view bytes) {
  std::vector<Attempt> attempts;
  std::set<std::string> seen;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    const std::string_view text = bytes.substr(at, end - at);
    at = end + 1;
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (!line.is_object() || Text(line, "format").rfind("mathtest-attempt/", 0) != 0) {
      continue;
    }
    Attempt a;
    a.id = Text(line, "id");
    if (!a.id.empty() && !seen.insert(a.id).second) {
      continue;  // written again after a save was cut off
    }
    a.surname = Text(line, "surname");
    a.firstName = Text(line, "first_name");
    a.klass = Text(line, "class");
    a.variant = Number(line, "variant");
    a.started = Text(line, "started");
    a.finished = Text(line, "finished");
    a.computer = Text(line, "computer");
    a.account = Text(line, "account");
    a.program = Text(line, "program");
    a.right = Number(line, "right");
    a.wrong = Number(line, "wrong");
    a.total = Number(line, "total");
    a.grade = Number(line, "grade");
    if (const auto answers = line.find("answers"); answers != line.end() && answers->is_array()) {
      for (const nlohmann::json& answer : *answers) {
        if (!answer.is_object()) {
          continue;
        }
        AttemptAnswer one;
        one.task = Number(answer, "task");
        one.chosen = Number(answer, "chosen");
        const auto right = answer.find("right");
        one.right = right != answer.end() && right->is_boolean() && right->get<bool>();
        const auto seconds = answer.find("seconds");
        one.seconds = seconds != answer.end() && seconds->is_number() ? seconds->get<double>() : 0;
        a.answers.push_back(one);
      }
    }
    attempts.push_back(std::move(a));
  }
  return attempts;
}

std::vector<Attempt> ReadDetailsBeside(const std::string& resultsPath) {
  platform::ReadResult read =
      platform::ReadWhole(resultlog::DetailsFilePath(resultsPath), kMaxFileBytes);
  if (read.error) {
    read.bytes.clear();
  }
  return ParseDetails(read.bytes + ReadOwnTests(resultsPath).details);
}

namespace {

std::string KeyOf(const Attempt& a) {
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

void Pairer::AddAttempts(const std::vector<Attempt>& attempts) {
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

Pairing Pair(const Document& document, const std::vector<Attempt>& attempts) {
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

void DetailsFile::Add(std::string_view lines) {
  for (Attempt& a : ParseDetails(lines)) {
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

std::vector<TaskSums> AnalyseTasks(const std::vector<Attempt>& attempts,
                                   const std::vector<std::size_t>& which) {
  std::map<std::pair<int, int>, std::vector<double>> seconds;
  std::map<std::pair<int, int>, TaskSums> sums;
  std::set<int> variants;
  for (const std::size_t i : which) {
    const Attempt& a = attempts[i];
    if (a.variant < 1 || a.variant > session::kVariantCount) {
      continue;
    }
    variants.insert(a.variant);
    for (const AttemptAnswer& answer : a.answers) {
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
