#pragma once

// A teacher's own test, written in GIFT, the text format learning platforms use for questions:
// multiple-choice questions with one right option, formulas in TeX between $$ … $$ (standing
// alone under the prompt) or \( … \) (in the line). "$CATEGORY: Вариант N" starts variant N;
// the header comments "// Название: …" and "// Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %" name the
// test and give its scale. What GIFT can say but this program cannot ask is refused by line and
// column, with what to write instead.

#include <string>
#include <string_view>
#include <vector>

#include "Formula.h"
#include "session/TestPlan.h"

namespace content {

inline constexpr int kGiftMaxVariants = 4;
inline constexpr int kGiftMaxTasks = session::kMaxTasks;
inline constexpr int kGiftMinOptions = 2;
inline constexpr int kGiftMaxOptions = 4;

enum class SegmentKind {
  Text,            // text, its escapes resolved and its spaces folded to one
  InlineFormula,   // \( … \): set in the line of text
  DisplayFormula,  // $$ … $$: a line of its own, centred
};

// A piece of a prompt or an option.
struct Segment {
  SegmentKind kind = SegmentKind::Text;
  std::string text;  // the text (UTF-8), or a formula's TeX source as written
  Formula formula;   // a formula's tree, read by ParseTex
};

// A prompt or an option: text and formulas in the order they are written.
using RichText = std::vector<Segment>;

// A question split where its first standing formula ($$ … $$) begins: the prompt, set as a
// line of text above, and the standing formulas (with any text after them), centred under it.
struct QuestionParts {
  RichText prompt;
  RichText standing;
};
QuestionParts SplitQuestion(const RichText& question);

// An option as its window sets it: one formula and nothing else in display style, as a formula
// option of the built-in test; any other as written.
RichText OptionContent(const RichText& option);

struct GiftOption {
  RichText content;
  bool right = false;
};

struct GiftTask {
  std::string name;  // "::Название::", empty when the question has none
  int line = 0;      // the file's line the question starts on, from 1
  int lastLine = 0;  // and the last line of its text (the line before a blank one)
  RichText prompt;
  std::vector<GiftOption> options;  // 2 to 4, exactly one right
  // The right option, counted from 1.
  int RightOption() const;
};

struct GiftVariant {
  int number = 1;  // 1 to 4
  int line = 0;    // the line of its "$CATEGORY:", 0 for a file without categories
  std::vector<GiftTask> tasks;
};

using session::GradeStep;

struct GiftTest {
  std::string title;                  // "// Название: …", empty when not written
  std::vector<GiftVariant> variants;  // by number, 1 to 4, each with as many tasks
  std::vector<GradeStep> scale;       // from the highest grade down
  bool scaleWritten = false;          // false: the default scale, or the built-in rule

  int TaskCount() const {
    return variants.empty() ? 0 : static_cast<int>(variants[0].tasks.size());
  }
  // The grade for `right` answers of TaskCount(): a test of exactly five tasks with no scale
  // written grades as the built-in test does, by the number of right answers; any other by its
  // scale, the highest grade whose share is reached, else 2.
  int Grade(int right) const;
};

// The default scale: 5 from 90 %, 4 from 70 %, 3 from 50 %.
std::vector<GradeStep> DefaultScale();

// What the session core needs of a whole test: its variants, tasks, keys and grading.
session::TestPlan PlanOf(const GiftTest& test);

// A place in the file (line and column from 1, the column in characters) and what is wrong
// there, in Russian.
struct GiftError {
  int line = 1;
  int column = 1;
  std::string reason;
};

struct GiftRead {
  GiftTest test;                  // whole only when errors is empty
  std::vector<GiftError> errors;  // every error found, in the file's order
  bool ok() const { return errors.empty(); }
};

// How a file marks its options: GIFT's "=" before the right one and "~" before the others, or
// a published test's one neutral mark before every option, which tells none of them right (its
// keys do, PublishedTest.h); "#", GIFT's feedback mark, which text escapes as it does = and ~.
enum class OptionMarks { RightAndWrong, Neutral };
inline constexpr char kNeutralMark = '#';

// Reads a test file's bytes: UTF-8, with or without a byte order mark; a line that is not
// valid UTF-8 is read as Windows-1251. Line ends LF, CR LF or CR. With neutral marks no option
// is set right.
GiftRead ReadGiftTest(std::string_view bytes, OptionMarks marks = OptionMarks::RightAndWrong);

// "ФАЙЛ:строка:столбец: причина".
std::string FormatGiftError(std::string_view file, const GiftError& error);

// The check's last line: "4 варианта по 6 заданий, ошибок нет", or with errors their number
// ("3 ошибки"), after the variants when all of them have as many tasks.
std::string GiftSummary(const GiftRead& read);

// "1 вариант", "3 варианта", "5 вариантов": the number and its noun's form.
std::string CountOf(int n, std::string_view one, std::string_view few, std::string_view many);

}  // namespace content
