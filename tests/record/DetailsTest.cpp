/*
 * Checks both directions of the details line: BuildDetailsLine's exact text, and what ParseDetails
 * gets back from it. Most tests share one fixed sitting and seat, and the times are passed in as
 * finished text, so the expected lines don't depend on the machine's clock or zone. Typed texts
 * are read back with nlohmann::json, a second reader, so that an error shared by the writer and
 * ParseDetails can't hide. Later suites splice test keys into a line or join whole, cut and
 * foreign lines, then compare what was read and which line numbers were reported.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <ostream>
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
  // 278787 ms is 4 min 38.787 s, which takes 07:15:03.120 to 07:19:41.907 UTC, the same moment as
  // the 10:19:41.907+03:00 passed as text in the tests.
  d.finished = kStarted + milliseconds(278787);
  // Values picked for rounding to one decimal: 12.44 is written as 12.4, 7.06 as 7.1, and 40.0
  // keeps its zero. 100.25 is exact in binary and so a true tie; it goes up to 100.3, where
  // rounding to even would give 100.2.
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
  // The whole line is compared, so key order, the absence of spaces and the single line feed at
  // the end are all part of the format.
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

// `typed` and `kept` differ only where the bytes are not valid UTF-8.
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
  // The same text goes into all five free-text fields, so each of them has to be escaped.
  const std::string line = BuildDetailsLine(
      Figures(c.typed, c.typed, c.typed, 1, 3), Sitting(), {c.typed, c.typed, "1.0"}, NewTestId(),
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  // The first line feed is also the last character, so there is no other in the line.
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  // Parsing throws on a raw control character or malformed UTF-8, which fails the test before any
  // field is compared.
  const nlohmann::json read = nlohmann::json::parse(line);
  for (const char* key : {"surname", "first_name", "class", "computer", "account"}) {
    EXPECT_EQ(read.at(key).get<std::string>(), c.kept) << key;
  }
  EXPECT_EQ(read.at("answers").size(), 5u);
  EXPECT_EQ(read.at("right").get<int>(), 3);
  EXPECT_EQ(read.at("id").get<std::string>().size(), 32u);
}

// The length 9 keeps the NUL and what follows it in the control characters case. In the largest
// case five fields of a mebibyte each make a line of more than five mebibytes, which must come
// back whole.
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
  // The offset is in minutes east of UTC: 180 adds three hours, and -330 takes 07:15 back to 01:45
  // and is written as -05:30, with one sign for hours and minutes together.
  EXPECT_EQ(TimestampAt(kStarted, 180), "2026-12-21T10:15:03.120+03:00");
  EXPECT_EQ(TimestampAt(kStarted, 0), "2026-12-21T07:15:03.120+00:00");
  EXPECT_EQ(TimestampAt(kStarted, -330), "2026-12-21T01:45:03.120-05:30");
  EXPECT_EQ(TimestampAt(kStarted, -480), "2026-12-20T23:15:03.120-08:00");  // the day before
  // A leap day in a century year, which exists because 2000 divides by 400. The milliseconds are
  // written even when they are zero.
  EXPECT_EQ(TimestampAt(system_clock::from_time_t(951782400), 0), "2000-02-29T00:00:00.000+00:00");
  // The computer's own zone, whatever it is: its offset is the one written.
  const std::string local = LocalTimestamp(kStarted);
  // Characters 0 to 22 are the date and time, 23 is the sign, 24 and 25 the hours, 27 and 28 the
  // minutes. The length is asserted first because the lines below index by these places.
  ASSERT_EQ(local.size(), 29u);
  // The sign is taken apart from the digits, as an offset like -00:30 would lose it if "-00" were
  // read as a number. For -05:30 the result is -(5 * 60 + 30) = -330.
  const int sign = local[23] == '-' ? -1 : 1;
  const int offset = sign * (std::stoi(local.substr(24, 2)) * 60 + std::stoi(local.substr(27, 2)));
  EXPECT_EQ(local, TimestampAt(kStarted, offset));
}

TEST(DetailsLine, IdsDiffer) {
  const std::string a = NewTestId();
  EXPECT_EQ(a.size(), 32u);
  // Lower-case hexadecimal digits only; the two checks together fix the form of an id as 32 of
  // them.
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, NewTestId());
}

// Characters that many line readers take for line ends are written as escapes.
TEST(DetailsLine, LineSeparatorsAreEscaped) {
  // The literal is split because a hex escape takes in every hex digit that follows: the b after
  // \xA8 would otherwise become part of the escape.
  const std::string typed =
      "a\xE2\x80\xA8"
      "b\xE2\x80\xA9"
      "c\xC2\x85";
  const std::string line =
      BuildDetailsLine(Figures(typed, "", "", 1, 3), Sitting(), kSeat, NewTestId(),
                       "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  EXPECT_NE(line.find("a\\u2028b\\u2029c\\u0085"), std::string::npos) << line;
  // The raw bytes must be gone as well, or a copy left beside the escapes would go unnoticed.
  for (const char* raw : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85"}) {
    EXPECT_EQ(line.find(raw), std::string::npos);
  }
}

// No test source is passed, so the line has none of the test keys.
std::string LineOfBuiltIn() {
  return BuildDetailsLine(Figures("Белова", "Анна", "7б", 2, 4), Sitting(), kSeat,
                          "0123456789abcdef0123456789abcdef", "2026-12-21T10:15:03.120+03:00",
                          "2026-12-21T10:19:41.907+03:00");
}

// SHA-256 of the three bytes "abc", the content given to TestSourceOf further down.
const std::string kHash = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

// A teacher's test file's line names the test after the program; its tasks go past five.
TEST(DetailsLine, OfATestFileNamesTheTestAfterTheProgram) {
  session::Sitting sitting = Sitting();
  // Two answers stand beside the five tasks of the figures. The line still says right 4, wrong 1,
  // total 5, so the totals come from the figures and are not counted from the answers.
  sitting.answers = {{1, 2, true, 3.0}, {30, 4, false, 5.0}};
  // The source holds a full path, but only the last part, after the backslash, may reach the line.
  const TestSource source{"Алгебра, 7 класс", "D:\\Тесты\\Алгебра 7.gift", kHash};
  const std::string line = BuildDetailsLine(
      Figures("Белова", "Анна", "7б", 3, 4), sitting, kSeat, "0123456789abcdef0123456789abcdef",
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00", &source);
  EXPECT_EQ(line,
            "{\"format\":\"mathtest-attempt/1\",\"id\":\"0123456789abcdef0123456789abcdef\","
            "\"surname\":\"Белова\",\"first_name\":\"Анна\",\"class\":\"7б\",\"variant\":3,"
            "\"started\":\"2026-12-21T10:15:03.120+03:00\","
            "\"finished\":\"2026-12-21T10:19:41.907+03:00\",\"computer\":\"PC-07\","
            "\"account\":\"pupil\",\"program\":\"1.0\",\"test\":\"Алгебра, 7 класс\","
            "\"test_file\":\"Алгебра 7.gift\",\"test_sha256\":\"" +
                kHash +
                "\",\"answers\":["
                "{\"task\":1,\"chosen\":2,\"right\":true,\"seconds\":3.0},"
                "{\"task\":30,\"chosen\":4,\"right\":false,\"seconds\":5.0}],"
                "\"right\":4,\"wrong\":1,\"total\":5,\"grade\":4}\n");
  const std::vector<Details> read = ParseDetails(line);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_TRUE(read[0].FromTestFile());
  // The folders were never written, so what is read back has the bare file name and is not equal
  // to `source`.
  EXPECT_EQ(read[0].source, (TestSource{"Алгебра, 7 класс", "Алгебра 7.gift", kHash}));
  EXPECT_EQ(read[0].variant, 3);
  ASSERT_EQ(read[0].answers.size(), 2u);
  EXPECT_EQ(read[0].answers[1].task, 30);
  EXPECT_EQ(read[0].answers[1].chosen, 4);
  EXPECT_FALSE(read[0].answers[1].right);
}

TEST(DetailsLine, OfTheBuiltInTestReadsAsNoTestFile) {
  const std::vector<Details> read = ParseDetails(LineOfBuiltIn());
  ASSERT_EQ(read.size(), 1u);
  EXPECT_FALSE(read[0].FromTestFile());
  EXPECT_EQ(read[0].source, TestSource{});
  // The opening quote limits the search to names that begin with "test"; the format's value
  // contains those letters too, but not straight after a quote.
  EXPECT_EQ(LineOfBuiltIn().find("\"test"), std::string::npos);
}

TEST(DetailsLine, TestSourceOfAFileIsItsNameAndTheHashOfItsBytes) {
  // This path uses slashes and the one below backslashes.
  EXPECT_EQ(TestSourceOf("Алгебра", "/home/t/Тесты/Алгебра 7.gift", "abc"),
            (TestSource{"Алгебра", "Алгебра 7.gift", kHash}));
  EXPECT_EQ(TestSourceOf("", "D:\\Тесты\\a.gift", "").sha256,
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// `keys` is spliced in between two other keys, so unless it is empty it has to end in a comma.
struct SourceCase {
  const char* name;
  std::string keys;  // put in place of the line's test keys
  TestSource read;
};

void PrintTo(const SourceCase& c, std::ostream* os) {
  *os << c.name;
}

class DetailsSources : public ::testing::TestWithParam<SourceCase> {};

// The reader takes what it knows of the test and ignores what it does not: the line is read
// all the same.
TEST_P(DetailsSources, AreReadAsFarAsTheyAreValid) {
  const SourceCase& c = GetParam();
  std::string line = LineOfBuiltIn();
  const std::string program = "\"program\":\"1.0\",";
  // The keys go right after the program's comma, where the writer itself puts them.
  line.insert(line.find(program) + program.size(), c.keys);
  const std::vector<Details> read = ParseDetails(line);
  ASSERT_EQ(read.size(), 1u) << line;
  EXPECT_EQ(read[0].source, c.read);
  EXPECT_EQ(read[0].surname, "Белова");
  EXPECT_EQ(read[0].answers.size(), 5u);
}

// Each key is judged alone. A hash counts only as 64 lower-case hex digits, so capitals or a cut
// drop the hash but leave the file name beside it and the rest of the line intact.
INSTANTIATE_TEST_SUITE_P(
    Cases, DetailsSources,
    ::testing::Values(
        SourceCase{"All",
                   "\"test\":\"Т\",\"test_file\":\"т.gift\",\"test_sha256\":\"" + kHash + "\",",
                   {"Т", "т.gift", kHash}},
        SourceCase{"HashAlone", "\"test_sha256\":\"" + kHash + "\",", {"", "", kHash}},
        SourceCase{"HashInCapitals",
                   "\"test_file\":\"т.gift\",\"test_sha256\":"
                   "\"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\",",
                   {"", "т.gift", ""}},
        SourceCase{"HashCutShort", "\"test_sha256\":\"ba7816bf\",", {}},
        SourceCase{"KeysOfWrongKinds", "\"test\":7,\"test_file\":[1],\"test_sha256\":null,", {}},
        SourceCase{"UnknownKeys",
                   "\"test\":\"Т\",\"test_grades\":{\"5\":90},\"later\":[1,2],",
                   {"Т", "", ""}}),
    [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// The line of a pupil as the test program writes it, its id made of the surname.
std::string LineOf(const std::string& surname) {
  // An id made from the surname differs between pupils and is the same each time for one pupil, so
  // a line can be built again later for comparison.
  return BuildDetailsLine(Figures(surname, "Анна", "7б", 2, 4), Sitting(), kSeat, "id-" + surname,
                          "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
}

// The same line written in another format.
std::string InFormat(std::string line, const std::string& format) {
  // The closing quote is part of the search, so the whole value is replaced. The line has to be in
  // this format already, since replace throws when the text isn't found.
  const std::string own = std::string("\"") + kDetailsFormat + "\"";
  return line.replace(line.find(own), own.size(), "\"" + format + "\"");
}

std::vector<std::string> Surnames(const std::vector<Details>& read) {
  std::vector<std::string> names;
  for (const Details& a : read) {
    names.push_back(a.surname);
  }
  return names;
}

// Problems carry the line's number, counted from 1, and the format's name if it is another version
// of this one; otherwise the name is empty.
struct UnreadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> read;         // the surnames read, in order
  std::vector<DetailsProblem> problems;  // the lines not read
};

void PrintTo(const UnreadCase& c, std::ostream* out) {
  *out << c.name;
}

class DetailsNotRead : public ::testing::TestWithParam<UnreadCase> {};

// Each line that is not read is told by its number, the versions it does not read by their
// name; the lines around it are read as they would be alone.
TEST_P(DetailsNotRead, AreToldByLineAndTheRestReadAsAlone) {
  const UnreadCase& c = GetParam();
  std::vector<DetailsProblem> problems;
  const std::vector<Details> read = ParseDetails(c.bytes, &problems);
  EXPECT_EQ(Surnames(read), c.read);
  EXPECT_EQ(problems, c.problems);
  EXPECT_EQ(Surnames(ParseDetails(c.bytes)), c.read);  // the same without asking why
  for (const Details& a : read) {
    // The same pupil's line is built afresh and parsed by itself, so a damaged neighbour that
    // spilled into this record would show as a difference.
    const std::vector<Details> alone = ParseDetails(LineOf(a.surname));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(a.id, alone[0].id);
    EXPECT_EQ(a.started, alone[0].started);
    EXPECT_EQ(a.right, alone[0].right);
    ASSERT_EQ(a.answers.size(), alone[0].answers.size());
    // Index 3 is the answer whose 100.25 seconds were rounded, well inside the five that Sitting()
    // gives.
    EXPECT_EQ(a.answers[3].seconds, alone[0].answers[3].seconds);
  }
}

// These are built at start-up through LineOf, which reads kStarted and kSeat. Variables in one
// source file are initialised in the order they stand, so these have to stay below both.
const std::string kA = LineOf("Аа");
const std::string kB = LineOf("Бб");
const std::string kC = LineOf("Вв");

// Dropping three bytes from kB removes the 4, the brace and the line feed, so the last key has no
// value. The long name is 17 characters plus 60; it is reported as the first 40, 17 plus 23, and
// an ellipsis. Versions 10 and 1.1 show that the name is compared whole and not by its beginning.
// A line written twice is read once, and the repeat is not reported as a problem.
INSTANTIATE_TEST_SUITE_P(
    Lines, DetailsNotRead,
    ::testing::Values(
        UnreadCase{"every line whole", kA + kB + kC, {"Аа", "Бб", "Вв"}, {}},
        UnreadCase{"cut short, then a line end before the next",
                   kA + kB.substr(0, 60) + "\n" + kC,
                   {"Аа", "Вв"},
                   {{2, ""}}},
        UnreadCase{"cut short at the end of the file",
                   kA + kB.substr(0, kB.size() - 3),
                   {"Аа"},
                   {{2, ""}}},
        UnreadCase{"no JSON, JSON of no attempt",
                   "заметка\n[1,2]\n{\"format\":\"other/1\"}\n{\"surname\":\"Гг\"}\n" + kA,
                   {"Аа"},
                   {{1, ""}, {2, ""}, {3, ""}, {4, ""}}},
        UnreadCase{"a format that is no text", kA + "{\"format\":1}\n", {"Аа"}, {{2, ""}}},
        UnreadCase{"another version",
                   kA + InFormat(kB, "mathtest-attempt/2") + kC,
                   {"Аа", "Вв"},
                   {{2, "mathtest-attempt/2"}}},
        UnreadCase{"versions that start as this one's name",
                   InFormat(kA, "mathtest-attempt/10") + InFormat(kB, "mathtest-attempt/1.1") + kC,
                   {"Вв"},
                   {{1, "mathtest-attempt/10"}, {2, "mathtest-attempt/1.1"}}},
        UnreadCase{"a long name cut to fit",
                   InFormat(kA, "mathtest-attempt/" + std::string(60, 'x')),
                   {},
                   {{1, "mathtest-attempt/" + std::string(23, 'x') + "…"}}},
        UnreadCase{"blank lines and CR LF are no lines",
                   kA + "\n\r\n \t\n" + kB.substr(0, kB.size() - 1) + "\r\n",
                   {"Аа", "Бб"},
                   {}},
        UnreadCase{"written twice after a save was cut off", kA + kA + kB, {"Аа", "Бб"}, {}}),
    [](const auto& info) {
      std::string name;
      for (const char ch : std::string(info.param.name)) {
        // Test names allow only letters, digits and underscores, so "cut short, then" becomes
        // "cut_short__then". The cast matters because isalnum is undefined for a negative char.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

// However a line is cut short, it is told, and the lines after it keep their numbers.
TEST(DetailsLine, EveryCutOfALineIsToldByItsNumber) {
  // Cut 0 would leave a blank line, which is no problem to report, and a cut at size() - 1 would
  // lose only the line feed and still read. The last cut tried, size() - 2, lacks just the closing
  // brace. Some cuts also fall inside a two-byte Cyrillic letter.
  for (std::size_t cut = 1; cut + 1 < kB.size(); ++cut) {
    std::vector<DetailsProblem> problems;
    const std::vector<Details> read = ParseDetails(kB.substr(0, cut) + "\n" + kC, &problems, 41);
    // ASSERT stops at the first cut that goes wrong instead of repeating the failure for every
    // length after it.
    ASSERT_EQ(problems, (std::vector<DetailsProblem>{{41, ""}})) << "cut at " << cut;
    EXPECT_EQ(Surnames(read), std::vector<std::string>{"Вв"}) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace record
