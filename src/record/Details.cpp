#include "Details.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>

#include "platform/File.h"
#include "text/Sha256.h"
#include "text/Utf8.h"

namespace record {

std::string TimestampAt(std::chrono::system_clock::time_point when, int offsetMinutes) {
  using namespace std::chrono;
  const auto local = floor<milliseconds>(when) + minutes(offsetMinutes);
  const auto day = floor<days>(local);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> time(local - day);
  const int offset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()), offsetMinutes < 0 ? '-' : '+',
                offset / 60, offset % 60);
  return text;
}

std::string LocalTimestamp(std::chrono::system_clock::time_point when) {
  return TimestampAt(when, platform::UtcOffsetMinutes(std::chrono::system_clock::to_time_t(when)));
}

TestSource TestSourceOf(const std::string& title, const std::string& path, std::string_view bytes) {
  return {title, platform::NameOf(path), text::Sha256Hex(bytes)};
}

std::string NewTestId() {
  std::random_device random;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  return id;
}

namespace {

// A pupil's text with each byte of malformed UTF-8 as U+FFFD.
std::string Valid(const std::string& text) {
  if (text::IsValidUtf8(text)) {
    return text;
  }
  std::string out;
  for (const char32_t c : text::DecodeUtf8(text)) {
    text::AppendUtf8(out, c);
  }
  return out;
}

// Writes U+2028, U+2029 and U+0085 as escapes: valid JSON either way, but a reader that splits
// lines at them would cut the line.
std::string EscapeLineSeparators(std::string line) {
  struct Escape {
    std::string_view raw;
    std::string_view escaped;
  };
  static constexpr Escape kEscapes[] = {
      {"\xE2\x80\xA8", "\\u2028"}, {"\xE2\x80\xA9", "\\u2029"}, {"\xC2\x85", "\\u0085"}};
  for (const Escape& e : kEscapes) {
    for (std::size_t at = 0; (at = line.find(e.raw, at)) != std::string::npos;) {
      line.replace(at, e.raw.size(), e.escaped);
      at += e.escaped.size();
    }
  }
  return line;
}

}  // namespace

