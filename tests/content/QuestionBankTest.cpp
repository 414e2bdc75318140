/*
 * Checks the formulas held by QuestionBank and the errors and plain text of the notation they are
 * written in. The broad tests gather the formulas through AllFormulas and step through their trees
 * with Walk. The Structure cases build an expected tree by hand from L, Frac, Exp and Cat and
 * compare it with the bank's. C is the one rule for the style of a character, used for the
 * hand-built trees and for checking the bank's own. ParseFormula is tested only on bad input here,
 * and LinearText by its finished strings.
 */
#include "content/QuestionBank.h"

#include <gtest/gtest.h>

#include <functional>

#include "content/Notation.h"

namespace content {
namespace {

const QuestionBank& Bank() {
  return QuestionBank::Instance();
}

// Every formula of the bank with its name.
std::vector<std::pair<std::string, const Formula*>> AllFormulas() {
  // The pointers lead into the bank's own content, so this relies on Get returning references to
  // stored tasks; a Get that returned by value would leave them dangling.
  std::vector<std::pair<std::string, const Formula*>> all;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k) {
      const TaskContent& t = Bank().Get(k, v);
      all.emplace_back(QuestionBank::FormulaName(k, v, "OLE"), &t.Question);
      for (int n = 1; n <= 4; ++n) {
        all.emplace_back(QuestionBank::FormulaName(k, v, "OLE" + std::to_string(n)),
                         &t.Options[static_cast<std::size_t>(n - 1)]);
      }
      // Only the formulas that exist are listed, so the counts taken from this list also show
      // which tasks have a placeholder.
      if (t.Placeholder) {
        all.emplace_back(QuestionBank::FormulaName(k, v, "OLE5"), &*t.Placeholder);
      }
    }
  }
  return all;
}

// Visits each element before its children and passes the number of fractions and growing pairs
// around it, not counting the element itself. An outermost fraction is thus seen at depth 0 and
// its numerator at depth 1. Exponents add to neither count but pass both on to their script.
void Walk(const Line& line, int fractionDepth, int fenceDepth,
          const std::function<void(const Element&, int, int)>& visit) {
  for (const Element& e : line) {
    visit(e, fractionDepth, fenceDepth);
    const int f = fractionDepth + (e.kind == ElementKind::Fraction ? 1 : 0);
    const int p = fenceDepth + (e.kind == ElementKind::Parens ? 1 : 0);
    Walk(e.first, f, p, visit);
    Walk(e.second, f, p, visit);
  }
}

Element C(char32_t c) {
  Style style;
  if (c >= U'0' && c <= U'9') {
    style = Style::Number;
  } else if (c >= U'a' && c <= U'z') {
    style = Style::Variable;
  } else if (c == kMinus || c == U'+' || c == U'=') {
    style = Style::Symbol;
  } else if (c == kOmega) {
    style = Style::Greek;
  } else {
    // Brackets, the comma and the colon end up here, as does any other character not named above.
    style = Style::Function;
  }
  return Element::Char(c, style);
}

// Makes one element per character and parses nothing, so a "(" stays a typed character and never
// becomes a Parens element.
Line L(std::u32string_view chars) {
  Line line;
  for (char32_t c : chars) {
    line.push_back(C(c));
  }
  return line;
}

