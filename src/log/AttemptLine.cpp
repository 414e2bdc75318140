/*
 * Turns one finished test into a single line of JSON. AttemptLine adds what belongs to the moment
 * and the machine, namely the seat and both local times, and hands it to BuildAttemptLine, which
 * works from its arguments alone, so equal input gives an equal line. Typed texts are cleaned
 * before they enter the object, and line separators are escaped after it has been written out.
 */
#include "AttemptLine.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <ctime>
#include <random>

#include "platform/File.h"
#include "text/Utf8.h"

namespace resultlog {

// Shifts the UTC instant by the offset and then reads it as if it were UTC, so the calendar types
// yield local figures: 07:15:03.120 UTC with 180 prints 10:15:03.120+03:00.
std::string TimestampAt(std::chrono::system_clock::time_point when, int offsetMinutes) {
  using namespace std::chrono;
  // floor rounds down even before 1970, where a cast would round towards zero; the time of day
  // below thus stays non-negative.
  const auto local = floor<milliseconds>(when) + minutes(offsetMinutes);
  const auto day = floor<days>(local);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> time(local - day);
  // The sign is printed on its own, so the parts must come from the absolute value: -210 gives
  // '-', 210 / 60 = 3 and 210 % 60 = 30, hence "-03:30".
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
  // The offset is looked up for `when`, not for now, so times on either side of a clock change
  // carry different offsets.
  return TimestampAt(when, platform::UtcOffsetMinutes(std::chrono::system_clock::to_time_t(when)));
}

std::string NewAttemptId() {
  std::random_device random;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    // Zero padding keeps the id at 32 digits: 0x1f becomes "0000001f". The ninth char of `part`
    // holds the terminator.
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
      // Goes on after the inserted escape, which is plain ASCII and cannot match again.
      at += e.escaped.size();
    }
  }
  return line;
}

}  // namespace

Seat ThisSeat() {
  // Filled by position, and the fields are all strings, so a swapped pair would still compile.
  return {platform::ComputerName(), platform::AccountName(), MATHTEST_VERSION};
}

std::string BuildAttemptLine(const session::ResultFigures& figures,
                             const session::AttemptDetails& details, const Seat& seat,
                             const std::string& id, const std::string& started,
                             const std::string& finished) {
  // ordered_json writes keys in the order they are assigned here, so moving an assignment changes
  // the line.
  nlohmann::ordered_json line;
  line["format"] = "mathtest-attempt/1";
  line["id"] = id;
  line["surname"] = Valid(figures.Surname.ToText());
  line["first_name"] = Valid(figures.FirstName.ToText());
  line["class"] = Valid(figures.Klass.ToText());
  line["variant"] = static_cast<int>(figures.VariantNo.Number());
  line["started"] = started;
  line["finished"] = finished;
  line["computer"] = Valid(seat.computer);
  line["account"] = Valid(seat.account);
  line["program"] = seat.program;
  nlohmann::ordered_json answers = nlohmann::ordered_json::array();
  for (const session::Answer& a : details.answers) {
    nlohmann::ordered_json answer;
    answer["task"] = a.task;
    answer["chosen"] = a.chosen;
    answer["right"] = a.right;
    // Rounds to tenths for non-negative times: 12.37 gives 123.7 + 0.5 = 124.2, cut to 124, hence
    // 12.4.
    answer["seconds"] = static_cast<double>(static_cast<long long>(a.seconds * 10 + 0.5)) / 10;
    answers.push_back(std::move(answer));
  }
  line["answers"] = std::move(answers);
  line["right"] = static_cast<int>(figures.CorrectCount.Number());
  line["wrong"] = static_cast<int>(figures.IncorrectCount.Number());
  line["total"] = static_cast<int>(figures.AnsweredCount.Number());
  line["grade"] = static_cast<int>(figures.Grade.Number());
  // Indent -1 keeps the object on one line, and `false` leaves Cyrillic unescaped. The replace
  // handler puts U+FFFD for bad UTF-8 in strings that skipped Valid, such as the id, where dump
  // would otherwise throw. Escaping has to follow dump, which would double the backslashes of
  // escapes put in earlier.
  return EscapeLineSeparators(
             line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)) +
         "\n";
}

std::string AttemptLine(const session::ResultFigures& figures,
                        const session::AttemptDetails& details, const std::string& id) {
  return BuildAttemptLine(figures, details, ThisSeat(), id, LocalTimestamp(details.started),
                          LocalTimestamp(details.finished));
}

}  // namespace resultlog
