/*
 * Pins down how a session value acts as a number and as text, whether it holds nothing, an
 * integer, a double or text. Single-value tests cover comparison, increment and subtraction; a
 * table of named cases then feeds one check of the printed form.
 */
#include "session/SessionValue.h"

#include <gtest/gtest.h>

namespace session {
namespace {

using Kind = SessionValue::Kind;

TEST(SessionValue, EmptyCountsAsZeroAndNumbersCompareByValue) {
  EXPECT_TRUE(SessionValue().EqualsWhole(0));
  EXPECT_FALSE(SessionValue().EqualsWhole(1));
  EXPECT_TRUE(SessionValue::Double(2.0).EqualsWhole(2));
  EXPECT_TRUE(SessionValue::Integer(2).EqualsWhole(2));
  EXPECT_FALSE(SessionValue::Double(2.5).EqualsWhole(2));
  // Text is not read as a number here: "2" differs from the whole 2, while Double(2.0) equals it.
  EXPECT_FALSE(SessionValue::Text("2").EqualsWhole(2));
}

TEST(SessionValue, PlusOneKeepsIntegersIntegral) {
  const SessionValue fromEmpty = SessionValue().PlusOne();
  EXPECT_EQ(fromEmpty, SessionValue::Integer(1));
  EXPECT_EQ(SessionValue::Integer(4).PlusOne(), SessionValue::Integer(5));
  EXPECT_EQ(SessionValue::Double(1.0).PlusOne(), SessionValue::Double(2.0));
}

TEST(SessionValue, IntegerMinusIntegerIsInteger) {
  EXPECT_EQ(SessionValue::Integer(5) - SessionValue::Integer(2), SessionValue::Integer(3));
  EXPECT_EQ(SessionValue::Integer(5) - SessionValue(), SessionValue::Integer(5));
  // The kind is asked for directly, so a zero difference must stay an integer and not turn into an
  // empty value.
  EXPECT_EQ((SessionValue::Integer(0) - SessionValue::Integer(0)).kind(), Kind::Integer);
}

struct TextCase {
  const char* name;
  SessionValue value;
  const char* text;
};

class SessionValueText : public ::testing::TestWithParam<TextCase> {};

TEST_P(SessionValueText, PlainDecimalDigits) {
  EXPECT_EQ(GetParam().value.ToText(), GetParam().text);
}

// Whole doubles print with no decimal point, and 40.0 keeps its own zero: "40". GoogleTest needs
// the case names to be unique.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SessionValueText,
    ::testing::Values(TextCase{"Empty", SessionValue(), ""},
                      TextCase{"Zero", SessionValue::Integer(0), "0"},
                      TextCase{"Integer", SessionValue::Integer(5), "5"},
                      TextCase{"Negative", SessionValue::Integer(-3), "-3"},
                      TextCase{"WholeDouble", SessionValue::Double(2.0), "2"},
                      TextCase{"TensDouble", SessionValue::Double(40.0), "40"},
                      TextCase{"TextKeepsSpaces", SessionValue::Text("  Аааа "), "  Аааа "}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace session