Line Cat(std::initializer_list<Line> parts) {
  Line out;
  for (const Line& part : parts) {
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

Line Frac(Line n, Line d) {
  return {Element::Fraction(std::move(n), std::move(d))};
}
// An exponent is an element of its own that follows its base in the line: a squared is the
// character a, then Exponent holding 2.
Line Exp(std::u32string_view script) {
  return {Element::Exponent(L(script))};
}

TEST(QuestionBank, HoldsTwentyQuestionsEightyOptionsAndFourPlaceholders) {
  int questions = 0;
  int options = 0;
  int placeholders = 0;
  for (const auto& [name, formula] : AllFormulas()) {
    EXPECT_FALSE(formula->line.empty()) << name;
    // The kind is read from the end of the name. Five tasks in four variants give 20 questions,
    // four options each give 80, and task 5 alone adds its 4 placeholders.
    if (name.ends_with("OLE")) {
      ++questions;
    } else if (name.ends_with("OLE5")) {
      ++placeholders;
    } else {
      ++options;
    }
  }
  EXPECT_EQ(questions, 20);
  EXPECT_EQ(options, 80);
  EXPECT_EQ(placeholders, 4);
  for (int k = 1; k <= 5; ++k) {
    for (int v = 1; v <= 4; ++v) {
      EXPECT_EQ(Bank().Get(k, v).Placeholder.has_value(), k == 5);
    }
  }
}

TEST(QuestionBank, StaysWithinTheLimitsOfTheContent) {
  const std::u32string allowed = U"0123456789abcdkptxyΩ+−=:,()";
  for (const auto& [name, formula] : AllFormulas()) {
    Walk(formula->line, 0, 0, [&, &name = name](const Element& e, int fractions, int fences) {
      // The depth counts enclosing pairs only, so a third nested pair is caught when its contents
      // are visited at depth 3.
      EXPECT_LE(fences, 2) << name;
      if (e.kind == ElementKind::Fraction) {
        EXPECT_EQ(fractions, 0) << name << ": fraction inside a fraction";
      }
      if (e.kind == ElementKind::Character) {
        EXPECT_NE(allowed.find(e.character), std::u32string::npos) << name;
      }
      if (e.kind == ElementKind::Exponent) {
        int value = 0;
        bool negative = false;
        for (const Element& c : e.first) {
          // A failed ASSERT leaves only this lambda, so the walk goes on to the next element.
          ASSERT_EQ(c.kind, ElementKind::Character) << name;
          if (c.character == kMinus) {
            negative = true;
          } else {
            ASSERT_EQ(c.style, Style::Number) << name;
            // Builds the number digit by digit: −15 sets the flag, then goes 1, 1 * 10 + 5 = 15,
            // and the sign is applied after the loop.
            value = value * 10 + static_cast<int>(c.character - U'0');
          }
        }
        value = negative ? -value : value;
        EXPECT_GE(value, -35) << name;
        EXPECT_LE(value, 20) << name;
      }
    });
  }
}

TEST(QuestionBank, CharactersCarryTheStyleOfTheirClass) {
  for (const auto& [name, formula] : AllFormulas()) {
    Walk(formula->line, 0, 0, [&, &name = name](const Element& e, int, int) {
      if (e.kind == ElementKind::Character) {
        EXPECT_EQ(e.style, C(e.character).style) << name;
      }
    });
  }
}

struct StructureCase {
  const char* name;
  int task, variant, container;  // container 0 is the question, 5 the placeholder
  Line expected;
};

void PrintTo(const StructureCase& c, std::ostream* os) {
  *os << c.name;
}

// Options 1 to 4 map to indices 0 to 3. Container 5 needs a task that has a placeholder, because
// the optional is dereferenced without a check.
const Formula& Container(int task, int variant, int container) {
  const TaskContent& t = Bank().Get(task, variant);
  if (container == 0) {
    return t.Question;
  }
  if (container == 5) {
    return *t.Placeholder;
  }
  return t.Options[static_cast<std::size_t>(container - 1)];
}

class Structure : public ::testing::TestWithParam<StructureCase> {};

TEST_P(Structure, MatchesTheWrittenTree) {
  const StructureCase& c = GetParam();
  EXPECT_EQ(Container(c.task, c.variant, c.container).line, c.expected);
}

// The cases pin what an exponent follows and which brackets grow. In 1,3 the fraction sits in a
// Parens element while (−5) is typed characters, and in 5,1 the 12 comes after the letter a alone,
// not after a group with 0,216. The case names become test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, Structure,
    ::testing::Values(
        StructureCase{"FractionOverOne", 2, 4, 2, Frac(L(U"3b"), L(U"1"))},
        StructureCase{"MinusMixedNumber", 1, 1, 4, Cat({L(U"−9"), Frac(L(U"11"), L(U"12"))})},
        StructureCase{"FractionTimesLetters", 4, 4, 2,
                      Cat({Frac(L(U"1"), L(U"3")), L(U"a"), Exp(U"2"), L(U"k")})},
        StructureCase{"NegatedSquare", 2, 1, 2, Cat({L(U"−(xy−1)"), Exp(U"2")})},
        StructureCase{
            "BracketedNegativeNumberRaised", 1, 3, 0,
            Cat({{Element::Parens(Frac(L(U"1"), L(U"9")))}, Exp(U"−2"), L(U"−(−5)"), Exp(U"−4")})},
        StructureCase{"OnlyTheLetterRaised", 5, 1, 0,
                      Cat({L(U"0,216a"), Exp(U"12"), L(U"b"), Exp(U"−15"), L(U"=(Ω)"), Exp(U"3")})},
        StructureCase{"PlusSignsInFormz2v2", 2, 2, 0,
                      Cat({L(U"(a"), Exp(U"−2"), L(U"+b"), Exp(U"−2"), L(U"):(a"), Exp(U"−1"),
                           L(U"+b"), Exp(U"−1"), L(U")")})},
        StructureCase{"Placeholder", 5, 3, 5, L(U"Ω")}),
    [](const auto& info) { return std::string(info.param.name); });

bool HasTypedParensAroundFraction(const Line& line) {
  // Writing the bound as i + 1 < size keeps an empty line from wrapping the unsigned size below
  // zero.
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const bool open = line[i].kind == ElementKind::Character && line[i].character == U'(';
    // Steps over one minus, so both "(" fraction and "(" minus fraction match; in the second the
    // fraction is at i + 2.
    const std::size_t next = i + 1 < line.size() && line[i + 1].kind == ElementKind::Character &&
                                     line[i + 1].character == kMinus
                                 ? i + 2
                                 : i + 1;
    if (open && next < line.size() && line[next].kind == ElementKind::Fraction) {
      return true;
    }
  }
  return false;
}

