#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "../support/TestSupport.h"
#include "record/Details.h"

namespace record {
namespace {

using support::Figures;

using namespace std::chrono;

const system_clock::time_point kStarted =
    system_clock::from_time_t(1797837303) + milliseconds(120);  // 21.12.2026 07:15:03.120 UTC

session::Sitting Sitting() {
  session::Sitting d;
  d.started = kStarted;
  d.finished = kStarted + milliseconds(278787);
  d.answers = {{1, 3, true, 12.44},
               {2, 1, false, 40.0},
               {3, 2, true, 7.06},
               {4, 4, true, 100.25},
               {5, 1, true, 0.5}};
  return d;
}

const Seat kSeat{"PC-07", "pupil", "1.0"};

TEST(DetailsLine, HasEveryKeyInOrderOnOneLine) {
  const std::string line = BuildDetailsLine(
      Figures("Белова", "Анна", "7б", 2, 4), Sitting(), kSeat, "0123456789abcdef0123456789abcdef",
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  EXPECT_EQ(line,
            "{\"format\":\"mathtest-attempt/1\",\"id\":\"0123456789abcdef0123456789abcdef\","
            "\"surname\":\"Белова\",\"first_name\":\"Анна\",\"class\":\"7б\",\"variant\":2,"
            "\"started\":\"2026-12-21T10:15:03.120+03:00\","
            "\"finished\":\"2026-12-21T10:19:41.907+03:00\",\"computer\":\"PC-07\","
            "\"account\":\"pupil\",\"program\":\"1.0\",\"answers\":["
            "{\"task\":1,\"chosen\":3,\"right\":true,\"seconds\":12.4},"
            "{\"task\":2,\"chosen\":1,\"right\":false,\"seconds\":40.0},"
            "{\"task\":3,\"chosen\":2,\"right\":true,\"seconds\":7.1},"
            "{\"task\":4,\"chosen\":4,\"right\":true,\"seconds\":100.3},"
            "{\"task\":5,\"chosen\":1,\"right\":true,\"seconds\":0.5}],"
            "\"right\":4,\"wrong\":1,\"total\":5,\"grade\":4}\n");
}

struct TextCase {
  const char* name;
  std::string typed;
  std::string kept;  // what a reader finds
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class DetailsTexts : public ::testing::TestWithParam<TextCase> {};

// Whatever a pupil types stays one line that reads back as typed.
TEST_P(DetailsTexts, ReadBackAsTyped) {
  const TextCase& c = GetParam();
  const std::string line = BuildDetailsLine(
      Figures(c.typed, c.typed, c.typed, 1, 3), Sitting(), {c.typed, c.typed, "1.0"}, NewTestId(),
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  const nlohmann::json read = nlohmann::json::parse(line);
  for (const char* key : {"surname", "first_name", "class", "computer", "account"}) {
    EXPECT_EQ(read.at(key).get<std::string>(), c.kept) << key;
  }
  EXPECT_EQ(read.at("answers").size(), 5u);
  EXPECT_EQ(read.at("right").get<int>(), 3);
  EXPECT_EQ(read.at("id").get<std::string>().size(), 32u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DetailsTexts,
    ::testing::Values(TextCase{"Cyrillic", "Ёлкина-Щукина", "Ёлкина-Щукина"},
                      TextCase{"QuotesAndBackslashes", "\"О'Нил\" \\n \\", "\"О'Нил\" \\n \\"},
                      TextCase{"ControlCharacters", std::string("a\tb\r\nc\0d\x1b", 9),
                               std::string("a\tb\r\nc\0d\x1b", 9)},
                      TextCase{"Emoji", "Аня \xF0\x9F\x98\x80", "Аня \xF0\x9F\x98\x80"},
                      TextCase{"MalformedUtf8", "Ан\xD0", "Ан\xEF\xBF\xBD"},
                      // Each malformed byte is one U+FFFD, as each is one '?' in the record.
                      TextCase{"CutSequence", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
                      TextCase{"LineSeparators",
                               "a\xE2\x80\xA8"
                               "b\xE2\x80\xA9"
                               "c\xC2\x85",
                               "a\xE2\x80\xA8"
                               "b\xE2\x80\xA9"
                               "c\xC2\x85"},
                      TextCase{"Empty", "", ""},
                      TextCase{"OneMebibyte", std::string(1 << 20, 'z'),
                               std::string(1 << 20, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetailsLine, TimestampsAreLocalWithTheirOffset) {
  EXPECT_EQ(TimestampAt(kStarted, 180), "2026-12-21T10:15:03.120+03:00");
  EXPECT_EQ(TimestampAt(kStarted, 0), "2026-12-21T07:15:03.120+00:00");
  EXPECT_EQ(TimestampAt(kStarted, -330), "2026-12-21T01:45:03.120-05:30");
  EXPECT_EQ(TimestampAt(kStarted, -480), "2026-12-20T23:15:03.120-08:00");  // the day before
  EXPECT_EQ(TimestampAt(system_clock::from_time_t(951782400), 0), "2000-02-29T00:00:00.000+00:00");
  // The computer's own zone, whatever it is: its offset is the one written.
  const std::string local = LocalTimestamp(kStarted);
  ASSERT_EQ(local.size(), 29u);
  const int sign = local[23] == '-' ? -1 : 1;
  const int offset = sign * (std::stoi(local.substr(24, 2)) * 60 + std::stoi(local.substr(27, 2)));
  EXPECT_EQ(local, TimestampAt(kStarted, offset));
}

TEST(DetailsLine, IdsDiffer) {
  const std::string a = NewTestId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, NewTestId());
}

// Characters that many line readers take for line ends are written as escapes.
TEST(DetailsLine, LineSeparatorsAreEscaped) {
  const std::string typed =
      "a\xE2\x80\xA8"
      "b\xE2\x80\xA9"
      "c\xC2\x85";
  const std::string line =
      BuildDetailsLine(Figures(typed, "", "", 1, 3), Sitting(), kSeat, NewTestId(),
                       "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  EXPECT_NE(line.find("a\\u2028b\\u2029c\\u0085"), std::string::npos) << line;
  for (const char* raw : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
    EXPECT_EQ(line.find(raw), std::string::npos);
  }
}

}  // namespace
}  // namespace record
