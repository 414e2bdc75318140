/*
 * Parses the constant table of twenty rows into formula trees on first use, and gives them out by
 * task and variant, both counted from 1. Index is the one place where such a pair becomes an array
 * position. BuiltInTest then copies those trees into the shape of a teacher's test, variant by
 * variant, and takes the right options from session::TestPlan, since the table holds no keys. Both
 * the bank and the test are built once and handed out by const reference.
 */
#include "QuestionBank.h"

#include <cstdio>
#include <cstdlib>

#include "Notation.h"

namespace content {

namespace {

// One window a row, in the one-line notation: question, options 1 to 4, placeholder.
// Formz2v2's question has plus signs in both brackets, so that its keyed option 2 is the answer.
// clang-format off
constexpr std::array<TaskNotation, 20> kSource = {{
    {1, 1, "3^{−4}−({1 / 5})^{−2}", {"−11{3 / 5}", "−24{80 / 81}", "−25{1 / 81}", "−9{11 / 12}"}, ""},
    {1, 2, "4^{−2}+({1 / 7})^{−1}", {"16{1 / 7}", "−8{1 / 7}", "7{1 / 16}", "−1"}, ""},
    {1, 3, "⦅{1 / 9}⦆^{−2}−(−5)^{−4}", {"81{1 / 625}", "2", "−38", "80{624 / 625}"}, ""},
    {1, 4, "⦅{2 / 3}⦆^{−1}−⦅{1 / 4}⦆^{−3}", {"65,5", "−62,5", "{1 / 12}", "−11{1 / 3}"}, ""},
    {2, 1, "(x−y^{−1}):(x^{−1}−y)", {"{y / x}", "−(xy−1)^2", "{1 / (1−xy)^2}", "−{x / y}"}, ""},
    {2, 2, "(a^{−2}+b^{−2}):(a^{−1}+b^{−1})", {"{a+b / a^2+b^2}", "{a^2+b^2 / ab(a+b)}", "2ab", "(a^2+b^2)(a+b)"}, ""},
    {2, 3, "(2k^{−1}−4)⦅{1−2k / k}⦆^{−1}", {"{2(1−2k)^2 / k^2}", "2", "(1−2k)^2", "2k^2"}, ""},
    {2, 4, "⦅⦅{3 / b}⦆^{−1}−2⦆:⦅6b^{−1}−1⦆", {"−{3 / b}", "{3b / 1}", "−{b / 3}", "−{(6−b)^2 / 3b}"}, ""},
    {3, 1, "(0,001)^{−3}:10^5", {"0,0001", "10000", "100", "100000000"}, ""},
    {3, 2, "10^{−4}(0,01)^{−5}", {"1000000", "10", "0,1", "0,000001"}, ""},
    {3, 3, "10^{−4}:(0,01)^3", {"1000000", "0,0000001", "100", "−10"}, ""},
    {3, 4, "10^{−8}(0,001)^{−3}", {"0,1", "10", "0,00001", "10000"}, ""},
    {4, 1, "({1 / 6})^2a^{−5}b^7({1 / 6})^{−3}a^7b^{−8}", {"{6a^2 / b}", "{a^2b / 6}", "36a^2b", "{a^2 / 36b}"}, ""},
    {4, 2, "(−{1 / 7})^{−2}x^7y^{−10}7^{−3}x^{−6}y^9", {"{xy / 7}", "{7x / y}", "7xy", "{x / 7y}"}, ""},
    {4, 3, "({1 / 8})^{−3}k^{−5}c^{−3}8^{−1}k^8c^{−1}", {"{64k^3 / c^4}", "64k^3c^4", "{k^3 / 8c^4}", "{8k^3 / c^4}"}, ""},
    {4, 4, "3^{−5}k^7a^{−12}⦅{1 / 9}⦆^{−3}k^{−6}a^{10}", {"3ak^2", "{1 / 3}a^2k", "{3k / a^2}", "{k / 3a^2}"}, ""},
    {5, 1, "0,216a^{12}b^{−15}=(Ω)^3", {"0,6a^9b^{−12}", "0,06a^9b^{−12}", "0,6a^4b^{−5}", "0,06a^4b^{−5}"}, "Ω"},
    {5, 2, "0,00032a^{20}b^{−35}=(Ω)^5", {"0,2a^{15}b^{−30}", "0,02a^4b^{−7}", "0,2a^4b^{−7}", "0,02a^{15}b^{−30}"}, "Ω"},
    {5, 3, "0,0081p^{−8}d^{16}=(Ω)^4", {"0,03p^{−4}d^{12}", "0,03p^{−2}d^4", "0,3p^{−4}d^{12}", "0,3p^{−2}d^4"}, "Ω"},
    {5, 4, "0,0049t^{−14}c^{10}=(Ω)^2", {"0,07t^{−7}c^5", "0,07t^{−12}c^8", "0,7t^{−7}c^5", "0,7t^{−12}c^8"}, "Ω"},
}};
// clang-format on

constexpr std::array<std::string_view, 5> kPrompts = {
    "Найдите значение выражения",
    "преобразуйте в дробь",
    "вычислите",
    "Упростите выражение",
    "замените выражение     так, чтобы получить верное неравенство:",
};

// Entries lie variant by variant, five tasks to each: task 3 of variant 2 is (2 − 1) * 5 + 2 = 7.
// Nothing checks the range, and task 6 of variant 1 would land on 5, which is task 1 of variant 2.
std::size_t Index(int task, int variant) {
  return static_cast<std::size_t>((variant - 1) * 5 + (task - 1));
}

// The name goes to the parser so that its error can tell which formula of the table failed. A bad
// row ends the program when the bank is first built.
Formula ParseOrDie(const std::string& name, std::string_view notation) {
  ParseResult result = ParseFormula(name, notation);
  if (!result.ok()) {
    std::fprintf(stderr, "question bank: %s\n", result.error.c_str());
    std::abort();  // the bank is constant; its tests parse every formula
  }
  return std::move(result.formula);
}

}  // namespace

QuestionBank::QuestionBank() {
  // The rows are sorted by task but the entries by variant, so each row is placed by its own
  // numbers: the second row, task 1 of variant 2, goes to entry 5. Every pair must occur once, as
  // a missing one would leave an empty entry and a repeated one would overwrite the first.
  for (const TaskNotation& source : kSource) {
    TaskContent& entry = entries_[Index(source.task, source.variant)];
    entry.Prompt = std::string(Prompt(source.task));
    entry.Question = ParseOrDie(FormulaName(source.task, source.variant, "OLE"), source.question);
    for (int n = 1; n <= 4; ++n) {
      entry.Options[static_cast<std::size_t>(n - 1)] =
          ParseOrDie(FormulaName(source.task, source.variant, "OLE" + std::to_string(n)),
                     source.options[static_cast<std::size_t>(n - 1)]);
    }
    // Without a placeholder the optional stays unset, which is what BuiltInTest looks at to choose
    // how to build the prompt.
    if (!source.placeholder.empty()) {
      entry.Placeholder =
          ParseOrDie(FormulaName(source.task, source.variant, "OLE5"), source.placeholder);
    }
  }
}

const QuestionBank& QuestionBank::Instance() {
  // Built on the first call, and only once even if threads race for it. References into it hold
  // until the program's static objects are destroyed.
  static const QuestionBank bank;
  return bank;
}

const TaskContent& QuestionBank::Get(int task, int variant) const {
  return entries_[Index(task, variant)];
}

std::string_view QuestionBank::Prompt(int task) {
  return kPrompts[static_cast<std::size_t>(task - 1)];
}

const std::array<TaskNotation, 20>& QuestionBank::Source() {
  return kSource;
}

std::string QuestionBank::FormulaName(int task, int variant, std::string_view container) {
  // Task 5 of variant 2 with container "OLE5" gives "Formz5v2 OLE5".
  return "Formz" + std::to_string(task) + "v" + std::to_string(variant) + " " +
         std::string(container);
}

const GiftTest& BuiltInTest() {
  static const GiftTest test = [] {
    const QuestionBank& bank = QuestionBank::Instance();
    GiftTest t;
    t.title = "Тест по математике";
    t.scale = DefaultScale();
    for (int variant = 1; variant <= 4; ++variant) {
      GiftVariant v;
      v.number = variant;
      for (int task = 1; task <= 5; ++task) {
        const TaskContent& content = bank.Get(task, variant);
        GiftTask gift;
        const std::string_view prompt = QuestionBank::Prompt(task);
        // The placeholder stands in the gap of spaces its window keeps for it.
        const std::size_t gap = content.Placeholder ? prompt.find("     ") : std::string_view::npos;
        // With no placeholder, or no run of five spaces in the prompt, the prompt stays one text.
        // The space added at its end parts it from the question that follows.
        if (gap == std::string_view::npos) {
          gift.prompt.push_back({SegmentKind::Text, std::string(prompt) + " ", {}});
        } else {
          // gap + 1 keeps one space of the run before the placeholder; the rest of the run is
          // skipped below and one space put back after it. The prompt must have words after the
          // gap, or substr would be given npos and throw.
          gift.prompt.push_back({SegmentKind::Text, std::string(prompt.substr(0, gap + 1)), {}});
          gift.prompt.push_back(
              {SegmentKind::InlineFormula, content.Placeholder->notation, *content.Placeholder});
          const std::size_t after = prompt.find_first_not_of(' ', gap);
          gift.prompt.push_back({SegmentKind::Text, " " + std::string(prompt.substr(after)), {}});
        }
        gift.prompt.push_back(
            {SegmentKind::DisplayFormula, content.Question.notation, content.Question});
        for (int option = 1; option <= 4; ++option) {
          const Formula& formula = content.Options[static_cast<std::size_t>(option - 1)];
          GiftOption o;
          o.content.push_back({SegmentKind::InlineFormula, formula.notation, formula});
          gift.options.push_back(std::move(o));
        }
        v.tasks.push_back(std::move(gift));
      }
      t.variants.push_back(std::move(v));
    }
    // The keys are the built-in test's own.
    const session::TestPlan& plan = session::TestPlan::BuiltIn();
    // A second pass over the finished variants. The plan counts tasks and options from 1 and the
    // vectors from 0, so right option 3 of task 1 marks tasks[0].options[2].
    for (GiftVariant& v : t.variants) {
      for (std::size_t task = 0; task < v.tasks.size(); ++task) {
        const int right = plan.RightOption(static_cast<int>(task) + 1, v.number);
        v.tasks[task].options[static_cast<std::size_t>(right - 1)].right = true;
      }
    }
    return t;
  }();
  return test;
}

}  // namespace content