bool HasGrowingParensAroundFraction(const Line& line) {
  for (const Element& e : line) {
    if (e.kind == ElementKind::Parens) {
      for (const Element& inner : e.first) {
        if (inner.kind == ElementKind::Fraction) {
          return true;
        }
      }
      // Looks inside nested pairs as well: in ((1/2) + 1) the outer pair holds no fraction
      // directly, but the inner one does.
      if (HasGrowingParensAroundFraction(e.first)) {
        return true;
      }
    }
  }
  return false;
}

TEST(QuestionBank, ParenthesesAroundFractionsAreTypedOrGrowingByWindow) {
  const std::vector<std::pair<int, int>> typed = {{1, 1}, {1, 2}, {4, 1}, {4, 2}, {4, 3}};
  const std::vector<std::pair<int, int>> growing = {{1, 3}, {1, 4}, {2, 3}, {2, 4}, {4, 4}};
  for (auto [k, v] : typed) {
    const Line& q = Bank().Get(k, v).Question.line;
    EXPECT_TRUE(HasTypedParensAroundFraction(q)) << k << "," << v;
    EXPECT_FALSE(HasGrowingParensAroundFraction(q)) << k << "," << v;
  }
  for (auto [k, v] : growing) {
    const Line& q = Bank().Get(k, v).Question.line;
    EXPECT_TRUE(HasGrowingParensAroundFraction(q)) << k << "," << v;
    EXPECT_FALSE(HasTypedParensAroundFraction(q)) << k << "," << v;
  }
  // The third pair of Formz2v4 grows around a line with an exponent, not a fraction.
  const Line& q24 = Bank().Get(2, 4).Question.line;
  // Must be an ASSERT, since the loop below reads the contents of the last element as those of a
  // pair.
  ASSERT_EQ(q24.back().kind, ElementKind::Parens);
  for (const Element& e : q24.back().first) {
    EXPECT_NE(e.kind, ElementKind::Fraction);
  }
}