std::string BuildDetailsLine(const session::ResultFigures& figures, const session::Sitting& details,
                             const Seat& seat, const std::string& id, const std::string& started,
                             const std::string& finished, const TestSource* source) {
  nlohmann::ordered_json line;
  line[kFormatKey] = kDetailsFormat;
  line[kIdKey] = id;
  line[kSurnameKey] = Valid(figures.Surname.ToText());
  line[kFirstNameKey] = Valid(figures.FirstName.ToText());
  line[kClassKey] = Valid(figures.Klass.ToText());
  line[kVariantKey] = static_cast<int>(figures.VariantNo.Number());
  line[kStartedKey] = started;
  line[kFinishedKey] = finished;
  line[kComputerKey] = Valid(seat.computer);
  line[kAccountKey] = Valid(seat.account);
  line[kProgramKey] = seat.program;
  if (source != nullptr) {
    line[kTestKey] = Valid(source->title);
    line[kTestFileKey] = Valid(platform::NameOf(source->file));
    line[kTestSha256Key] = source->sha256;
  }
  nlohmann::ordered_json answers = nlohmann::ordered_json::array();
  for (const session::Answer& a : details.answers) {
    nlohmann::ordered_json answer;
    answer[kTaskKey] = a.task;
    answer[kChosenKey] = a.chosen;
    answer[kRightKey] = a.right;
    answer[kSecondsKey] = static_cast<double>(static_cast<long long>(a.seconds * 10 + 0.5)) / 10;
    answers.push_back(std::move(answer));
  }
  line[kAnswersKey] = std::move(answers);
  line[kRightKey] = static_cast<int>(figures.CorrectCount.Number());
  line[kWrongKey] = static_cast<int>(figures.IncorrectCount.Number());
  line[kTotalKey] = static_cast<int>(figures.AnsweredCount.Number());
  line[kGradeKey] = static_cast<int>(figures.Grade.Number());
  return EscapeLineSeparators(
             line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
         "\n";
}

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

// A format name as told back, cut to a length that fits a notice (at a character's start).
std::string FormatName(const std::string& format) {
  constexpr std::size_t kLongest = 40;
  std::size_t size = std::min(format.size(), kLongest);
  while (size > 0 && size < format.size() &&
         (static_cast<unsigned char>(format[size]) & 0xC0) == 0x80) {
    --size;
  }
  return size < format.size() ? format.substr(0, size) + "…" : format;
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

std::string Details::Date() const {
  return StartPart(started, "%02d.%02d.%04d", true);
}

std::string Details::StartTime() const {
  return StartPart(started, "%02d:%02d", false);
}

bool Details::StartWallTime(WallTime& at) const {
  // A line edited by hand may hold a time no clock shows (month 13, 25 o'clock): no time.
  return TimeParts(started, at.year, at.month, at.day, at.hour, at.minute, at.second) &&
         at.month >= 1 && at.month <= 12 && at.day >= 1 && at.day <= 31 && at.hour >= 0 &&
         at.hour <= 23 && at.minute >= 0 && at.minute <= 59 && at.second >= 0 && at.second < 61;
}

double Details::Seconds() const {
  double from = 0;
  double to = 0;
  if (!Instant(started, from) || !Instant(finished, to) || to < from) {
    return -1;
  }
  return to - from;
}

bool Details::StartInstant(double& seconds) const {
  return Instant(started, seconds);
}

bool Details::FinishInstant(double& seconds) const {
  return Instant(finished, seconds);
}

std::vector<Details> ParseDetails(std::string_view bytes, std::vector<DetailsProblem>* problems,
                                  std::size_t firstLine) {
  std::vector<Details> attempts;
  std::set<std::string> seen;
  std::size_t at = 0;
  for (std::size_t number = firstLine; at < bytes.size(); ++number) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    const std::string_view text = bytes.substr(at, end - at);
    at = end + 1;
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
      continue;
    }
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    const std::string format = line.is_object() ? Text(line, kFormatKey) : std::string();
    if (format != kDetailsFormat) {
      if (problems != nullptr) {
        problems->push_back(
            {number, format.starts_with(kDetailsFamily) ? FormatName(format) : std::string()});
      }
      continue;
    }
    Details a;
    a.id = Text(line, kIdKey);
    if (!a.id.empty() && !seen.insert(a.id).second) {
      continue;  // written again after a save was cut off
    }
    a.surname = Text(line, kSurnameKey);
    a.firstName = Text(line, kFirstNameKey);
    a.klass = Text(line, kClassKey);
    a.variant = Number(line, kVariantKey);
    a.started = Text(line, kStartedKey);
    a.finished = Text(line, kFinishedKey);
    a.computer = Text(line, kComputerKey);
    a.account = Text(line, kAccountKey);
    a.program = Text(line, kProgramKey);
    a.source.title = Text(line, kTestKey);
    a.source.file = Text(line, kTestFileKey);
    a.source.sha256 = Text(line, kTestSha256Key);
    if (a.source.sha256.size() != 64 ||
        a.source.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
      a.source.sha256.clear();
    }
    a.right = Number(line, kRightKey);
    a.wrong = Number(line, kWrongKey);
    a.total = Number(line, kTotalKey);
    a.grade = Number(line, kGradeKey);
    if (const auto answers = line.find(kAnswersKey); answers != line.end() && answers->is_array()) {
      for (const nlohmann::json& answer : *answers) {
        if (!answer.is_object()) {
          continue;
        }
        session::Answer one;
        one.task = Number(answer, kTaskKey);
        one.chosen = Number(answer, kChosenKey);
        const auto right = answer.find(kRightKey);
        one.right = right != answer.end() && right->is_boolean() && right->get<bool>();
        const auto seconds = answer.find(kSecondsKey);
        one.seconds = seconds != answer.end() && seconds->is_number() ? seconds->get<double>() : 0;
        a.answers.push_back(one);
      }
    }
    attempts.push_back(std::move(a));
  }
  return attempts;
}

}  // namespace record
