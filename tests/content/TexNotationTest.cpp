/*
 * Checks the TeX reader by turning its result back into a compact text. ParseTex builds a tree,
 * Describe and its two helpers write that tree as one string, and the TexTree cases compare the
 * string with the expected one. Refused input is compared by its full error message. Separate
 * tests cover very deep nesting and SplitTexList, which cuts a list into formulas; the last test
 * joins both by parsing each entry of a real list file.
 */
#include "content/TexNotation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/Utf8.h"

namespace content {
namespace {

// Declared ahead because DescribeElement and Describe call each other, once per level of nesting.
std::string Describe(const Line& line);

// A character with its class marked when it is not an ordinary atom: "+b", "=r", "(o", ")c",
// ",p"; text (\text{…}) as "t:" before it.
std::string DescribeCharacter(const Element& e) {
  // In text a space is a character too, so it shows as "t: " and the separator follows it; that is
  // why the expected strings for \text have double spaces.
  std::string out = e.style == Style::Text ? "t:" : "";
  out += text::EncodeUtf8(e.character);
  switch (e.atom) {
    case Atom::Bin:
      return out + "b";
    case Atom::Rel:
      return out + "r";
    case Atom::Open:
      return out + "o";
    case Atom::Close:
      return out + "c";
    case Atom::Punct:
      return out + "p";
    default:
      // Digits and Greek letters lie outside the range A to z, so they get no mark whatever their
      // style.
      return e.style == Style::Italic || e.style == Style::Text || e.character < U'A' ||
                     e.character > U'z'
                 ? out
                 : out + "u";  // an upright letter
  }
}

std::string DescribeElement(const Element& e) {
  switch (e.kind) {
    case ElementKind::Character:
      return DescribeCharacter(e);
    case ElementKind::Fraction: {
      // Each fraction style has its own name, so \frac and \dfrac cannot pass for one another.
      const char* name = e.fractionStyle == FractionStyle::Display ? "dfrac"
                         : e.fractionStyle == FractionStyle::Text  ? "tfrac"
                                                                   : "frac";
      return std::string(name) + "{" + Describe(e.first) + "}{" + Describe(e.second) + "}";
    }
    case ElementKind::Scripts:
      // The upper script is always written before the lower one, so a_1^2 and a^2_1 give the same
      // string when they give the same tree. An empty script is left out.
      return "[" + Describe(e.first) + "]" +
             (e.second.empty() ? "" : "^{" + Describe(e.second) + "}") +
             (e.third.empty() ? "" : "_{" + Describe(e.third) + "}");
    case ElementKind::Radical:
      return "sqrt" + (e.second.empty() ? "" : "[" + Describe(e.second) + "]") + "{" +
             Describe(e.first) + "}";
    case ElementKind::Parens:
      // A delimiter of zero means none and is written as a dot, as in \left. itself.
      return "left" + (e.open ? text::EncodeUtf8(e.open) : ".") + " " + Describe(e.first) +
             " right" + (e.close ? text::EncodeUtf8(e.close) : ".");
    case ElementKind::Operator: {
      std::string name;
      for (char32_t c : e.text) {
        text::AppendUtf8(name, c);
      }
      // Named operators carry their name in text; a sign such as ∫ leaves it empty and uses
      // character. The star marks limits set under the operator, which sets \lim apart from \log.
      return "op:" + (e.text.empty() ? text::EncodeUtf8(e.character) : name) +
             (e.limits ? "*" : "");
    }
    case ElementKind::Space:
      return "sp" + std::to_string(e.amount);
    case ElementKind::Accent:
      return (e.character == U'\u20D7' ? "vec{" : "bar{") + Describe(e.first) + "}";
    case ElementKind::Rows: {
      std::string out = "cases{";
      for (std::size_t r = 0; r < e.rows.size(); ++r) {
        out += r ? " \\\\ " : "";
        for (std::size_t c = 0; c < e.rows[r].size(); ++c) {
          out += (c ? " & " : "") + Describe(e.rows[r][c]);
        }
      }
      return out + "}";
    }
    case ElementKind::Exponent:
      return "exp{" + Describe(e.first) + "}";
  }
  // A kind without a case above shows up as a question mark in the compared string.
  return "?";
}

std::string Describe(const Line& line) {
  std::string out;
  for (const Element& e : line) {
    out += (out.empty() ? "" : " ") + DescribeElement(e);
  }
  return out;
}

struct TreeCase {
  const char* tex;
  const char* tree;
};

class TexTree : public testing::TestWithParam<TreeCase> {};

// Besides the tree, the formula must be flagged as TeX and keep its source unchanged as its
// notation.
TEST_P(TexTree, ReadsAsItsTree) {
  const TexResult result = ParseTex(GetParam().tex);
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_TRUE(result.formula.tex);
  EXPECT_EQ(result.formula.notation, GetParam().tex);
  EXPECT_EQ(Describe(result.formula.line), GetParam().tree);
}

INSTANTIATE_TEST_SUITE_P(
    Notation, TexTree,
    testing::Values(
        // Fractions, their styles, and arguments of one token.
        TreeCase{"\\frac{a+1}{2}", "frac{a +b 1}{2}"}, TreeCase{"\\dfrac12", "dfrac{1}{2}"},
        TreeCase{"\\tfrac{\\pi}{4}", "tfrac{π}{4}"}, TreeCase{"\\frac\\pi2", "frac{π}{2}"},
        // Scripts: one token or a group, both on one nucleus in either order, primes.
        TreeCase{"x^2", "[x]^{2}"}, TreeCase{"x^{10}", "[x]^{1 0}"},
        TreeCase{"a_1^2", "[a]^{2}_{1}"}, TreeCase{"a^2_1", "[a]^{2}_{1}"},
        TreeCase{"2^{-3}", "[2]^{−b 3}"}, TreeCase{"f'(x)", "[f]^{′} (o x )c"},
        TreeCase{"f''^2", "[f]^{′ ′ 2}"}, TreeCase{"90^\\circ", "9 [0]^{∘b}"},
        // A script binds to the last atom only: 10^5 raises the 0.
        TreeCase{"10^5", "1 [0]^{5}"},
        // Roots.
        TreeCase{"\\sqrt{x}", "sqrt{x}"}, TreeCase{"\\sqrt[3]{8}", "sqrt[3]{8}"},
        TreeCase{"\\sqrt{\\sqrt{2}}", "sqrt{sqrt{2}}"},
        // Delimiters that grow, "." for none, and bars.
        TreeCase{"\\left(\\frac12\\right)", "left( frac{1}{2} right)"},
        TreeCase{"\\left[x\\right]", "left[ x right]"},
        TreeCase{"\\left\\{x\\right\\}", "left{ x right}"},
        TreeCase{"\\left|x\\right|", "left| x right|"},
        TreeCase{"\\left\\|v\\right\\|", "left‖ v right‖"},
        TreeCase{"\\left.x\\right|", "left. x right|"}, TreeCase{"|x|", "| x |"},
        // Signs, relations and their classes.
        TreeCase{"a\\cdot b\\times c\\div d", "a ⋅b b ×b c ÷b d"}, TreeCase{"\\pm\\mp", "±b ∓b"},
        TreeCase{"a\\ne b\\le c\\ge d", "a ≠r b ≤r c ≥r d"},
        TreeCase{"x\\leqslant1\\geqslant", "x ⩽r 1 ⩾r"},
        TreeCase{"\\approx\\equiv<>", "≈r ≡r <r >r"}, TreeCase{"x\\in A\\notin B", "x ∈r A ∉r B"},
        TreeCase{"A\\cup B\\cap C\\subset\\emptyset", "A ∪b B ∩b C ⊂r ∅"},
        TreeCase{"\\infty\\Rightarrow\\Leftrightarrow\\to", "∞ ⇒r ⇔r →r"}, TreeCase{"5\\%", "5 %"},
        TreeCase{"n\\in\\mathbb{Z}", "n ∈r ℤ"},
        // Greek: lower case italic, upper case upright.
        TreeCase{"\\alpha\\beta\\varphi\\Delta\\Omega", "α β φ Δ Ω"},
        // Function names, with limits under \lim, at the side of \log.
        TreeCase{"\\sin x", "op:sin x"}, TreeCase{"\\tg\\alpha\\ctg\\beta", "op:tg α op:ctg β"},
        TreeCase{"\\arcsin\\arccos\\arctg\\lg\\ln", "op:arcsin op:arccos op:arctg op:lg op:ln"},
        TreeCase{"\\log_2 8", "[op:log]_{2} 8"}, TreeCase{"\\lim_{x\\to0}", "[op:lim*]_{x →r 0}"},
        TreeCase{"\\max\\min", "op:max* op:min*"},
        TreeCase{"\\int_0^1x\\,dx", "[op:∫]^{1}_{0} x sp3 d x"},
        TreeCase{"\\operatorname{sh}x", "op:sh x"},
        // Accents and text.
        TreeCase{"0,(3)=0,\\overline{3}", "0 , (o 3 )c =r 0 , bar{3}"},
        TreeCase{"\\vec{a}", "vec{a}"}, TreeCase{"\\text{км}", "t:к t:м"},
        TreeCase{"x\\text{ и }y", "x t:  t:и t:  y"},
        // Spaces.
        TreeCase{"a\\,b\\:c\\;d\\quad e\\!f", "a sp3 b sp4 c sp5 d sp18 e sp-3 f"},
        // The decimal comma: between digits no space; elsewhere punctuation.
        TreeCase{"3,14", "3 , 1 4"}, TreeCase{"x,y", "x ,p y"}, TreeCase{"1, 2", "1 ,p 2"},
        TreeCase{"3{,}5", "3 , 5"},
        // Systems.
        TreeCase{"\\begin{cases}x+y=1\\\\x-y=3\\end{cases}", "cases{x +b y =r 1 \\\\ x −b y =r 3}"},
        TreeCase{"\\begin{cases}x,&x\\ge0\\\\-x,&x<0\\\\\\end{cases}",
                 "cases{x ,p & x ≥r 0 \\\\ −b x ,p & x <r 0}"},
        // Unicode signs read as their commands.
        TreeCase{"a−b≤c·d", "a −b b ≤r c ⋅b d"}));

struct ErrorCase {
  const char* tex;
  const char* error;
};

class TexError : public testing::TestWithParam<ErrorCase> {};

TEST_P(TexError, IsRefusedWithItsNameAndPosition) {
  const TexResult result = ParseTex(GetParam().tex);
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error, GetParam().error);
  // A refusal must not hand back a partly built tree.
  EXPECT_TRUE(result.formula.line.empty());
}

// Positions count characters from 1 and point at what caused the error. A missing closing brace is
// reported at its opening one: in \frac{1}{2 that is character 9. A missing argument is reported
// at the command, and an \end that does not match at the \end itself, 15. A command name takes all
// the letters that follow, so \sinx is unknown rather than \sin and x. Blank input has no position
// to name.
INSTANTIATE_TEST_SUITE_P(
    Notation, TexError,
    testing::Values(
        ErrorCase{"1+\\fracc{1}{2}", "неизвестная команда \\fracc в позиции 3"},
        ErrorCase{"\\sinx", "неизвестная команда \\sinx в позиции 1"},
        ErrorCase{"\\begin{matrix}1\\end{matrix}", "неизвестное окружение matrix в позиции 7"},
        ErrorCase{"\\frac{1}{2", "не хватает } в позиции 9"},
        ErrorCase{"x}", "лишняя } в позиции 2"},
        ErrorCase{"\\frac{1}", "у \\frac нет аргумента в позиции 1"},
        ErrorCase{"x^", "у \\^ нет аргумента в позиции 2"},
        ErrorCase{"x^2^3", "второй верхний индекс ^ в позиции 4"},
        ErrorCase{"x_1_2", "второй нижний индекс _ в позиции 4"},
        ErrorCase{"\\left(x", "\\left без \\right в позиции 1"},
        ErrorCase{"x\\right)", "\\right без \\left в позиции 2"},
        ErrorCase{"\\left<x\\right>", "разделитель < после \\left не поддерживается в позиции 6"},
        ErrorCase{"a&b", "знак & вне системы в позиции 2"},
        ErrorCase{"a\\\\b", "перенос \\\\ вне системы в позиции 2"},
        ErrorCase{"x=у", "буква у вне \\text{…} в позиции 3"},
        ErrorCase{"x@y", "знак @ не поддерживается в позиции 2"},
        ErrorCase{"\\begin{cases}x\\end{array}",
                  "\\end{array} закрывает \\begin{cases} в позиции 15"},
        ErrorCase{"\\begin{cases}x", "\\begin{cases} без \\end{cases} в позиции 1"},
        ErrorCase{"\\text{a\\b}", "команда внутри \\text{…} в позиции 8"},
        ErrorCase{"\\sqrt[3{x}", "не хватает ] после \\sqrt[ в позиции 6"},
        ErrorCase{"\\mathbb{x}", "\\mathbb{x} не поддерживается в позиции 1"},
        ErrorCase{"  ", "пустая формула"}));

// Nesting deep enough to run a recursive parser out of stack is refused where it starts.
TEST(TexNesting, TooDeepIsRefusedNotOverflowed) {
  const std::string deep = std::string(100000, '{') + "x" + std::string(100000, '}');
  // The message names the 64th opening brace, so parsing stops there and never descends through
  // the other braces.
  EXPECT_EQ(ParseTex(deep).error, "вложенность глубже 64 в позиции 64");
  std::string roots;
  std::string fractions;
  for (int i = 0; i < 20000; ++i) {
    roots += "\\sqrt{";
    // These nest through command arguments, the fractions without a single brace, so a limit that
    // counted only braces would not hold the recursion back.
    fractions += "\\frac";
  }
  EXPECT_FALSE(ParseTex(roots).ok());
  EXPECT_FALSE(ParseTex(fractions + "12").ok());
  // Sixty levels must still parse, which keeps the limit from being set too low.
  EXPECT_TRUE(ParseTex(std::string(60, '{') + "x" + std::string(60, '}')).ok());
}

TEST(TexList, CommentsAndBlankLinesAreSkippedEscapedPercentKept) {
  const auto entries = SplitTexList("% heading\n\n  x=1 % a note\n15\\%=0,15\r\n%\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].line, 3);
  EXPECT_EQ(entries[0].tex, "x=1");
  EXPECT_EQ(entries[1].line, 4);
  EXPECT_EQ(entries[1].tex, "15\\%=0,15");
}

// Every formula of the list of school formulas in docs/ reads.
TEST(TexList, EveryFormulaOfTheSchoolListReads) {
  // The path is a macro that the build has to define. Binary mode leaves the line ends as they are
  // in the file.
  std::ifstream in(MATHTEST_FORMULA_LIST, std::ios::binary);
  ASSERT_TRUE(in) << MATHTEST_FORMULA_LIST;
  // The extra brackets around the first iterator keep this from being read as a function
  // declaration.
  const std::string list((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto entries = SplitTexList(list);
  for (const TexListEntry& entry : entries) {
    const TexResult result = ParseTex(entry.tex);
    EXPECT_TRUE(result.ok()) << "line " << entry.line << ": " << entry.tex << ": " << result.error;
  }
  // The loop would pass on an empty list, so the count is pinned as well; adding or removing a
  // formula means changing it here.
  EXPECT_EQ(entries.size(), 200u);
}

}  // namespace
}  // namespace content
