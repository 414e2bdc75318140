#include "Details.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <unordered_set>

#include "platform/File.h"
#include "text/Sha256.h"
#include "text/Utf8.h"

namespace record {

std::string TimestampAt(std::chrono::system_clock::time_point when, int offsetMinutes) {
  using namespace std::chrono;
  // The offset is added before the split into day and time, so the date moves with it: 22:30 UTC
  // with 180 minutes gives 01:30 of the next day. Rounding down, not towards zero, keeps the time
  // of day from going negative before 1970.
  const auto local = floor<milliseconds>(when) + minutes(offsetMinutes);
  const auto day = floor<days>(local);
  const year_month_day date(day);
  const hh_mm_ss<milliseconds> time(local - day);
  // The sign is printed apart, so the hours and minutes come from the magnitude: -210 gives
  // "-03:30", where dividing the negative number would put a minus into both.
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
  // The offset is asked for `when` itself, not for the present, since daylight saving can differ
  // between the two.
  return TimestampAt(when, platform::UtcOffsetMinutes(std::chrono::system_clock::to_time_t(when)));
}

TestSource TestSourceOf(const std::string& title, const std::string& path, std::string_view bytes) {
  return {title, platform::NameOf(path), text::Sha256Hex(bytes)};
}

std::string NewTestId() {
  std::random_device random;
  std::string id;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the closing zero. %08x keeps leading zeros, so four parts make the 32
    // digits that IsTestId demands.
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
  // These characters can stand only inside the JSON's strings, so replacing them in the finished
  // text leaves its structure alone.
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
  // The form up to whole seconds has 19 characters. Seconds are read as a double to take in the
  // milliseconds, and reading stops at the offset's sign.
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
  // Starting at 19 passes over the hyphens of the date. With no sign, or fewer than five
  // characters after it, the offset stays 0 and the time counts as UTC.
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
  // Days since 1 March: for 21 December the month index is 9, (153 * 9 + 2) / 5 is 275, and 20
  // more make 295.
  const int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const long long days = static_cast<long long>(era) * 146097 + doe - 719468;
  // East of UTC the local clock is ahead, so the offset is taken away: 10:15 at +03:00 is 07:15
  // UTC.
  seconds = static_cast<double>(days) * 86400 + h * 3600 + mi * 60 + s - offset * 60.0;
  return true;
}

// A format name as told back, cut to a length that fits a notice (at a character's start).
std::string FormatName(const std::string& format) {
  constexpr std::size_t kLongest = 40;
  std::size_t size = std::min(format.size(), kLongest);
  // Steps back while the first byte left out continues a character: a letter on bytes 39 and 40 is
  // dropped whole, leaving 39 bytes. The size test comes first, so a name that fits is not read
  // past its end.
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
  // The flag and the format must agree: three integers for a date, two for a time.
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
  // A finish before the start also gives -1, while equal times give 0. Both are compared in UTC,
  // so a clock change during the test does not distort the length.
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

namespace {

// Reads one details line as JSON straight into its fields, with no tree: the writer's keys in
// any order, a key written twice read as its last, keys it does not know skipped. It takes what
// a strict JSON reader takes (RFC 8259, and a byte order mark at the line's start) and refuses
// the rest; nothing nests by recursion, so no line runs it out of stack.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  // The line's object; false when the line is no JSON object. `format` is its format, and
  // `details` its fields when the format is this one (as far as the writer's types allow).
  bool Read(std::string& format, Details& details) {
    if (end_ - at_ >= 1 && static_cast<unsigned char>(*at_) == 0xEF) {
      if (end_ - at_ < 3 || static_cast<unsigned char>(at_[1]) != 0xBB ||
          static_cast<unsigned char>(at_[2]) != 0xBF) {
        return false;
      }
      at_ += 3;
    }
    SkipSpace();
    if (!Take('{')) {
      return false;
    }
    bool first = true;
    while (true) {
      SkipSpace();
      if (first && Take('}')) {
        break;
      }
      if (!ReadKey()) {
        return false;
      }
      if (!ReadTopValue(format, details)) {
        return false;
      }
      SkipSpace();
      if (Take('}')) {
        break;
      }
      if (!Take(',')) {
        return false;
      }
      first = false;
    }
    // A NUL byte ends the text, as for readers that stop at one: what follows it is not read.
    SkipSpace();
    return at_ == end_ || *at_ == '\0';
  }

 private:
  // A number as JSON tells it: an integer that fits 64 bits, or else a finite double.
  struct Number {
    enum Kind { None, Signed, Unsigned, Float } kind = None;
    long long integer = 0;
    unsigned long long natural = 0;
    double real = 0;
  };

  void SkipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\n' || *at_ == '\r')) {
      ++at_;
    }
  }
  bool Take(char c) {
    if (at_ != end_ && *at_ == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Next(char c) {
    SkipSpace();
    return at_ != end_ && *at_ == c;
  }
  bool Literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() ||
        std::string_view(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // "key" and its colon, the key into key_.
  bool ReadKey() {
    key_.clear();
    if (!Take('"') || !ReadStringRest(&key_)) {
      return false;
    }
    SkipSpace();
    return Take(':');
  }

  // Four hex digits of a \u escape.
  bool Hex4(unsigned& value) {
    if (end_ - at_ < 4) {
      return false;
    }
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = *at_++;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  static void AppendCodePoint(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  // The length of the well-formed UTF-8 character at at_ (none below 0x80), or 0.
  std::size_t Utf8Length() const {
    const auto byte = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(at_[i]); };
    const auto tail = [&](std::ptrdiff_t i, unsigned lo, unsigned hi) {
      return end_ - at_ > i && byte(i) >= lo && byte(i) <= hi;
    };
    const unsigned lead = byte(0);
    if (lead >= 0xC2 && lead <= 0xDF) {
      return tail(1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
      const unsigned lo = lead == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = lead == 0xED ? 0x9F : 0xBF;
      return tail(1, lo, hi) && tail(2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      const unsigned lo = lead == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = lead == 0xF4 ? 0x8F : 0xBF;
      return tail(1, lo, hi) && tail(2, 0x80, 0xBF) && tail(3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
  }

  // A string's text after its opening quote, decoded into `out` (or only checked, with none).
  bool ReadStringRest(std::string* out) {
    while (true) {
      const char* run = at_;
      while (at_ != end_) {
        const auto c = static_cast<unsigned char>(*at_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
          break;
        }
        ++at_;
      }
      if (out != nullptr) {
        out->append(run, static_cast<std::size_t>(at_ - run));
      }
      if (at_ == end_) {
        return false;
      }
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) {
        return false;  // a control character stands only escaped
      }
      if (c >= 0x80) {
        const std::size_t size = Utf8Length();
        if (size == 0) {
          return false;
        }
        if (out != nullptr) {
          out->append(at_, size);
        }
        at_ += static_cast<std::ptrdiff_t>(size);
        continue;
      }
      ++at_;  // the backslash
      if (at_ == end_) {
        return false;
      }
      char plain = 0;
      switch (*at_++) {
        case '"':
          plain = '"';
          break;
        case '\\':
          plain = '\\';
          break;
        case '/':
          plain = '/';
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u': {
          unsigned cp = 0;
          if (!Hex4(cp) || (cp >= 0xDC00 && cp <= 0xDFFF)) {
            return false;
          }
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
              return false;  // half of a pair
            }
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out != nullptr) {
            AppendCodePoint(*out, cp);
          }
          continue;
        }
        default:
          return false;
      }
      if (out != nullptr) {
        out->push_back(plain);
      }
    }
  }

  bool ReadNumber(Number& number) {
    const char* from = at_;
    Take('-');
    if (Take('0')) {
    } else if (at_ != end_ && *at_ >= '1' && *at_ <= '9') {
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
        ++at_;
      }
    } else {
      return false;
    }
    bool integral = true;
    if (Take('.')) {
      integral = false;
      if (at_ == end_ || *at_ < '0' || *at_ > '9') {
        return false;
      }
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
        ++at_;
      }
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integral = false;
      ++at_;
      if (!Take('+')) {
        Take('-');
      }
      if (at_ == end_ || *at_ < '0' || *at_ > '9') {
        return false;
      }
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') {
        ++at_;
      }
    }
    if (integral) {
      // An integer too large for 64 bits is read as a double, as JSON readers do.
      if (*from == '-') {
        const auto [end, error] = std::from_chars(from, at_, number.integer);
        if (error == std::errc() && end == at_) {
          number.kind = Number::Signed;
          return true;
        }
      } else {
        const auto [end, error] = std::from_chars(from, at_, number.natural);
        if (error == std::errc() && end == at_) {
          number.kind = Number::Unsigned;
          return true;
        }
      }
    }
    number.kind = Number::Float;
    const auto [end, error] = std::from_chars(from, at_, number.real);
    if (error == std::errc()) {
      return end == at_;
    }
    if (error != std::errc::result_out_of_range) {
      return false;
    }
    // Past a double's range, or below its least normal: as the C library reads it, in the
    // locale's own decimal point; an infinity is refused.
    std::string copy(from, at_);
    if (const char point = *std::localeconv()->decimal_point; point != '.') {
      std::replace(copy.begin(), copy.end(), '.', point);
    }
    number.real = std::strtod(copy.c_str(), nullptr);
    return std::isfinite(number.real);
  }

  // Any value, checked and skipped; arrays and objects kept on a stack of their own.
  bool SkipValue() {
    std::vector<char> open;  // '[' or '{' of each level
    while (true) {
      SkipSpace();
      if (at_ == end_) {
        return false;
      }
      const char c = *at_;
      if (c == '{' || c == '[') {
        ++at_;
        SkipSpace();
        if (!Take(c == '{' ? '}' : ']')) {
          open.push_back(c);
          if (c == '{' && !ReadKey()) {
            return false;
          }
          continue;
        }
      } else if (c == '"') {
        ++at_;
        if (!ReadStringRest(nullptr)) {
          return false;
        }
      } else if (c == 't' || c == 'f' || c == 'n') {
        if (!Literal(c == 't' ? "true" : c == 'f' ? "false" : "null")) {
          return false;
        }
      } else {
        Number number;
        if (!ReadNumber(number)) {
          return false;
        }
      }
      // After a value: the next of its container, or the container's end, and so on up.
      while (true) {
        if (open.empty()) {
          return true;
        }
        SkipSpace();
        if (Take(',')) {
          if (open.back() == '{') {
            SkipSpace();
            if (!ReadKey()) {
              return false;
            }
          }
          break;
        }
        if (!Take(open.back() == '{' ? '}' : ']')) {
          return false;
        }
        open.pop_back();
      }
    }
  }

  // A string value into `out`; anything else skipped, and `out` empty. The text is made in
  // room of the reader's own and copied once, so that each field takes one piece of memory of
  // its size, which those who go over many attempts later read faster.
  bool ReadText(std::string& out) {
    out.clear();
    if (Next('"')) {
      ++at_;
      text_.clear();
      if (!ReadStringRest(&text_)) {
        return false;
      }
      out = text_;
      return true;
    }
    return SkipValue();
  }

  // A value into `number`, None when it is no number.
  bool ReadAnyNumber(Number& number) {
    number = {};
    SkipSpace();
    if (at_ != end_ && (*at_ == '-' || (*at_ >= '0' && *at_ <= '9'))) {
      return ReadNumber(number);
    }
    return SkipValue();
  }

  // An integer value as the journal keeps it (an int); 0 for anything else.
  bool ReadInteger(int& out) {
    Number number;
    if (!ReadAnyNumber(number)) {
      return false;
    }
    out = number.kind == Number::Signed     ? static_cast<int>(number.integer)
          : number.kind == Number::Unsigned ? static_cast<int>(number.natural)
                                            : 0;
    return true;
  }

  bool ReadTopValue(std::string& format, Details& a) {
    const std::string_view key = key_;
    if (key == kFormatKey) {
      return ReadText(format);
    }
    if (key == kAnswersKey) {
      a.answers.clear();
      if (!Next('[')) {
        return SkipValue();
      }
      answers_.clear();
      if (!ReadAnswers(answers_)) {
        return false;
      }
      a.answers = answers_;  // in one piece of its size, as the texts
      return true;
    }
    struct TextField {
      const char* key;
      std::string Details::*field;
    };
    static constexpr TextField kTexts[] = {
        {kIdKey, &Details::id},
        {kSurnameKey, &Details::surname},
        {kFirstNameKey, &Details::firstName},
        {kClassKey, &Details::klass},
        {kStartedKey, &Details::started},
        {kFinishedKey, &Details::finished},
        {kComputerKey, &Details::computer},
        {kAccountKey, &Details::account},
        {kProgramKey, &Details::program},
    };
    for (const TextField& t : kTexts) {
      if (key == t.key) {
        return ReadText(a.*t.field);
      }
    }
    if (key == kTestKey) {
      return ReadText(a.source.title);
    }
    if (key == kTestFileKey) {
      return ReadText(a.source.file);
    }
    if (key == kTestSha256Key) {
      return ReadText(a.source.sha256);
    }
    struct IntegerField {
      const char* key;
      int Details::*field;
    };
    static constexpr IntegerField kIntegers[] = {{kVariantKey, &Details::variant},
                                                 {kRightKey, &Details::right},
                                                 {kWrongKey, &Details::wrong},
                                                 {kTotalKey, &Details::total},
                                                 {kGradeKey, &Details::grade}};
    for (const IntegerField& n : kIntegers) {
      if (key == n.key) {
        return ReadInteger(a.*n.field);
      }
    }
    return SkipValue();  // a newer writer's key
  }

  // The answers' array, each object an answer; what is no object is no answer.
  bool ReadAnswers(std::vector<session::Answer>& answers) {
    Take('[');
    SkipSpace();
    if (Take(']')) {
      return true;
    }
    while (true) {
      if (Next('{')) {
        session::Answer one;
        if (!ReadAnswer(one)) {
          return false;
        }
        answers.push_back(one);
      } else if (!SkipValue()) {
        return false;
      }
      SkipSpace();
      if (Take(']')) {
        return true;
      }
      if (!Take(',')) {
        return false;
      }
    }
  }

  bool ReadAnswer(session::Answer& one) {
    Take('{');
    SkipSpace();
    if (Take('}')) {
      return true;
    }
    while (true) {
      SkipSpace();
      if (!ReadKey()) {
        return false;
      }
      const std::string_view key = key_;
      bool ok = true;
      if (key == kTaskKey) {
        ok = ReadInteger(one.task);
      } else if (key == kChosenKey) {
        ok = ReadInteger(one.chosen);
      } else if (key == kRightKey) {
        one.right = false;
        if (Next('t') && Literal("true")) {
          one.right = true;
        } else {
          ok = SkipValue();
        }
      } else if (key == kSecondsKey) {
        Number number;
        ok = ReadAnyNumber(number);
        one.seconds = number.kind == Number::Float      ? number.real
                      : number.kind == Number::Signed   ? static_cast<double>(number.integer)
                      : number.kind == Number::Unsigned ? static_cast<double>(number.natural)
                                                        : 0;
      } else {
        ok = SkipValue();
      }
      if (!ok) {
        return false;
      }
      SkipSpace();
      if (Take('}')) {
        return true;
      }
      if (!Take(',')) {
        return false;
      }
    }
  }

  const char* at_;
  const char* end_;
  std::string key_;
  std::string text_;
  std::vector<session::Answer> answers_;
};

}  // namespace

std::vector<Details> ParseDetails(std::string_view bytes, std::vector<DetailsProblem>* problems,
                                  std::size_t firstLine) {
  std::vector<Details> attempts;
  std::unordered_set<std::string> seen;
  std::string format;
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
    Details a;
    format.clear();
    if (!LineReader(text).Read(format, a)) {
      format.clear();  // no JSON object: damaged
    }
    if (format != kDetailsFormat) {
      if (problems != nullptr) {
        problems->push_back(
            {number, format.starts_with(kDetailsFamily) ? FormatName(format) : std::string()});
      }
      continue;
    }
    if (!a.id.empty() && !seen.insert(a.id).second) {
      continue;  // written again after a save was cut off
    }
    if (a.source.sha256.size() != 64 ||
        a.source.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
      a.source.sha256.clear();
    }
    attempts.push_back(std::move(a));
  }
  return attempts;
}

}  // namespace record
