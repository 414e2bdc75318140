/*
 * Checks UTF-8 decoding, encoding and validation, then the Windows-1251 conversions built on UTF-8
 * text. Two tables drive the UTF-8 part: one of well-formed sequences that must survive a round
 * trip, one of malformed bytes that must be refused yet still decode to replacements. The
 * code-page part takes its expected values from the system's converter where it can, and from
 * literals for input that has no exact equivalent.
 */
#include <gtest/gtest.h>

#include "CodePageOracle.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace text {
namespace {

// Well-formed sequences at each length's edges, each decoded to its one code point.
struct CodePointCase {
  const char* name;
  std::string bytes;
  char32_t cp;
};

// GoogleTest finds this overload through the type's namespace and prints the case name on failure
// instead of raw bytes.
void PrintTo(const CodePointCase& c, std::ostream* os) {
  *os << c.name;
}

class CodePoints : public ::testing::TestWithParam<CodePointCase> {};

TEST_P(CodePoints, DecodeToTheirValueAndEncodeBackToTheSameBytes) {
  const CodePointCase& c = GetParam();
  char32_t cp = 0;
  // DecodeOne returns the number of bytes it used, so a good sequence must be used up whole; the
  // malformed cases below expect 0.
  EXPECT_EQ(DecodeOne(c.bytes, 0, cp), c.bytes.size());
  EXPECT_EQ(cp, c.cp);
  EXPECT_EQ(EncodeUtf8(c.cp), c.bytes);
  EXPECT_EQ(DecodeUtf8(c.bytes), std::u32string(1, c.cp));
  EXPECT_TRUE(IsValidUtf8(c.bytes));
}

// The NUL case is built by count because a "\0" literal would convert to an empty string. The
// surrogate range is bracketed from both sides, by U+D7FF and U+E000.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodePoints,
    ::testing::Values(CodePointCase{"Nul", std::string(1, '\0'), 0x00},
                      CodePointCase{"LastAscii", "\x7F", 0x7F},
                      CodePointCase{"FirstTwoByte", "\xC2\x80", 0x80},
                      CodePointCase{"CyrillicA", "\xD0\x90", 0x0410},
                      CodePointCase{"CyrillicYo", "\xD1\x91", 0x0451},
                      CodePointCase{"LastTwoByte", "\xDF\xBF", 0x07FF},
                      CodePointCase{"FirstThreeByte", "\xE0\xA0\x80", 0x0800},
                      CodePointCase{"NumeroSign", "\xE2\x84\x96", 0x2116},
                      CodePointCase{"BeforeSurrogates", "\xED\x9F\xBF", 0xD7FF},
                      CodePointCase{"AfterSurrogates", "\xEE\x80\x80", 0xE000},
                      CodePointCase{"LastThreeByte", "\xEF\xBF\xBF", 0xFFFF},
                      CodePointCase{"FirstFourByte", "\xF0\x90\x80\x80", 0x10000},
                      CodePointCase{"Emoji", "\xF0\x9F\x98\x80", 0x1F600},
                      CodePointCase{"LastCodePoint", "\xF4\x8F\xBF\xBF", 0x10FFFF}),
    [](const auto& info) { return std::string(info.param.name); });

// Malformed input: every byte that cannot start or finish a sequence is one U+FFFD.
struct MalformedCase {
  const char* name;
  std::string bytes;
  std::u32string decoded;
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
  *os << c.name;
}

class Malformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(Malformed, IsRefusedAndEachBadByteBecomesOneReplacement) {
  const MalformedCase& c = GetParam();
  char32_t cp = 0;
  EXPECT_EQ(DecodeOne(c.bytes, 0, cp), 0u);
  EXPECT_FALSE(IsValidUtf8(c.bytes));
  // After a failure decoding resumes at the very next byte. For E2 84 the lead fails, then 84
  // fails alone as a stray continuation, which makes two replacements.
  EXPECT_EQ(DecodeUtf8(c.bytes), c.decoded);
}

constexpr char32_t R = 0xFFFD;

