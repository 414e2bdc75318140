/*
 * Checks the text side of editing a test: which task a line belongs to, how errors follow an edit,
 * what is inserted for a formula construct or a new question, whether a place is inside a formula,
 * and how file bytes become editor text and back. Most tests are tables of cases, many marking the
 * cursor with "|", which is taken out before the call or put into the result to compare it.
 * Inserted text is also given to the real readers, ParseTex and ReadGiftTest, so it must be valid
 * as well as match.
 */
#include "journal/TestDraft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/TexNotation.h"

namespace journal {
namespace {

// Two variants of two tasks; the second task of variant 1 over four lines, variant 2 with no
// blank line after its category.
constexpr std::string_view kTwoVariants =
    "// Название: Т\n"           // 1
    "\n"                         // 2
    "$CATEGORY: Вариант 1\n"     // 3
    "\n"                         // 4
    "::А:: Первый {=1 ~2}\n"     // 5
    "\n"                         // 6
    "::Б:: Второй {\n"           // 7
    "=1\n"                       // 8
    "~2\n"                       // 9
    "}\n"                        // 10
    "\n"                         // 11
    "\n"                         // 12
    "$CATEGORY: Вариант 2\n"     // 13
    "::В:: Третий {=1 ~2}\n"     // 14
    "\n"                         // 15
    "::Г:: Четвёртый {=1 ~2}\n"  // 16
    "\n";                        // 17

// Variant 2 written before variant 1: the file's order is not the test's.
constexpr std::string_view kVariantsReversed =
    "$CATEGORY: Вариант 2\n"  // 1
    "::В:: Третий {=1 ~2}\n"  // 2
    "\n"                      // 3
    "$CATEGORY: Вариант 1\n"  // 4
    "::А:: Первый {=1 ~2}\n"  // 5
    "\n";                     // 6

struct PlaceCase {
  std::string_view file;
  int line;
  std::size_t variant, task;
  bool inside;
};

class TaskAtLineTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(TaskAtLineTest, FindsTheTaskOrTheNearestOne) {
  const PlaceCase& c = GetParam();
  const TestDraft draft{std::string(c.file)};
  // The message after << is evaluated only on failure, so front() is not called on an empty list
  // of errors.
  ASSERT_TRUE(draft.read().ok()) << draft.read().errors.front().reason;
  const std::optional<TaskPlace> place = draft.TaskAt(c.line);
  ASSERT_TRUE(place.has_value());
  EXPECT_EQ(place->variant, c.variant) << "line " << c.line;
  EXPECT_EQ(place->task, c.task) << "line " << c.line;
  EXPECT_EQ(place->inside, c.inside) << "line " << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, TaskAtLineTest,
    testing::Values(
        PlaceCase{kTwoVariants, 1, 0, 0, false},  // the header: the first task
        PlaceCase{kTwoVariants, 4, 0, 0, false}, PlaceCase{kTwoVariants, 5, 0, 0, true},
        PlaceCase{kTwoVariants, 6, 0, 0, false},  // a tie: the one above
        PlaceCase{kTwoVariants, 7, 0, 1, true}, PlaceCase{kTwoVariants, 9, 0, 1, true},
        PlaceCase{kTwoVariants, 10, 0, 1, true},  // its closing brace
        PlaceCase{kTwoVariants, 11, 0, 1, false},
        PlaceCase{kTwoVariants, 12, 0, 1, false},  // a tie again
        PlaceCase{kTwoVariants, 13, 1, 0, false},  // the category: its first task
        PlaceCase{kTwoVariants, 14, 1, 0, true}, PlaceCase{kTwoVariants, 16, 1, 1, true},
        PlaceCase{kTwoVariants, 17, 1, 1, false},
        PlaceCase{kTwoVariants, 400, 1, 1, false},  // past the end
        PlaceCase{kVariantsReversed, 2, 1, 0, true}, PlaceCase{kVariantsReversed, 3, 1, 0, false},
        PlaceCase{kVariantsReversed, 4, 0, 0, false}, PlaceCase{kVariantsReversed, 5, 0, 0, true}));

TEST(TaskAtLine, NoTaskNoPlace) {
  EXPECT_FALSE(TestDraft("// Название: пусто\n").TaskAt(1).has_value());
}

// The byte offset where line `line` (from 1) starts.
std::size_t LineOffset(const std::string& text, int line) {
  // The text must have at least line - 1 line ends: a failed find gives npos, and adding 1 wraps
  // it to 0, the start of the text.
  std::size_t at = 0;
  for (int n = 1; n < line; ++n) {
    at = text.find('\n', at) + 1;
  }
  return at;
}

// Keeps the reader's order, so the comparisons below check the order of the errors as well as
// their lines.
std::vector<int> ErrorLines(const TestDraft& draft) {
  std::vector<int> lines;
  for (const content::GiftError& e : draft.read().errors) {
    lines.push_back(e.line);
  }
  return lines;
}

// An edit replaces whole lines: with no lines removed it is an insertion, and with nothing added a
// deletion.
struct EditCase {
  const char* name;
  int line;           // where the edit starts
  int removedLines;   // whole lines removed there
  std::string added;  // then put there
  std::vector<int> errorLines;
};

class ErrorsAfterEditTest : public testing::TestWithParam<EditCase> {};

// A test whose task on line 7 has no right option and whose task on line 9 has a formula the
// reader refuses; the errors move with the lines an edit adds or removes above them.
TEST_P(ErrorsAfterEditTest, ErrorsFollowTheirLines) {
  const EditCase& c = GetParam();
  TestDraft draft(
      "$CATEGORY: Вариант 1\n"                        // 1
      "\n"                                            // 2
      "::А:: Первый {=1 ~2}\n"                        // 3
      "\n"                                            // 4
      "::Б:: Второй {=1 ~2}\n"                        // 5
      "\n"                                            // 6
      "::В:: Без верного {~1 ~2}\n"                   // 7
      "\n"                                            // 8
      "::Г:: Формула \\( \\fracc{1} \\) {=1 ~2}\n");  // 9
  // Fixes the starting point, so that a wrong result afterwards comes from the edit and not from
  // the first reading.
  ASSERT_EQ(ErrorLines(draft), (std::vector<int>{7, 9}));
  const std::size_t at = LineOffset(draft.text(), c.line);
  // Both offsets are taken from the text before the edit, as Replace changes it. With no lines
  // removed they are equal and the length is 0.
  const std::size_t end = LineOffset(draft.text(), c.line + c.removedLines);
  draft.Replace(at, end - at, c.added);
  EXPECT_EQ(ErrorLines(draft), c.errorLines);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ErrorsAfterEditTest,
    testing::Values(EditCase{"TwoLinesAddedAbove", 2, 0, "// ещё\n// строки\n", {9, 11}},
                    EditCase{"QuestionAddedAbove", 4, 0, "\n::Д:: Ещё {=1 ~2}\n", {9, 11}},
                    EditCase{"QuestionRemovedAbove", 3, 2, "", {5, 7}},
                    EditCase{"LinesAddedBetween", 8, 0, "\n\n\n", {7, 12}},
                    EditCase{"FirstFixed", 7, 1, "::В:: Теперь верный {=1 ~2}\n", {9}},
                    EditCase{"ErrorMadeAbove", 3, 1, "::А:: Первый {=1 ~2 ~3 ~4 ~5}\n", {3, 7, 9}}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// "|" marks where the cursor is after the insertion.
struct ConstructCase {
  Construct construct;
  std::string_view selected;
  // Whether the cursor is already inside a formula; if not, the insertion must bring its own \(
  // and \).
  bool inFormula;
  std::string_view expected;
};

// The offsets count within the inserted text, not the whole document. Equal ends mean a bare
// cursor with nothing selected, which holds for every construct here.
std::string Marked(const Insertion& in) {
  EXPECT_EQ(in.selectFrom, in.selectTo);
  std::string text = in.text;
  text.insert(in.selectTo, "|");
  return text;
}

class InsertConstructTest : public testing::TestWithParam<ConstructCase> {};

TEST_P(InsertConstructTest, SelectionBecomesTheContent) {
  const ConstructCase& c = GetParam();
  const Insertion in = InsertConstruct(c.construct, c.selected, c.inFormula);
  EXPECT_EQ(Marked(in), c.expected);
  // Typed at the cursor, a number makes a formula the reader takes.
  std::string filled = in.text;
  filled.insert(in.selectTo, "1");
  // A fraction and a system have two places to fill. With nothing selected, one number leaves the
  // other place empty, so those cases are not given to the parser.
  const bool oneSlot = c.construct != Construct::Fraction && c.construct != Construct::System;
  if (c.inFormula && (!c.selected.empty() || oneSlot)) {
    // The letter in front gives a power or an index something to stand on: an empty power becomes
    // a^{1}. Cases outside a formula are skipped, as their text carries the \( \) delimiters
    // around the notation.
    const std::string tex = "a" + filled;
    const content::TexResult parsed = content::ParseTex(tex);
    EXPECT_TRUE(parsed.ok()) << tex << ": " << parsed.error;
  }
}

// With nothing selected the cursor goes to the first empty place. A selection fills that place,
// and the cursor moves to the second one if there is one, otherwise past the construct: "x" in a
// fraction leaves it in the denominator, "2n" in a power leaves it after the closing brace.
// Outside a formula, past the construct means past the closing \) too.
INSTANTIATE_TEST_SUITE_P(
    Constructs, InsertConstructTest,
    testing::Values(
        ConstructCase{Construct::Fraction, "", true, "\\frac{|}{}"},
        ConstructCase{Construct::Fraction, "x+1", true, "\\frac{x+1}{|}"},
        ConstructCase{Construct::Fraction, "x", false, "\\( \\frac{x}{|} \\)"},
        ConstructCase{Construct::Power, "", true, "^{|}"},
        ConstructCase{Construct::Power, "2n", true, "^{2n}|"},
        ConstructCase{Construct::Power, "2", false, "\\( ^{2} \\)|"},
        ConstructCase{Construct::Root, "", false, "\\( \\sqrt{|} \\)"},
        ConstructCase{Construct::Root, "b^{2}-4ac", true, "\\sqrt{b^{2}-4ac}|"},
        ConstructCase{Construct::Index, "", true, "_{|}"},
        ConstructCase{Construct::Index, "n", true, "_{n}|"},
        ConstructCase{Construct::Brackets, "", true, "\\left( | \\right)"},
        ConstructCase{Construct::Brackets, "x-1", true, "\\left( x-1 \\right)|"},
        ConstructCase{Construct::System, "", true, "\\begin{cases} | \\\\  \\end{cases}"},
        ConstructCase{Construct::System, "x+y=1", true, "\\begin{cases} x+y=1 \\\\ | \\end{cases}"},
        ConstructCase{Construct::System, "x>0", false,
                      "\\( \\begin{cases} x>0 \\\\ | \\end{cases} \\)"}));

// "|" marks the cursor before the insertion.
struct QuestionCase {
  const char* name;
  std::string_view before;
  // The first capital Latin S is replaced by the skeleton, so the text before it must not contain
  // another.
  std::string_view after;  // the skeleton as "S"
};

class InsertQuestionTest : public testing::TestWithParam<QuestionCase> {};

TEST_P(InsertQuestionTest, ASkeletonOfItsOwn) {
  const QuestionCase& c = GetParam();
  std::string text(c.before);
  const std::size_t cursor = text.find('|');
  text.erase(cursor, 1);
  const Insertion in = InsertQuestion(text, cursor);
  // The placeholder question is left selected, and its offsets count from the start of the
  // inserted text.
  EXPECT_EQ(in.text.substr(in.selectFrom, in.selectTo - in.selectFrom), "Текст вопроса");
  std::string result = text;
  // The place comes from the insertion, not from the cursor: with the cursor inside a question it
  // is after that question's closing brace.
  result.insert(in.at, in.text);
  const std::string skeleton =
      "::Задание:: Текст вопроса {\n=верный ответ\n~неверный ответ\n"
      "~неверный ответ\n}";
  std::string expected(c.after);
  expected.replace(expected.find('S'), 1, skeleton);
  EXPECT_EQ(result, expected);
  // The skeleton reads as a task of its own, beside the others.
  const content::GiftRead read = content::ReadGiftTest(result);
  EXPECT_TRUE(read.ok()) << read.errors.front().reason;
  // Each question in these texts has exactly one opening brace, so counting braces counts
  // questions. A skeleton that ran into its neighbour would make the two numbers differ.
  EXPECT_EQ(read.test.TaskCount(), static_cast<int>(std::count(result.begin(), result.end(), '{')));
}

// A blank line must part the skeleton from its neighbours, and line ends already there are
// counted: after a finished line one more is added, after an unfinished one two. At the start of
// the file nothing goes in front.
INSTANTIATE_TEST_SUITE_P(
    Places, InsertQuestionTest,
    testing::Values(
        QuestionCase{"EmptyFile", "|", "S\n"},
        QuestionCase{"AtTheEnd", "::А:: x {=1 ~2}\n|", "::А:: x {=1 ~2}\n\nS\n"},
        QuestionCase{"AtTheEndWithoutLineEnd", "::А:: x {=1 ~2}|", "::А:: x {=1 ~2}\n\nS\n"},
        QuestionCase{"InsideAQuestion", "::А:: x {\n=1|\n~2\n}\n\n::Б:: y {=1 ~2}\n",
                     "::А:: x {\n=1\n~2\n}\n\nS\n\n::Б:: y {=1 ~2}\n"},
        QuestionCase{"OnABlankLineBetween", "::А:: x {=1 ~2}\n|\n::Б:: y {=1 ~2}\n",
                     "::А:: x {=1 ~2}\n\nS\n\n::Б:: y {=1 ~2}\n"},
        QuestionCase{"BeforeTheFirst", "|\n::А:: x {=1 ~2}\n", "S\n\n::А:: x {=1 ~2}\n"}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

struct FormulaCase {
  std::string_view text;  // "|" at the place asked about
  bool inside;
};

class InFormulaTest : public testing::TestWithParam<FormulaCase> {};

TEST_P(InFormulaTest, TellsFormulaFromText) {
  std::string text(GetParam().text);
  const std::size_t at = text.find('|');
  text.erase(at, 1);
  // The place is a byte offset, taken where the mark stood before it was erased.
  EXPECT_EQ(InFormula(text, at), GetParam().inside) << GetParam().text;
}

// A place just before the opening \( is outside. A double backslash is a line break in the formula
// and does not end it, an escaped dollar opens nothing, and neither does \( in a // line. An
// unclosed formula runs on over a single line end but stops at a blank line.
INSTANTIATE_TEST_SUITE_P(Places, InFormulaTest,
                         testing::Values(FormulaCase{"::А:: a \\( x| \\) b", true},
                                         FormulaCase{"::А:: a |\\( x \\) b", false},
                                         FormulaCase{"::А:: a \\( x \\) b|", false},
                                         FormulaCase{"::А:: $$ x| $$", true},
                                         FormulaCase{"::А:: $$ x $$ |", false},
                                         FormulaCase{"::А:: \\( \\frac{1}{|2} \\)", true},
                                         FormulaCase{"::А:: \\( a \\\\ b| \\)", true},
                                         FormulaCase{"::А:: цена 5\\$ |", false},
                                         FormulaCase{"// \\( в заметке |", false},
                                         FormulaCase{"::А:: \\( x\n\n|", false},
                                         FormulaCase{"::А:: \\( x\n+ y|", true}));

TEST(EditorText, LineEndsAndMarkKeptForSaving) {
  bool crlf = false;
  bool bom = false;
  const std::string text = EditorText("\xEF\xBB\xBF// а\r\n::А:: x {=1 ~2}\r\n", &crlf, &bom);
  EXPECT_EQ(text, "// а\n::А:: x {=1 ~2}\n");
  EXPECT_TRUE(crlf);
  EXPECT_TRUE(bom);
  // The two flags are all that is kept of the original line ends and mark, and they are enough to
  // give back the same bytes.
  EXPECT_EQ(FileBytes(text, crlf, bom), "\xEF\xBB\xBF// а\r\n::А:: x {=1 ~2}\r\n");

  // Both flags are still true from the call above, so this also checks that they are cleared. A
  // lone CR becomes LF but does not count as CR LF.
  EXPECT_EQ(EditorText("a\rb\n", &crlf, &bom), "a\nb\n");
  EXPECT_FALSE(crlf);
  EXPECT_FALSE(bom);
  EXPECT_EQ(FileBytes("a\nb\n", false, false), "a\nb\n");
}

TEST(EditorText, WindowsCyrillicLineReadAsTheReaderReadsIt) {
  // "Тест" in Windows-1251 on one line, UTF-8 on the next: each line as the reader takes it.
  EXPECT_EQ(EditorText("\xD2\xE5\xF1\xF2\n\xD0\xA2"), "Тест\nТ");
}

TEST(EmptyTestTemplate, OneVariantOfOneTaskWithoutErrors) {
  const content::GiftRead read = content::ReadGiftTest(EmptyTestTemplate());
  ASSERT_TRUE(read.ok()) << read.errors.front().reason;
  // Stops the test if the count is wrong, since the first variant is indexed below.
  ASSERT_EQ(read.test.variants.size(), 1U);
  EXPECT_EQ(read.test.TaskCount(), 1);
  EXPECT_EQ(read.test.variants[0].tasks[0].RightOption(), 1);
}

}  // namespace
}  // namespace journal
