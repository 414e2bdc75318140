#include "content/BuiltinExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "../support/TestSupport.h"
#include "content/GiftTest.h"
#include "content/Notation.h"
#include "content/QuestionBank.h"
#include "content/TexNotation.h"
#include "content/TexWriter.h"
#include "session/AnswerKey.h"
#include "session/TestPlan.h"
#include "text/Utf8.h"

namespace content {
namespace {

std::string Utf8(char32_t c) {
  return text::EncodeUtf8(c);
}

std::string Shape(const Line& line);

// What a formula is made of, in either notation: each character, with \text{…} letters
// quoted; fractions, scripts, typed "(" apart from growing "left(", roots, operators, spaces,
// accents and systems. The bank's exponent, which applies to what stands before it, reads as
// TeX's script on that: "(…)^{2}" either way. The classes TeX gives characters are left out,
// since the bank keeps none.
std::string Shape(const Line& line) {
  std::string out;
  for (const Element& e : line) {
    switch (e.kind) {
      case ElementKind::Character:
        out += e.style == Style::Text ? "'" + Utf8(e.character) + "'" : Utf8(e.character);
        break;
      case ElementKind::Fraction:
        out += "frac" + std::to_string(static_cast<int>(e.fractionStyle)) + "{" + Shape(e.first) +
               "}{" + Shape(e.second) + "}";
        break;
      case ElementKind::Exponent:
        out += "^{" + Shape(e.first) + "}";
        break;
      case ElementKind::Scripts:
        out += Shape(e.first);
        out += e.third.empty() ? "" : "_{" + Shape(e.third) + "}";
        out += e.second.empty() ? "" : "^{" + Shape(e.second) + "}";
        break;
      case ElementKind::Parens:
        out += "left" + (e.open ? Utf8(e.open) : ".") + Shape(e.first) + "right" +
               (e.close ? Utf8(e.close) : ".");
        break;
      case ElementKind::Radical:
        out += "sqrt[" + Shape(e.second) + "]{" + Shape(e.first) + "}";
        break;
      case ElementKind::Operator: {
        std::string name;
        for (char32_t c : e.text) {
          name += Utf8(c);
        }
        out += "op(" + (e.text.empty() ? Utf8(e.character) : name) + ")";
        break;
      }
      case ElementKind::Space:
        out += "space" + std::to_string(e.amount);
        break;
      case ElementKind::Accent:
        out += "accent" + Utf8(e.character) + "{" + Shape(e.first) + "}";
        break;
      case ElementKind::Rows:
        out += "cases{";
        for (const auto& row : e.rows) {
          for (const Line& cell : row) {
            out += Shape(cell) + "&";
          }
          out += ";";
        }
        out += "}";
        break;
    }
  }
  return out;
}

Formula FromBank(std::string_view notation) {
  const ParseResult parsed = ParseFormula("case", notation);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.formula;
}

Formula FromTex(std::string_view tex) {
  const TexResult parsed = ParseTex(tex);
  EXPECT_TRUE(parsed.ok()) << tex << ": " << parsed.error;
  return parsed.formula;
}

// The tree of the one formula of a GIFT question's only right option.
Formula ThroughGift(const std::string& tex) {
  const GiftRead read = ReadGiftTest("Вопрос {=\\( " + tex + " \\) ~нет}");
  EXPECT_TRUE(read.ok()) << tex << (read.ok() ? "" : ": " + read.errors[0].reason);
  if (!read.ok() || read.test.variants.empty() || read.test.variants[0].tasks.empty() ||
      read.test.variants[0].tasks[0].options[0].content.size() != 1) {
    return {};
  }
  return read.test.variants[0].tasks[0].options[0].content[0].formula;
}

struct WriterCase {
  const char* name;
  bool tex;  // the source is TeX; else the bank's one-line notation
  std::string source;
  std::string expected;
};

class TexWriting : public testing::TestWithParam<WriterCase> {};

// Each case is written as expected, and read back, alone and inside a GIFT option, into the
// structure it was written from: element for element from a TeX tree, by its shape and its
// linear text from a bank formula.
TEST_P(TexWriting, ReadsBackIntoTheSameTree) {
  const WriterCase& c = GetParam();
  const Formula source = c.tex ? FromTex(c.source) : FromBank(c.source);
  const std::string written = WriteTex(source);
  EXPECT_EQ(written, c.expected);
  const Formula back = FromTex(written);
  EXPECT_EQ(Shape(back.line), Shape(source.line));
  EXPECT_EQ(LinearText(back), LinearText(source));
  if (c.tex) {
    EXPECT_EQ(back.line, source.line);
  }
  EXPECT_EQ(ThroughGift(written).line, back.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TexWriting,
    testing::Values(
        WriterCase{"Fraction", false, "{1 / 5}", "\\frac{1}{5}"},
        WriterCase{"MixedNumber", false, "−11{3 / 5}", "-11\\frac{3}{5}"},
        WriterCase{"FractionOfSums", false, "{a+b / a^2+b^2}", "\\frac{a + b}{a^2 + b^2}"},
        WriterCase{"PowerOfOneDigit", false, "36a^2b", "36a^2b"},
        WriterCase{"NegativePower", false, "3^{−4}", "3^{-4}"},
        WriterCase{"PowerOfTwoDigits", false, "a^{12}b^{−15}", "a^{12}b^{-15}"},
        WriterCase{"TypedParentheses", false, "({1 / 5})^{−2}", "(\\frac{1}{5})^{-2}"},
        WriterCase{"GrowingParentheses", false, "⦅{1 / 9}⦆^{−2}",
                   "\\left(\\frac{1}{9}\\right)^{-2}"},
        WriterCase{"NestedGrowingParentheses", false, "⦅⦅{3 / b}⦆^{−1}−2⦆:⦅6b^{−1}−1⦆",
                   "\\left(\\left(\\frac{3}{b}\\right)^{-1} - 2\\right) : \\left(6b^{-1} - "
                   "1\\right)"},
        WriterCase{"SignInParentheses", false, "(−5)^{−4}", "(-5)^{-4}"},
        WriterCase{"SignBeforeFraction", false, "(−{1 / 7})^{−2}x^7", "(-\\frac{1}{7})^{-2}x^7"},
        WriterCase{"DecimalComma", false, "10^{−8}(0,001)^{−3}", "10^{-8}(0,001)^{-3}"},
        WriterCase{"EqualsAndOmega", false, "0,216a^{12}b^{−15}=(Ω)^3",
                   "0,216a^{12}b^{-15} = (\\Omega)^3"},
        // GIFT's special characters inside a formula stay TeX's: the reader takes them so.
        WriterCase{"BracesEqualsColon", true, "f:x=\\{1;2\\}", "f : x = \\{1;2\\}"},
        WriterCase{"EscapedPercent", true, "15\\%=0{,}15", "15\\% = 0,15"},
        WriterCase{"CommandBeforeLetter", true, "2\\cdot\\alpha\\,x", "2 \\cdot \\alpha\\,x"},
        WriterCase{"OrdinarySign", true, "{+}1", "{+}1"},
        WriterCase{"CommaNotDecimal", true, "a{,}b", "a{,}b"},
        WriterCase{"PunctuationBetweenDigits", true, "1,{}5", "1,{}5"},
        WriterCase{"PrimesAndScripts", true, "f'_1^2", "f'_1^2"},
        WriterCase{"Text", true, "x>0\\text{ при }x\\ne1", "x > 0\\text{ при }x \\ne 1"},
        WriterCase{"RootAndOperator", true, "\\sqrt[3]{\\sin^2 x}+\\operatorname{sh}x",
                   "\\sqrt[3]{\\sin^2x} + \\operatorname{sh}x"},
        WriterCase{"Fences", true, "\\left\\{x\\right.\\left\\langle y\\right\\|",
                   "\\left\\{x\\right.\\left\\langle y\\right\\|"},
        // Scripts on nothing, or with nothing in them, and a brace inside \text{…}.
        WriterCase{"EmptyScripts", true, "a{^2}(^{}\\text{b{c}d}", "a{^2}(^{}\\text{bc{}d}"},
        WriterCase{"System", true, "\\begin{cases}x=1&y\\\\z\\end{cases}",
                   "\\begin{cases}x = 1 & y \\\\ z\\end{cases}"}),
    [](const testing::TestParamInfo<WriterCase>& info) { return info.param.name; });

// Every school formula of the list in docs/ is written and read back element for element.
TEST(TexWriting, EverySchoolFormulaReadsBackTheSame) {
  std::ifstream in(MATHTEST_FORMULA_LIST, std::ios::binary);
  ASSERT_TRUE(in) << MATHTEST_FORMULA_LIST;
  const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto entries = SplitTexList(list);
  ASSERT_FALSE(entries.empty());
  for (const TexListEntry& entry : entries) {
    const Formula source = FromTex(entry.tex);
    const std::string written = WriteTex(source);
    const TexResult back = ParseTex(written);
    EXPECT_TRUE(back.ok()) << entry.tex << " → " << written << ": " << back.error;
    EXPECT_EQ(back.formula.line, source.line)
        << "line " << entry.line << ": " << entry.tex << " → " << written;
  }
}

// The comparison the round trip relies on tells a formula from one that lacks or changes a
// piece: an exponent, a sign, typed against growing parentheses, a fraction's parts.
TEST(TexWriting, ShapeTellsEveryPieceApart) {
  const Formula bank = FromBank("⦅{2 / 3}⦆^{−1}−(−5)^{−4}");
  ASSERT_EQ(Shape(FromTex(WriteTex(bank)).line), Shape(bank.line));
  for (const char* miss : {
           "\\left(\\frac{2}{3}\\right)-(-5)^{-4}",       // an exponent dropped
           "\\left(\\frac{2}{3}\\right)^{1}-(-5)^{-4}",   // its sign dropped
           "(\\frac{2}{3})^{-1}-(-5)^{-4}",               // typed parentheses for growing ones
           "\\left(\\frac{3}{2}\\right)^{-1}-(-5)^{-4}",  // the fraction turned over
           "\\left(\\frac{2}{3}\\right)^{-1}+(-5)^{-4}",  // another sign
           "\\left(\\frac{2}{3}\\right)^{-1}-\\left(-5\\right)^{-4}",
       }) {
    EXPECT_NE(Shape(FromTex(miss).line), Shape(bank.line)) << miss;
  }
}

// What a prompt reads as: its text with each formula in its linear form in brackets, "$$"
// before a stand-alone one.
std::string PromptText(const RichText& rich) {
  std::string out;
  for (const Segment& s : rich) {
    if (s.kind == SegmentKind::Text) {
      out += s.text;
    } else {
      out += (s.kind == SegmentKind::DisplayFormula ? "$$[" : "[") + LinearText(s.formula) + "]";
    }
  }
  return out;
}

class BuiltinExportRead : public testing::Test {
 protected:
  static void SetUpTestSuite() { read_ = new GiftRead(ReadGiftTest(BuiltinTestFile())); }
  static void TearDownTestSuite() {
    delete read_;
    read_ = nullptr;
  }
  static GiftRead* read_;
};
GiftRead* BuiltinExportRead::read_ = nullptr;

TEST_F(BuiltinExportRead, IsAcceptedAsFourVariantsOfFiveTasks) {
  ASSERT_TRUE(read_->ok()) << FormatGiftError("builtin", read_->errors[0]);
  EXPECT_EQ(GiftSummary(*read_), "4 варианта по 5 заданий, ошибок нет");
  EXPECT_FALSE(read_->test.title.empty());
  // No scale: five tasks grade as the built-in test does, by the number right.
  EXPECT_FALSE(read_->test.scaleWritten);
  for (int right = 0; right <= 5; ++right) {
    EXPECT_EQ(read_->test.Grade(right), right);
  }
}

// Every task of every variant reads back as the bank has it: the prompt (task 5's placeholder
// in the run of spaces the built-in window keeps for it), the question standing alone under
// it, the four options in their order and the right one by the answer key.
TEST_F(BuiltinExportRead, GivesTheBanksTasksAndKeys) {
  ASSERT_EQ(read_->test.variants.size(), 4u);
  const QuestionBank& bank = QuestionBank::Instance();
  for (int v = 1; v <= 4; ++v) {
    const GiftVariant& variant = read_->test.variants[static_cast<std::size_t>(v - 1)];
    EXPECT_EQ(variant.number, v);
    ASSERT_EQ(variant.tasks.size(), 5u);
    for (int t = 1; t <= 5; ++t) {
      SCOPED_TRACE("task " + std::to_string(t) + " variant " + std::to_string(v));
      const TaskContent& content = bank.Get(t, v);
      const GiftTask& task = variant.tasks[static_cast<std::size_t>(t - 1)];
      std::string prompt = content.Prompt;
      if (content.Placeholder) {
        const std::size_t gap = prompt.find("  ");
        ASSERT_NE(gap, std::string::npos);
        prompt = prompt.substr(0, gap) + " [" + LinearText(*content.Placeholder) + "] " +
                 prompt.substr(prompt.find_first_not_of(' ', gap));
      }
      EXPECT_EQ(PromptText(task.prompt), prompt + "$$[" + LinearText(content.Question) + "]");
      ASSERT_FALSE(task.prompt.empty());
      EXPECT_EQ(task.prompt.back().kind, SegmentKind::DisplayFormula);
      EXPECT_EQ(Shape(task.prompt.back().formula.line), Shape(content.Question.line));
      if (content.Placeholder) {
        ASSERT_EQ(task.prompt.size(), 4u);
        EXPECT_EQ(task.prompt[1].kind, SegmentKind::InlineFormula);
        EXPECT_EQ(Shape(task.prompt[1].formula.line), Shape(content.Placeholder->line));
      }
      ASSERT_EQ(task.options.size(), 4u);
      for (std::size_t n = 0; n < 4; ++n) {
        ASSERT_EQ(task.options[n].content.size(), 1u);
        const Segment& option = task.options[n].content[0];
        EXPECT_EQ(option.kind, SegmentKind::InlineFormula);
        EXPECT_EQ(Shape(option.formula.line), Shape(content.Options[n].line));
        EXPECT_EQ(LinearText(option.formula), LinearText(content.Options[n]));
      }
      EXPECT_EQ(task.RightOption(), session::AnswerKey(t, v));
    }
  }
}

// Run as a file, the export is the built-in test to the session core: its tasks, options, keys
// and grading by the number right.
TEST_F(BuiltinExportRead, PlansAsTheBuiltInTest) {
  ASSERT_TRUE(read_->ok());
  const session::TestPlan plan = PlanOf(read_->test);
  const session::TestPlan& builtIn = session::TestPlan::BuiltIn();
  EXPECT_EQ(plan.taskCount, builtIn.taskCount);
  EXPECT_EQ(plan.keys, builtIn.keys);
  EXPECT_EQ(plan.optionCounts, builtIn.optionCounts);
  EXPECT_TRUE(plan.GradedByCount());
  EXPECT_EQ(plan.Variants(), builtIn.Variants());
}

// UTF-8 with a byte order mark and CR LF line ends, for Notepad on a school's computer.
TEST(BuiltinExportBytes, CarryTheMarkAndWindowsLineEnds) {
  const std::string bytes = BuiltinTestFile();
  ASSERT_TRUE(bytes.starts_with("\xEF\xBB\xBF"));
  EXPECT_TRUE(text::IsValidUtf8(bytes));
  std::size_t lines = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n') {
      ++lines;
      EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "byte " << i;
    } else if (bytes[i] == '\r') {
      EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "byte " << i;
    }
  }
  EXPECT_GT(lines, 100u);
  EXPECT_TRUE(bytes.ends_with("}\r\n"));
}

// The committed example is what the program writes today.
TEST(BuiltinExportBytes, AreTheCommittedExample) {
  std::ifstream in(MATHTEST_BUILTIN_TEST, std::ios::binary);
  ASSERT_TRUE(in) << MATHTEST_BUILTIN_TEST;
  const std::string committed((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
  EXPECT_TRUE(committed == BuiltinTestFile())
      << MATHTEST_BUILTIN_TEST << " is out of date: mathtest --export-test writes it again";
}

// Paths are UTF-8, as the program passes them, on both systems.
class BuiltinExportFile : public testing::Test {
 protected:
  std::string Path(const std::string& name) const {
    return support::Utf8Of(dir_.path() / support::PathOf(name));
  }
  static std::string Read(const std::string& path) {
    return support::ReadFile(support::PathOf(path));
  }
  support::TempDir dir_;
};

TEST_F(BuiltinExportFile, WritesANewFileAndAgainTheSame) {
  const std::string path = Path("тест.gift");
  const BuiltinExport first = ExportBuiltinTest(path);
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "Встроенный тест записан в " + path + ": 4 варианта по 5 заданий.\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(Read(path), BuiltinTestFile());
  // Exported again over its own bytes: nothing to lose, so no refusal.
  const BuiltinExport again = ExportBuiltinTest(path);
  EXPECT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(Read(path), BuiltinTestFile());
  // Nothing but the file is left in the folder: no temporary one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// A teacher's own file (or a results file) in the way is kept as it was, and said so.
TEST_F(BuiltinExportFile, NeverWritesOverAnotherFile) {
  const std::string path = Path("мой.gift");
  const std::string own = "// Название: мой тест\r\nВопрос {=да ~нет}\r\n";
  support::WriteFile(support::PathOf(path), own);
  const BuiltinExport refused = ExportBuiltinTest(path);
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "Встроенный тест не записан в " + path +
                             ": такой файл уже есть, а поверх него тест не пишется, чтобы не "
                             "потерять то, что в нём. Укажите другое имя файла.\n");
  EXPECT_EQ(Read(path), own);
}

TEST_F(BuiltinExportFile, SaysWhyItCouldNotWrite) {
  const BuiltinExport folder = ExportBuiltinTest(dir_.dir());
  EXPECT_EQ(folder.code, 2);
  EXPECT_EQ(folder.err, "Встроенный тест не записан в " + dir_.dir() +
                            ": это не файл, а папка или устройство. Укажите имя файла.\n");
  const std::string nowhere = Path("нет-папки/тест.gift");
  const BuiltinExport missing = ExportBuiltinTest(nowhere);
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.err, "Встроенный тест не записан в " + nowhere +
                             ": папки, в которую он записывается, нет.\n");
  EXPECT_FALSE(std::filesystem::exists(support::PathOf(nowhere)));
}

}  // namespace
}  // namespace content