// Overlong forms are refused although their bits give a value: C0 AF would come out as 2F, a
// slash. F4 90 80 80 would be 0x110000, one past the last code point. The literal "\xD0" "a" is
// split because a hex escape would otherwise take the a as another digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Malformed,
    ::testing::Values(MalformedCase{"LoneContinuation", "\x80", {R}},
                      MalformedCase{"CutShortTwoByte", "\xD0", {R}},
                      MalformedCase{"CutShortThreeByte", "\xE2\x84", {R, R}},
                      MalformedCase{"ContinuationMissing",
                                    "\xD0"
                                    "a",
                                    {R, U'a'}},
                      MalformedCase{"OverlongSlash", "\xC0\xAF", {R, R}},
                      MalformedCase{"OverlongTwoByteLead", "\xC1\xBF", {R, R}},
                      MalformedCase{"OverlongThreeByte", "\xE0\x80\xAF", {R, R, R}},
                      MalformedCase{"OverlongFourByte", "\xF0\x80\x80\xAF", {R, R, R, R}},
                      MalformedCase{"HighSurrogate", "\xED\xA0\x80", {R, R, R}},
                      MalformedCase{"LowSurrogate", "\xED\xBF\xBF", {R, R, R}},
                      MalformedCase{"PastLastCodePoint", "\xF4\x90\x80\x80", {R, R, R, R}},
                      MalformedCase{"LeadF5", "\xF5\x80\x80\x80", {R, R, R, R}},
                      MalformedCase{"ByteFF", "\xFF", {R}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Utf8, GoodTextAroundABadByteIsKept) {
  // FF costs only itself: the two-byte letter right after it still decodes to U+0411.
  EXPECT_EQ(DecodeUtf8("\xD0\x90\xFF\xD0\x91"), (std::u32string{0x0410, R, 0x0411}));
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(IsValidUtf8("фамилия  Иванов"));
  EXPECT_FALSE(IsValidUtf8("фамилия\xC0\xAF"));
}

// Every byte of the code page, both ways, against the system's own conversion.
TEST(Cp1251, EveryByteDecodesAsTheSystemDoesAndEncodesBack) {
  // The counter is an int so that it can pass 0xFF and end the loop; an unsigned char would wrap
  // to 0.
  for (int byte = 0x00; byte <= 0xFF; ++byte) {
    const std::string single(1, static_cast<char>(byte));
    // This byte is unassigned, so the expected U+FFFD is written out and the system is not asked;
    // the iconv helper throws on input it cannot convert.
    if (byte == 0x98) {
      EXPECT_EQ(DecodeCp1251(single), "\xEF\xBF\xBD") << "0x98 holds no character";
      continue;
    }
    const std::string utf8 = codepage::Utf8From1251(single);
    EXPECT_EQ(DecodeCp1251(single), utf8) << "byte " << byte;
    // Control characters decode to themselves but encode to a space, so 0x0A comes back as 0x20.
    // Tabs and line breaks therefore do not survive encoding.
    const bool control = byte < 0x20 || byte == 0x7F;
    EXPECT_EQ(EncodeCp1251(utf8), control ? " " : single) << "byte " << byte;
  }
}

TEST(Cp1251, CharactersOutsideTheCodePageAndMalformedBytesBecomeQuestionMarks) {
  // A valid character outside the page costs one question mark however long it is, so the
  // four-byte emoji gives one; malformed input gives one per bad byte.
  EXPECT_EQ(EncodeCp1251("Zoë😀"), "Zo??");
  EXPECT_EQ(EncodeCp1251("a\xC3"), "a?");          // cut short
  EXPECT_EQ(EncodeCp1251("\xC0\xAF"), "??");       // overlong
  EXPECT_EQ(EncodeCp1251("\xED\xA0\x80"), "???");  // surrogate
  EXPECT_EQ(EncodeCp1251("\xFF"
                         "b"),
            "?b");
  // The length is passed because a plain literal would end at the NUL and lose the y.
  EXPECT_EQ(EncodeCp1251(std::string("x\0y", 3)), "x y");  // NUL is a control
  EXPECT_EQ(EncodeCp1251("Ёё№"), codepage::Iconv1251("Ёё№"));
}

}  // namespace
}  // namespace text
