/*
 * Checks how ParseDetails reads JSON details lines, starting from one sound line made by
 * BuildDetailsLine. Small helpers alter that line by text replacement, and the results feed two
 * parameterised suites: SpelledOtherwise expects the same fields as the unaltered line, while
 * Refused expects the line to be reported and its neighbours still read. Single tests cover
 * decoded escapes, values of the wrong type, number limits and lines of another format version.
 * The edits search for exact text, so a change in how the writer spells a key or a number shows up
 * as a failure inside Edited.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "../support/TestSupport.h"
#include "record/Details.h"

namespace record {
namespace {

using namespace std::string_literals;

// The line the test program writes for a sitting of Белова Анна, 7б, variant 2, four right.
std::string Written() {
  session::Sitting d;
  // The second answer's 40 is written as 40.0, and the cases that edit its seconds search for that
  // spelling.
  d.answers = {{1, 3, true, 12.4}, {2, 1, false, 40}, {3, 2, true, 7.1}};
  return BuildDetailsLine(support::Figures("Белова", "Анна", "7б", 2, 4), d,
                          {"PC-07", "pupil", "1.0"}, "0123456789abcdef0123456789abcdef",
                          "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
}

// The line with `from` (its first occurrence) replaced by `to`.
std::string Edited(const std::string& from, const std::string& to) {
  std::string line = Written();
  const std::size_t at = line.find(from);
  // EXPECT and not ASSERT, because ASSERT returns without a value and can't stand in a function
  // that returns a string. When the text is missing the test fails here and the line goes back
  // unchanged, since replace at npos would throw.
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? line : line.replace(at, from.size(), to);
}

// The line with no format key, and `more` before its closing brace.
std::string WithoutFormat(const std::string& more = "") {
  std::string line = Edited("{\"format\":\"mathtest-attempt/1\",", "{");
  // The line ends in a brace and a line feed, so size() - 2 is the place of the brace and `more`
  // lands inside the object. It has to bring its own leading comma.
  return line.insert(line.size() - 2, more);
}

// A line cut right after the first `what` in it.
std::string CutAfter(const std::string& line, const std::string& what) {
  // `what` has to occur in the line: npos plus a length wraps round to a small number. The final
  // line feed is cut away with the rest, so the caller adds one.
  return line.substr(0, line.find(what) + what.size());
}

bool SameAnswers(const std::vector<session::Answer>& a, const std::vector<session::Answer>& b) {
  if (a.size() != b.size()) {
    return false;
  }
  // Equal sizes were settled above, so the index is good for both lists.
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Seconds are compared bit for bit: 4E1, 40 and 40.0 must give the very same double, and a
    // zero of the other sign would count as different.
    if (a[i].task != b[i].task || a[i].chosen != b[i].chosen || a[i].right != b[i].right ||
        std::memcmp(&a[i].seconds, &b[i].seconds, sizeof a[i].seconds) != 0) {
      return false;
    }
  }
  return true;
}

// EXPECT throughout, so one run shows every field that differs. The answers are compared as a
// whole, and a failure there doesn't say which one is off.
void ExpectSame(const Details& a, const Details& b) {
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.surname, b.surname);
  EXPECT_EQ(a.firstName, b.firstName);
  EXPECT_EQ(a.klass, b.klass);
  EXPECT_EQ(a.variant, b.variant);
  EXPECT_EQ(a.started, b.started);
  EXPECT_EQ(a.finished, b.finished);
  EXPECT_EQ(a.computer, b.computer);
  EXPECT_EQ(a.account, b.account);
  EXPECT_EQ(a.program, b.program);
  EXPECT_EQ(a.source, b.source);
  EXPECT_EQ(a.right, b.right);
  EXPECT_EQ(a.wrong, b.wrong);
  EXPECT_EQ(a.total, b.total);
  EXPECT_EQ(a.grade, b.grade);
  EXPECT_TRUE(SameAnswers(a.answers, b.answers));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique within its suite.
struct LineCase {
  const char* name;
  std::string line;
};

// GoogleTest finds this by argument type and prints the short name in place of the line, which in
// the nested cases runs to 100000 brackets or more.
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.name;
}

// Another writer's spelling of the same line: JSON that means what the test program wrote.
class SpelledOtherwise : public ::testing::TestWithParam<LineCase> {};

TEST_P(SpelledOtherwise, ReadsAsTheWrittenLine) {
  const std::vector<Details> written = ParseDetails(Written());
  ASSERT_EQ(written.size(), 1u);
  std::vector<DetailsProblem> problems;
  const std::vector<Details> read = ParseDetails(GetParam().line, &problems);
  EXPECT_TRUE(problems.empty());
  ASSERT_EQ(read.size(), 1u);
  ExpectSame(read[0], written[0]);
}

// The tail of the written line, closing brace included. A case that replaces it has to close the
// object again itself.
const std::string kGrade = ",\"grade\":4}";

// Unknown keys are skipped with whatever they hold: the brace and bracket inside the quoted text
// must not end a value, and 100000 open brackets would exhaust the stack of a reader that recursed
// at each level. With a key given twice the later value replaces the earlier, so the answers list
// holding task 9 leaves nothing behind. The explicit length 9 keeps the NUL and the eight letters
// after it, where a plain literal would end at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpelledOtherwise,
    ::testing::Values(
        LineCase{"AsWritten", Written()},
        LineCase{"FormatLast", WithoutFormat(",\"format\":\"mathtest-attempt/1\"")},
        LineCase{"AnswerKeysInAnotherOrder",
                 Edited("{\"task\":1,\"chosen\":3,\"right\":true,\"seconds\":12.4}",
                        "{\"seconds\":12.4,\"right\":true,\"chosen\":3,\"task\":1}")},
        LineCase{"NewerWritersKeys",
                 Edited(kGrade,
                        ",\"grade\":4,\"retake\":{\"of\":[1,{\"x\":[[],{}]},null,true,"
                        "false,-1.5e-3,\"}\\\"]\"],\"why\":\"\"},\"n\":[]}")},
        LineCase{"NewerKeyInAnAnswer",
                 Edited("\"seconds\":12.4}", "\"seconds\":12.4,\"hint\":{\"shown\":[1,2]}}")},
        LineCase{"DeeplyNestedUnknownKey",
                 Edited(kGrade, ",\"grade\":4,\"deep\":" + std::string(100000, '[') +
                                    std::string(100000, ']') + "}")},
        LineCase{"SpacesBetweenEverything",
                 Edited("{\"format\":\"mathtest-attempt/1\",\"id\":",
                        " \t{ \"format\" :\r\"mathtest-attempt/1\" , \"id\" : ") +
                     " \r"},
        LineCase{"ByteOrderMark", "\xEF\xBB\xBF" + Written()},
        LineCase{"CrLf", Edited("\n", "\r\n")},
        LineCase{"LettersEscaped",
                 Edited("\"Белова\"", "\"\\u0411\\u0435\\u043B\\u043e\\u0432а\"")},
        LineCase{"KeyEscaped", Edited("\"surname\"", "\"sur\\u006eame\"")},
        LineCase{"PointEscaped", Edited("\"1.0\"", "\"1\\u002e0\"")},
        LineCase{"KeyTwiceTheLastCounts", Edited("\"variant\":2", "\"variant\":7,\"variant\":2")},
        LineCase{"AnswersTwiceTheLastCount",
                 Edited("\"answers\":", "\"answers\":[{\"task\":9}],\"answers\":")},
        LineCase{"SecondsWithAnExponent", Edited("\"seconds\":40.0", "\"seconds\":4E1")},
        LineCase{"SecondsAsAnInteger", Edited("\"seconds\":40.0", "\"seconds\":40")},
        LineCase{"NulAfterTheObject", Edited("\n", std::string("\0trailing", 9) + "\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// What a line holds beyond the writer's usual texts, read into its fields.
TEST(DetailsReader, EscapesAreDecoded) {
  const std::vector<Details> read = ParseDetails(
      Edited("\"Белова\"", "\"\\\"Б\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\ude00\\u2028\\u0000\""));
  ASSERT_EQ(read.size(), 1u);
  // The surrogate pair D83D DE00 becomes one character of four UTF-8 bytes. The s suffix keeps the
  // final NUL in the expected string, which a plain literal would lose.
  EXPECT_EQ(read[0].surname, "\"Б\\/\b\f\n\r\té😀\u2028\0"s);
}

TEST(DetailsReader, ValuesOfAnotherTypeReadAsNone) {
  const std::vector<Details> read = ParseDetails(
      "{\"format\":\"mathtest-attempt/1\",\"surname\":7,\"first_name\":null,\"class\":[\"7б\"],"
      "\"variant\":2.0,\"right\":\"4\",\"wrong\":1e0,\"total\":-0,\"grade\":true,"
      "\"answers\":[3,{\"task\":1.5,\"chosen\":\"2\",\"right\":1,\"seconds\":\"9\"},[],"
      "{\"task\":-2,\"right\":false,\"seconds\":-0.5}]}");
  // Wrong types don't cost the line: it is still read, and each such field keeps its empty or zero
  // value.
  ASSERT_EQ(read.size(), 1u);
  const Details& a = read[0];
  EXPECT_EQ(a.surname, "");
  EXPECT_EQ(a.firstName, "");
  EXPECT_EQ(a.klass, "");
  EXPECT_EQ(a.variant, 0);  // an integer only, as written
  EXPECT_EQ(a.right, 0);
  // 1e0 equals one, but a number written with an exponent doesn't count as an integer.
  EXPECT_EQ(a.wrong, 0);
  EXPECT_EQ(a.total, 0);
  EXPECT_EQ(a.grade, 0);
  ASSERT_EQ(a.answers.size(), 2u);  // the objects only
  EXPECT_EQ(a.answers[0].task, 0);
  EXPECT_EQ(a.answers[0].chosen, 0);
  EXPECT_FALSE(a.answers[0].right);
  EXPECT_EQ(a.answers[0].seconds, 0);
  // Negative numbers pass through as written; the reader checks the type, not whether the value
  // makes sense.
  EXPECT_EQ(a.answers[1].task, -2);
  EXPECT_EQ(a.answers[1].seconds, -0.5);
}

TEST(DetailsReader, NumbersPastTheirRange) {
  // An integer past 64 bits is read as a double, so no variant.
  const std::vector<Details> huge =
      ParseDetails(Edited("\"variant\":2", "\"variant\":18446744073709551616"));
  // The number is 2 to the power 64, one more than an unsigned 64-bit integer holds. Only the
  // field is lost, not the line.
  ASSERT_EQ(huge.size(), 1u);
  EXPECT_EQ(huge[0].variant, 0);
  // A double below the least is zero.
  const std::vector<Details> tiny = ParseDetails(Edited("\"seconds\":40.0", "\"seconds\":1e-400"));
  // Too small a number is harmless, while one too large, such as 1e400 in the Refused cases, makes
  // the whole line damaged.
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_EQ(tiny[0].answers[1].seconds, 0);
  const std::vector<Details> negative = ParseDetails(Edited("\"variant\":2", "\"variant\":-3"));
  ASSERT_EQ(negative.size(), 1u);
  EXPECT_EQ(negative[0].variant, -3);
}

// A line that is no JSON object is damaged, told by its number with no format, and the lines
// around it read.
class Refused : public ::testing::TestWithParam<LineCase> {};

TEST_P(Refused, AsDamaged) {
  // The last line needs an id of its own, because a line that simply repeats an earlier one is
  // read only once and the count below would be 1.
  const std::string other =
      Edited("0123456789abcdef0123456789abcdef", "ffffffffffffffffffffffffffffffff");
  std::vector<DetailsProblem> problems;
  // Many cases still end in their own line feed, so the one added here leaves a blank line behind
  // them. Blank lines are not reported.
  const std::vector<Details> read =
      ParseDetails(Written() + GetParam().line + "\n" + other, &problems);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_EQ(problems, (std::vector<DetailsProblem>{{2, ""}}));
}

// The raw bytes stand for malformed UTF-8: C0 AF is a slash in two bytes instead of one, ED A0 80
// is the surrogate D800, and F4 90 80 80 is 110000 hex, just past the last code point 10FFFF.
// Where a case drops the last character of Written(), it removes the line feed so that what is
// added stays on the same line. In the last case the second format replaces the first, so a line
// that began as a good one is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Refused,
    ::testing::Values(
        LineCase{"CutShort", Written().substr(0, 200)},
        LineCase{"CutInAnEscape", CutAfter(Edited("\"Белова\"", "\"\\u04"), "\\u04")},
        LineCase{"LoneHighSurrogate", Edited("\"Белова\"", "\"\\uD83D\"")},
        LineCase{"HighSurrogateAndALetter", Edited("\"Белова\"", "\"\\uD83Dx\"")},
        LineCase{"LoneLowSurrogate", Edited("\"Белова\"", "\"\\uDE00\"")},
        LineCase{"UnknownEscape", Edited("\"Белова\"", "\"\\x41\"")},
        LineCase{"HexDigitMissing", Edited("\"Белова\"", "\"\\u04g1\"")},
        LineCase{"TabUnescaped", Edited("\"Белова\"", "\"Бел\tова\"")},
        LineCase{"OverlongUtf8", Edited("\"Белова\"", "\"\xC0\xAF\"")},
        LineCase{"SurrogateInUtf8", Edited("\"Белова\"", "\"\xED\xA0\x80\"")},
        LineCase{"PastUnicodeInUtf8", Edited("\"Белова\"", "\"\xF4\x90\x80\x80\"")},
        LineCase{"LoneContinuationByte", Edited("\"Белова\"", "\"\x80\"")},
        LineCase{"TrailingComma", Edited(kGrade, ",\"grade\":4,}")},
        LineCase{"ColonMissing", Edited("\"variant\":2", "\"variant\" 2")},
        LineCase{"LeadingZero", Edited("\"variant\":2", "\"variant\":02")},
        LineCase{"PlusSign", Edited("\"variant\":2", "\"variant\":+2")},
        LineCase{"PointWithoutDigits", Edited("\"variant\":2", "\"variant\":2.")},
        LineCase{"ExponentWithoutDigits", Edited("\"variant\":2", "\"variant\":2e")},
        LineCase{"PastTheLargestDouble", Edited("\"variant\":2", "\"variant\":1e400")},
        LineCase{"MisspeltLiteral", Edited("\"right\":true", "\"right\":tru")},
        LineCase{"SingleQuotes", Edited("\"PC-07\"", "'PC-07'")},
        LineCase{"MoreAfterTheObject", Edited("\n", "{}\n")},
        LineCase{"HalfAByteOrderMark", "\xEF\xBB" + Written().substr(0, Written().size() - 1)},
        LineCase{"ByteOrderMarkAfterASpace",
                 " \xEF\xBB\xBF" + Written().substr(0, Written().size() - 1)},
        LineCase{"NulInAText", Edited("Белова", std::string("Бел\0ова", 8))},
        LineCase{"NestedNeverClosed",
                 Edited(kGrade, ",\"grade\":4,\"deep\":" + std::string(100000, '[') + "}")},
        LineCase{"AnArrayNotAnObject", "[" + Written().substr(0, Written().size() - 1) + "]"},
        LineCase{"FormatNoText", Edited("\"mathtest-attempt/1\"", "[\"mathtest-attempt/1\"]")},
        LineCase{"FormatAsTheLastOfTwo", Edited(kGrade, ",\"grade\":4,\"format\":\"other\"}")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetailsReader, AnotherVersionIsToldByNameWhereverItsFormatStands) {
  std::vector<DetailsProblem> problems;
  const std::vector<Details> read = ParseDetails(
      WithoutFormat() + "{\"id\":\"x\",\"format\":" +
          "\"mathtest-attempt/\\u0032\",\"more\":{\"format\":\"mathtest-attempt/1\"}}\n",
      &problems);
  EXPECT_TRUE(read.empty());
  EXPECT_EQ(problems, (std::vector<DetailsProblem>{{1, ""}, {2, "mathtest-attempt/2"}}));
}

}  // namespace
}  // namespace record