TEST(QuestionBank, OmegaStandsInThePlaceholderAndInsideTheQuestion) {
  for (int v = 1; v <= 4; ++v) {
    const TaskContent& t = Bank().Get(5, v);
    EXPECT_EQ(t.Placeholder->line, L(U"Ω"));
    // Searches the source notation rather than the tree, so the text must hold these characters
    // with no spaces between them.
    EXPECT_NE(t.Question.notation.find("=(Ω)^"), std::string::npos);
  }
}

TEST(QuestionBank, PromptsAreSharedByTheVariantsOfATask) {
  for (int k = 1; k <= 5; ++k) {
    for (int v = 1; v <= 4; ++v) {
      EXPECT_EQ(Bank().Get(k, v).Prompt, QuestionBank::Prompt(k));
    }
  }
  EXPECT_EQ(Bank().Get(1, 3).Prompt, "Найдите значение выражения");
  EXPECT_EQ(Bank().Get(5, 2).Prompt,
            "замените выражение     так, чтобы получить верное неравенство:");
}

struct BadNotation {
  const char* notation;
  const char* message;  // part of the error
  // Counted from 1 in characters, not bytes.
  int position;
};

void PrintTo(const BadNotation& c, std::ostream* os) {
  *os << c.notation;
}

class NotationErrors : public ::testing::TestWithParam<BadNotation> {};

TEST_P(NotationErrors, NameTheFormulaAndThePosition) {
  const ParseResult result = ParseFormula("Formz9v9 OLE", GetParam().notation);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error.find("Formz9v9 OLE: character " + std::to_string(GetParam().position)),
            std::string::npos)
      << result.error;
  EXPECT_NE(result.error.find(GetParam().message), std::string::npos) << result.error;
}

// The position is that of the offending character: the third ⦅ is at 3 although each takes several
// bytes, and a bad exponent is reported at its ^. Input that ends too early is reported one past
// its end, so the six characters of "{1 / 2" give 7 and the empty string gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, NotationErrors,
    ::testing::Values(BadNotation{"{1 / {2 / 3}}", "fraction inside a fraction", 6},
                      BadNotation{"x^{21}", "outside", 2}, BadNotation{"x^{−36}", "outside", 2},
                      BadNotation{"x^{a}", "whole number", 2},
                      BadNotation{"⦅⦅⦅1⦆⦆⦆", "two deep", 3}, BadNotation{"3 + 4", "space", 2},
                      BadNotation{"3-4", "not allowed", 2}, BadNotation{"q", "not allowed", 1},
                      BadNotation{"{1 / 2", "unfinished", 7},
                      BadNotation{"^2", "needs a letter", 1},
                      BadNotation{"x^2^3", "needs a letter", 4}, BadNotation{"⦅1", "missing", 3},
                      BadNotation{"1⦆", "without", 2}, BadNotation{"", "empty", 1}));

// Spaces appear around binary signs and between a whole part and its fraction. Negative exponents
// get brackets and positive ones do not, and a numerator or denominator is bracketed when it is a
// sum or product, as in (a^2 + b^2)/(ab(a + b)), but not in 80/81.
TEST(LinearText, ReadsLikeSchoolNotation) {
  EXPECT_EQ(LinearText(Bank().Get(1, 1).Question), "3^(−4) − (1/5)^(−2)");
  EXPECT_EQ(LinearText(Bank().Get(1, 1).Options[1]), "−24 80/81");
  EXPECT_EQ(LinearText(Bank().Get(2, 2).Options[1]), "(a^2 + b^2)/(ab(a + b))");
  EXPECT_EQ(LinearText(Bank().Get(5, 1).Question), "0,216a^12b^(−15) = (Ω)^3");
  EXPECT_EQ(LinearText(Bank().Get(2, 4).Question), "((3/b)^(−1) − 2) : (6b^(−1) − 1)");
}

}  // namespace
}  // namespace content
