/*
 * Checks reading, refusing, writing, grading and summarising a GIFT test by comparing whole
 * strings. Source text goes through ReadGiftTest, and the two Describe functions and Errors
 * flatten the result into one line of notation or a list of positions, which tables of cases hold
 * as literals. A change in that notation therefore breaks the expected strings of many cases at
 * once. Most groups pair a case struct with a parameterized fixture, its test bodies and a table;
 * the plain tests cover what the notation leaves out, such as title, scale, line numbers and
 * formula trees. The last two tests read real files from disk.
 */
#include "content/GiftTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "content/GiftCheck.h"
#include "content/GiftWriter.h"
#include "text/Cp1251.h"

namespace content {
namespace {

// A prompt or an option as "text \(tex\) $$tex$$", a formula whose tree is missing marked "!".
std::string Describe(const RichText& rich) {
  std::string out;
  for (const Segment& s : rich) {
    // The mark is worked out for a text segment too, but only the two formula cases append it. An
    // expected string with a formula and no "!" thus also asserts that the formula was parsed into
    // a non-empty tree.
    const std::string broken = s.formula.line.empty() ? "!" : "";
    // Brackets, \( \) and $$ keep the kinds apart in the result, so a formula read as plain text,
    // or a display formula read as an inline one, changes the string. Spaces at the edge of a text
    // segment stay visible inside its brackets.
    switch (s.kind) {
      case SegmentKind::Text:
        out += "[" + s.text + "]";
        break;
      case SegmentKind::InlineFormula:
        out += "\\(" + s.text + broken + "\\)";
        break;
      case SegmentKind::DisplayFormula:
        out += "$$" + s.text + broken + "$$";
        break;
    }
  }
  return out;
}

// Each variant as "N:" and its tasks, each "name|prompt|=right ~wrong".
std::string Describe(const GiftTest& test) {
  // Title, scale and source lines are not part of this string, so tests that care about them
  // compare them separately.
  std::string out;
  for (const GiftVariant& v : test.variants) {
    // The separator goes in only once something has been written, so one variant gives "1: {...}"
    // and two give "1: {...} / 2: {...}".
    out += (out.empty() ? "" : " / ") + std::to_string(v.number) + ":";
    for (const GiftTask& t : v.tasks) {
      // An unnamed task keeps its bar, as in "{|[Вопрос]|~[нет]=[да]}", so a missing name cannot
      // be confused with a missing prompt.
      out += " {" + t.name + "|" + Describe(t.prompt) + "|";
      for (const GiftOption& o : t.options) {
        out += (o.right ? "=" : "~") + Describe(o.content);
      }
      out += "}";
    }
  }
  return out;
}

// Gives an empty string when there are no errors. Tests compare with "" instead of calling ok(),
// so that a failure prints the reader's complaints and their places.
std::string Errors(const GiftRead& read) {
  std::string out;
  for (const GiftError& e : read.errors) {
    // The newline goes between errors and not after the last one, so a case with a single error is
    // written without a trailing "\n".
    out += (out.empty() ? "" : "\n") + std::to_string(e.line) + ":" + std::to_string(e.column) +
           ": " + e.reason;
  }
  return out;
}

// The name becomes part of the GoogleTest test name, so it must be unique within its table and
// made of letters and digits. The expected text is in the notation of Describe.
struct ReadCase {
  const char* name;
  std::string input;
  std::string expected;
};

// Only the TEST_P bodies use this fixture. The plain TESTs that share its name run on GoogleTest's
// default fixture and have no GetParam; the two do not clash because the parameterized suite is
// registered with its prefix, as Forms/GiftReading.
class GiftReading : public testing::TestWithParam<ReadCase> {};

TEST_P(GiftReading, ReadsAsWritten) {
  const GiftRead read = ReadGiftTest(GetParam().input);
  // A non-fatal check, so when reading fails the log shows both the errors and whatever was read
  // in spite of them.
  EXPECT_EQ(Errors(read), "");
  EXPECT_EQ(Describe(read.test), GetParam().expected);
}

// What was read, written again, reads back the same: text escaped where GIFT would take it
// otherwise, formulas as TeX wrote them.
TEST_P(GiftReading, WritesBackAsRead) {
  const GiftRead read = ReadGiftTest(GetParam().input);
  const std::string written = WriteGift(read.test);
  // The comparison is between two readings, not between the input and the written text, because
  // the writer has its own layout: spacing, line breaks and comments of the input need not
  // survive. The written text is added to each message, since without it a mismatch could not be
  // traced to the reader or the writer.
  const GiftRead again = ReadGiftTest(written);
  EXPECT_EQ(Errors(again), "") << written;
  EXPECT_EQ(Describe(again.test), Describe(read.test)) << written;
  // Describe leaves the title out, so it needs a check of its own.
  EXPECT_EQ(again.test.title, read.test.title);
}

// The header's name and scale are written as the reader takes them.
TEST(GiftWriting, KeepsTheHeader) {
  const GiftRead read = ReadGiftTest(
      "// Название: Степени\n// Оценки: 5 — 80 %, 4 — 60 %, 3 — 40 %\nВопрос {=да ~нет}");
  ASSERT_EQ(Errors(read), "");
  // The second argument holds extra comment lines for the header. The empty string comes out as a
  // bare "//" with no space after it, and the next one as "// заметка".
  const std::string written = WriteGift(read.test, {"", "заметка"});
  // Pins the writer's exact layout: header, a blank line, the question, then the braces and each
  // option on lines of their own. A deliberate change of layout has to be made here as well.
  EXPECT_EQ(written,
            "// Название: Степени\n// Оценки: 5 — 80 %, 4 — 60 %, 3 — 40 %\n//\n// заметка\n"
            "\nВопрос\n{\n=да\n~нет\n}\n");
  const GiftRead again = ReadGiftTest(written);
  EXPECT_EQ(again.test.title, "Степени");
  ASSERT_TRUE(again.test.scaleWritten);
  // Fatal, because the next lines index the third entry. The scale keeps the order it was written
  // in, so index 2 is grade 3 with its 40 %.
  ASSERT_EQ(again.test.scale.size(), 3u);
  EXPECT_EQ(again.test.scale[2].grade, 3);
  EXPECT_EQ(again.test.scale[2].percent, 40);
}

// Each entry runs through both parameterized tests above, so a new one must read without errors
// and also survive being written and read again. In the expected text, the spaces just inside a
// formula's marks are gone, the space between text and an inline formula stays with the text, and
// the space before a display formula is dropped: "значение: $$" gives "[Найдите значение:]$$". A
// file with no $CATEGORY line is variant 1.
INSTANTIATE_TEST_SUITE_P(
    Forms, GiftReading,
    testing::Values(
        ReadCase{"NamedQuestion", "::Дроби:: Сколько будет 1 + 1? {=два ~три ~четыре}",
                 "1: {Дроби|[Сколько будет 1 + 1?]|=[два]~[три]~[четыре]}"},
        ReadCase{"NoNameTwoOptions", "Вопрос {~нет =да}", "1: {|[Вопрос]|~[нет]=[да]}"},
        // Lines of one question joined with one space, blank lines between questions.
        ReadCase{"MultiLine",
                 "::А::\n  Первая строка\n  вторая   строка {\n=да\n~нет\n}\n\n\n \t\n"
                 "Второй {=1 ~2}\n",
                 "1: {А|[Первая строка вторая строка]|=[да]~[нет]} {|[Второй]|=[1]~[2]}"},
        // A comment line neither ends a question nor is read into it.
        ReadCase{"Comments", "// мой тест\n::А:: Вопрос\n// подсказка себе\n{=да ~нет}\n// конец\n",
                 "1: {А|[Вопрос]|=[да]~[нет]}"},
        ReadCase{"Escapes", "::a\\:b:: 2 \\= 2, \\{x\\} \\~ \\# \\\\ {=\\=да\\} ~\\~нет\\#}",
                 "1: {a:b|[2 = 2, {x} ~ # \\]|=[=да}]~[~нет#]}"},
        ReadCase{"Categories",
                 "$CATEGORY: Вариант 1\n\nА {=1 ~2}\n\nБ {=1 ~2}\n\n"
                 "$CATEGORY: $course$/Тест/вариант 2\nВ {=1 ~2}\n\nГ {~1 =2}\n",
                 "1: {|[А]|=[1]~[2]} {|[Б]|=[1]~[2]} / 2: {|[В]|=[1]~[2]} {|[Г]|~[1]=[2]}"},
        // Variants are put in order of their numbers.
        ReadCase{"CategoriesOutOfOrder",
                 "$CATEGORY: Вариант 2\nБ {=1 ~2}\n$CATEGORY: Вариант 1\nА {=1 ~2}",
                 "1: {|[А]|=[1]~[2]} / 2: {|[Б]|=[1]~[2]}"},
        ReadCase{
            "InlineFormulasAmidText",
            "Верно ли, что \\( \\sqrt{a^{2}}=|a| \\) при любом \\( a \\)? {=Да ~Нет}",
            "1: {|[Верно ли, что ]\\(\\sqrt{a^{2}}=|a|\\)[ при любом ]\\(a\\)[?]|=[Да]~[Нет]}"},
        ReadCase{"DisplayFormulaUnderPrompt",
                 "Найдите значение: $$\\frac{1}{2}+\\frac{1}{3}$$ {=a ~b}",
                 "1: {|[Найдите значение:]$$\\frac{1}{2}+\\frac{1}{3}$$|=[a]~[b]}"},
        // Inside a formula "=", "~", "{", "}" and "#" are TeX's, never GIFT's.
        ReadCase{"FormulasInOptions",
                 "Решите {=\\( x=\\frac{1}{2} \\) ~\\( x \\in \\{1;2\\} \\) ~$$ x>1 $$ ~ нет \\( x "
                 "\\) и \\( y \\)}",
                 "1: {|[Решите]|=\\(x=\\frac{1}{2}\\)~\\(x \\in \\{1;2\\}\\)~$$x>1$$~[нет "
                 "]\\(x\\)[ и ]\\(y\\)}"},
        // A price's dollar just before a standing formula stays the text's when written back.
        ReadCase{"DollarBeforeAFormula", "Цена? {=5 $ $$x^2$$ ~6 $}",
                 "1: {|[Цена?]|=[5 $]$$x^2$$~[6 $]}"},
        ReadCase{"DollarBeforeAStandingFormula", "Цена 5 $ $$x^2$$ {=a ~b}",
                 "1: {|[Цена 5 $]$$x^2$$|=[a]~[b]}"},
        ReadCase{"TwoFormulasSideBySide", "\\(a\\) \\(b\\)\\(c\\) {=1 ~2}",
                 "1: {|\\(a\\)[ ]\\(b\\)\\(c\\)|=[1]~[2]}"},
        ReadCase{"CrLf", "::А::Вопрос\r\n{=да\r\n~нет}\r\n\r\nБ {=1 ~2}\r\n",
                 "1: {А|[Вопрос]|=[да]~[нет]} {|[Б]|=[1]~[2]}"},
        ReadCase{"Bom", "\xEF\xBB\xBF// Название: Тест\n::А:: Вопрос {=да ~нет}",
                 "1: {А|[Вопрос]|=[да]~[нет]}"},
        ReadCase{"Cp1251", text::EncodeCp1251("::Корни:: Найдите \\( \\sqrt{4} \\) {=два ~три}"),
                 "1: {Корни|[Найдите ]\\(\\sqrt{4}\\)|=[два]~[три]}"},
        ReadCase{"MarkupPlain", "[moodle]Вопрос {=да ~нет}", "1: {|[Вопрос]|=[да]~[нет]}"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// The header is uneven on purpose: doubled and trailing spaces in the title, three kinds of dash,
// "60%" with and without a space before the sign, and a comma as well as a semicolon between
// grades. All of it has to give the same plain values.
TEST(GiftReading, KeepsHeaderAndFormulaTrees) {
  const GiftRead read = ReadGiftTest(
      "// Название:  Степени, 8 класс \n// Оценки: 5 — 80 %, 4 – 60%; 3 - 40 %\n\n"
      "::А:: $$ 2^{-3} $$ {=\\( \\frac{1}{8} \\) ~8}\n");
  ASSERT_EQ(Errors(read), "");
  EXPECT_EQ(read.test.title, "Степени, 8 класс");
  ASSERT_TRUE(read.test.scaleWritten);
  ASSERT_EQ(read.test.scale.size(), 3u);
  EXPECT_EQ(read.test.scale[1].grade, 4);
  EXPECT_EQ(read.test.scale[1].percent, 60);
  const GiftTask& task = read.test.variants.at(0).tasks.at(0);
  EXPECT_EQ(task.line, 4);
  // Option numbers count from 1 too, so 1 means the first option written.
  EXPECT_EQ(task.RightOption(), 1);
  const Formula& formula = task.prompt.at(0).formula;
  EXPECT_TRUE(formula.tex);
  // The notation keeps the spaces just inside the $$ marks, unlike the segment's text, which
  // Describe shows without them.
  EXPECT_EQ(formula.notation, " 2^{-3} ");
  // The base and its exponent form a single element of kind Scripts, so the line has one element,
  // and the spaces around the formula add none.
  ASSERT_EQ(formula.line.size(), 1u);
  EXPECT_EQ(formula.line[0].kind, ElementKind::Scripts);
}

// An option of one formula is set as a formula option, in display style; text with or without
// formulas stays in the line.
TEST(GiftReading, OptionOfOneFormulaIsDisplayed) {
  // The four options cover one formula alone, a formula followed by text, text alone, and two
  // formulas with no text. Only the first should change kind; the last shows that having no text
  // is not enough.
  const GiftRead read =
      ReadGiftTest("Вопрос {=\\(\\frac{1}{2}\\) ~\\(x\\) км ~половина ~\\(a\\)\\(b\\)}\n");
  ASSERT_TRUE(read.ok());
  const std::vector<GiftOption>& options = read.test.variants[0].tasks[0].options;
  const RichText alone = OptionContent(options[0].content);
  ASSERT_EQ(alone.size(), 1u);
  EXPECT_EQ(alone[0].kind, SegmentKind::DisplayFormula);
  EXPECT_EQ(alone[0].text, options[0].content[0].text);
  // Starts at 1 to skip the lone formula, which is checked above and is the one option whose kind
  // differs from what was read.
  for (std::size_t o = 1; o < options.size(); ++o) {
    const RichText kept = OptionContent(options[o].content);
    // Must be fatal: the inner loop indexes the original content by positions in the returned one.
    ASSERT_EQ(kept.size(), options[o].content.size()) << o;
    for (std::size_t s = 0; s < kept.size(); ++s) {
      EXPECT_EQ(kept[s].kind, options[o].content[s].kind) << o;
    }
  }
}

// The joined bytes are not valid UTF-8 as a whole, so a reader that chose one encoding for the
// entire file would garble one of the two questions.
TEST(GiftReading, ReadsEachLineInItsOwnEncoding) {
  // An editor re-saved the top in UTF-8; a line added later is Windows-1251.
  const GiftRead read = ReadGiftTest("::Первый:: Вопрос {=да ~нет}\n\n" +
                                     text::EncodeCp1251("::Второй:: Ещё вопрос {=да ~нет}\n"));
  EXPECT_EQ(Errors(read), "");
  EXPECT_EQ(Describe(read.test),
            "1: {Первый|[Вопрос]|=[да]~[нет]} {Второй|[Ещё вопрос]|=[да]~[нет]}");
}

struct ErrorCase {
  const char* name;
  std::string input;
  std::string errors;  // every error, "line:column: reason", one a line
};

class GiftRefusal : public testing::TestWithParam<ErrorCase> {};

// The whole list is compared as one string, so an extra error, a missing one or a different order
// fails the case just as a wrong reason does.
TEST_P(GiftRefusal, SaysWhereAndWhat) {
  EXPECT_EQ(Errors(ReadGiftTest(GetParam().input)), GetParam().errors);
}

std::string Questions(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    out += "Вопрос {=да ~нет}\n\n";
  }
  return out;
}

// Columns count characters from 1, not bytes: in "Вопрос \( \fracc" the word takes columns 1 to 6,
// the opening mark 8 and 9, and the command starts at 11, though each Cyrillic letter is two bytes
// in UTF-8. The position is that of the offending mark where there is one: with five options it is
// the "~" of the fifth, at column 21. One question can give several errors, as a single wrong
// option does, and 32 tasks give one error, at the first task over the limit.
INSTANTIATE_TEST_SUITE_P(
    Errors, GiftRefusal,
    testing::Values(
        // The TeX parser's reason at the command's own line and column.
        ErrorCase{"UnknownTexCommand", "Вопрос \\( \\fracc{1}{2} \\) {=a ~b}",
                  "1:11: неизвестная команда \\fracc"},
        ErrorCase{"UnknownTexCommandOnALaterLine",
                  "::Дроби::\nВычислите\n  $$ \\frac{1}{2}\n  + \\dfracc{1}{3} $$ {=a ~b}",
                  "4:5: неизвестная команда \\dfracc"},
        ErrorCase{"TexErrorInOptionCp1251", text::EncodeCp1251("Вопрос {=\\( \\sqrt{4 \\) ~три}"),
                  "1:18: не хватает }"},
        ErrorCase{"EmptyFormula", "Вопрос $$ $$ {=a ~b}", "1:8: пустая формула"},
        ErrorCase{"UnclosedFormula", "Вопрос \\( x {=a ~b}\n",
                  "1:8: формула \\( не закрыта: закройте её знаками \\)"},
        ErrorCase{"NoRightOption", "Вопрос {~a ~b ~c}",
                  "1:8: нет верного варианта ответа: отметьте верный знаком ="},
        ErrorCase{"TwoRightOptions", "Вопрос {=a ~b =c}",
                  "1:15: второй верный вариант ответа: верным может быть только один, остальные "
                  "отметьте знаком ~"},
        ErrorCase{"FiveOptions", "Вопрос {=a ~b ~c ~d ~e}",
                  "1:21: 5 вариантов ответа: можно от 2 до 4"},
        ErrorCase{"OneOption", "Вопрос {~a}",
                  "1:8: нет верного варианта ответа: отметьте верный знаком =\n"
                  "1:8: один вариант ответа: нужно от 2 до 4"},
        ErrorCase{"EmptyOption", "Вопрос {=a ~ }",
                  "1:12: пустой вариант ответа: после = или ~ напишите текст или формулу"},
        ErrorCase{"UnclosedBrace", "Вопрос {=a ~b\n\nСледующий {=a ~b}",
                  "1:8: не закрыта {: ответы задания кончаются знаком }"},
        ErrorCase{"StrayClosingBrace", "Вопрос } {=a ~b}",
                  "1:8: лишняя }: ответы открываются знаком {, а знак } пишите как \\}"},
        ErrorCase{"NoAnswers", "::А:: Просто текст",
                  "1:1: у задания нет ответов: после вопроса напишите варианты в фигурных "
                  "скобках, например {=верный ~неверный ~неверный}"},
        ErrorCase{"NoPrompt", "::А:: {=a ~b}",
                  "1:7: у задания нет текста вопроса: напишите вопрос перед {"},
        ErrorCase{
            "TexOutsideFormula", "Найдите \\frac12 {=a ~b}",
            "1:9: команда \\frac вне формулы: формулу пишите между \\( и \\) или между $$ и $$"},
        ErrorCase{"SingleDollarFormula", "Вычислите $x^2$ при x = 3. {=9 ~6}",
                  "1:11: формула между одиночными $ не читается: в строке пишите её между \\( и "
                  "\\), отдельной строкой — между $$ и $$"},
        ErrorCase{"TrueFalse", "Земля круглая {T}",
                  "1:15: задание «верно или неверно» {T} эта программа не задаёт: напишите {=Верно "
                  "~Неверно}"},
        ErrorCase{"FalseWithFeedback", "Земля плоская {FALSE#Нет}",
                  "1:15: задание «верно или неверно» {FALSE} эта программа не задаёт: напишите "
                  "{~Верно =Неверно}"},
        ErrorCase{"ShortAnswer", "Столица России? {=Москва =москва}",
                  "1:17: задание с кратким ответом (все варианты со знаком =) эта программа не "
                  "задаёт: отметьте один верный вариант знаком =, неверные знаком ~"},
        ErrorCase{"Matching", "Сопоставьте {=a -> 1 =b -> 2 =c -> 3}",
                  "1:17: задание на сопоставление (->) эта программа не задаёт: напишите от 2 до "
                  "4 вариантов ответа, верный со знаком =, неверные со знаком ~"},
        ErrorCase{
            "Numeric", "Сколько? {#5:1}",
            "1:10: задание с числовым ответом {#…} эта программа не задаёт: напишите от 2 "
            "до 4 вариантов ответа, верный со знаком =, неверные со знаком ~, например {=5 ~4 ~6}"},
        ErrorCase{"Essay", "Расскажите {}",
                  "1:12: задание без вариантов ответа {} (ответ своими словами) эта программа не "
                  "задаёт: напишите от 2 до 4 вариантов ответа, верный со знаком =, неверные со "
                  "знаком ~"},
        ErrorCase{"Weights", "Вопрос {~%50%a ~%50%b ~c}",
                  "1:10: вес варианта (%…%) эта программа не учитывает: отметьте один верный "
                  "вариант знаком =, остальные знаком ~, без процентов"},
        ErrorCase{"Feedback", "Вопрос {=a#Верно! ~b#Нет ####Общий}",
                  "1:11: отзыв к ответу (# …) эта программа не показывает: уберите # и текст после "
                  "него, а знак # пишите как \\#"},
        ErrorCase{"TextBeforeOptions", "Вопрос { a =b ~c}",
                  "1:10: перед первым вариантом ответа стоит текст: каждый вариант начинается "
                  "знаком = (верный) или ~ (неверный)"},
        ErrorCase{"MissingWord", "Москва {=столица ~деревня} России",
                  "1:28: после ответов стоит текст: вопрос с пропуском эта программа не задаёт, "
                  "напишите вопрос целиком перед {"},
        // Two questions with no blank line between them are one question.
        ErrorCase{"NoBlankLineBetween", "А {=1 ~2}\nБ {=1 ~2}",
                  "2:1: второй блок ответов { … }: у задания один блок ответов; если это "
                  "следующее задание, отделите его пустой строкой"},
        ErrorCase{"CommentAfterAnswers", "А {=1 ~2} // верно 1",
                  "1:11: комментарий пишется на отдельной строке, начиная с //"},
        ErrorCase{"MarkupHtml", "[html]<b>Вопрос</b> {=1 ~2}",
                  "1:1: разметку [html] эта программа не читает: уберите [html], текст вопроса "
                  "читается как есть"},
        ErrorCase{"UnclosedName", "::Имя Вопрос {=1 ~2}",
                  "1:1: имя задания не закрыто: после имени поставьте ::"},
        ErrorCase{"VariantOutOfRange", "$CATEGORY: Вариант 5\nА {=1 ~2}",
                  "1:20: вариант 5: номера вариантов — от 1 до 4"},
        ErrorCase{"VariantZero", "$CATEGORY: Вариант 0\nА {=1 ~2}",
                  "1:20: вариант 0: номера вариантов — от 1 до 4"},
        ErrorCase{
            "CategoryNotAVariant", "$CATEGORY: Алгебра\nА {=1 ~2}",
            "1:12: категория «Алгебра» непонятна: напишите $CATEGORY: Вариант N, где N от 1 до 4"},
        ErrorCase{"VariantTwice",
                  "$CATEGORY: Вариант 1\nА {=1 ~2}\n\n$CATEGORY: Вариант 1\nБ {=1 ~2}",
                  "4:1: вариант 1 уже начат в строке 1: все задания варианта пишутся под одной "
                  "строкой $CATEGORY"},
        ErrorCase{"VariantMissing",
                  "$CATEGORY: Вариант 1\nА {=1 ~2}\n$CATEGORY: Вариант 3\nБ {=1 ~2}",
                  "3:1: нет варианта 2: варианты нумеруются подряд с 1"},
        ErrorCase{"QuestionBeforeCategory", "А {=1 ~2}\n\n$CATEGORY: Вариант 1\nБ {=1 ~2}",
                  "1:1: задание до первой строки $CATEGORY: перед заданиями варианта напишите "
                  "$CATEGORY: Вариант 1"},
        ErrorCase{"VariantWithoutTasks", "$CATEGORY: Вариант 1\nА {=1 ~2}\n$CATEGORY: Вариант 2\n",
                  "3:1: в варианте 2 нет заданий"},
        // The variant that differs from the others is named, whichever comes first.
        ErrorCase{"TaskCountsDiffer",
                  "$CATEGORY: Вариант 1\n" + Questions(1) + "$CATEGORY: Вариант 2\n" +
                      Questions(2) + "$CATEGORY: Вариант 3\n" + Questions(2),
                  "1:1: в варианте 1 — 1 задание, а в других по 2 задания: во всех вариантах "
                  "должно быть поровну заданий"},
        ErrorCase{"MoreThanThirtyTasks", Questions(32),
                  "61:1: задание 31: в варианте может быть не больше 30 заданий"},
        ErrorCase{"EmptyFile", "\xEF\xBB\xBF\n// только комментарий\n\n",
                  "1:1: в файле нет ни одного задания: задание пишется так: ::Название:: Вопрос "
                  "{=верный ~неверный ~неверный}"},
        ErrorCase{
            "ScaleNotRising", "// Оценки: 5 — 90 %, 4 — 95 %\nА {=1 ~2}",
            "1:4: пороги должны убывать от 5 к 3: у оценки 4 порог 95 %, а у оценки 5 — 90 %"},
        ErrorCase{"ScaleUnreadable", "// Оценки: 5 — 90 %, четыре — 70 %, 2 — 10 %\nА {=1 ~2}",
                  "1:22: оценка «четыре — 70 %» непонятна: пишите, например, // Оценки: 5 — 90 "
                  "%, 4 — 70 %, 3 — 50 %\n"
                  "1:37: оценка 2 не из шкалы: в шкале пишут оценки 5, 4 и 3, а 2 ставится, когда "
                  "не набран порог самой низкой"},
        ErrorCase{"HeaderAfterQuestions", "А {=1 ~2}\n\n// Название: Тест\n",
                  "3:4: «Название:» читается только в начале файла, до первого задания: "
                  "перенесите эту строку наверх"},
        // Every error of the file, not only the first, in the file's order.
        ErrorCase{"AllErrorsInOrder",
                  "А {~1 ~2}\n\nБ \\( \\foo \\) {=1 ~2}\n\nВ {=1 ~2 ~3 ~4 ~5}\n\nГ {=1 ~2\n",
                  "1:3: нет верного варианта ответа: отметьте верный знаком =\n"
                  "3:6: неизвестная команда \\foo\n"
                  "5:16: 5 вариантов ответа: можно от 2 до 4\n"
                  "7:3: не закрыта {: ответы задания кончаются знаком }"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Each pair is the number of right answers and the grade expected for it, so one file read once
// serves several checks.
struct GradeCase {
  const char* name;
  std::string header;
  int tasks;
  std::vector<std::pair<int, int>> rightToGrade;
};

class GiftGrading : public testing::TestWithParam<GradeCase> {};

TEST_P(GiftGrading, GivesTheGradeOfTheScale) {
  // An empty header leaves just a blank first line, which the reader accepts. The scale has to
  // stand before the first question to be read as part of the header.
  const GiftRead read = ReadGiftTest(GetParam().header + "\n" + Questions(GetParam().tasks));
  ASSERT_EQ(Errors(read), "");
  for (const auto& [right, grade] : GetParam().rightToGrade) {
    EXPECT_EQ(read.test.Grade(right), grade) << right << " right";
  }
}

// A threshold counts as reached when the share is equal to it or above. With 80 and 60 % and six
// tasks, 5 right is 83.3 % and gives 5, 4 right is 66.7 % and gives 4, and 3 right is 50 %, which
// gives 2, since no grade 3 was written. With a scale the lowest grade is 2, while five tasks
// without one can give 0 or 1.
INSTANTIATE_TEST_SUITE_P(
    Scales, GiftGrading,
    testing::Values(
        // As the built-in test: the grade is the number of right answers.
        GradeCase{"FiveTasksAsBuiltIn", "", 5, {{0, 0}, {1, 1}, {3, 3}, {4, 4}, {5, 5}}},
        // 90 %, 70 % and 50 % of ten tasks, each reached exactly and missed by one.
        GradeCase{"DefaultScale",
                  "",
                  10,
                  {{10, 5}, {9, 5}, {8, 4}, {7, 4}, {6, 3}, {5, 3}, {4, 2}, {0, 2}}},
        GradeCase{"FiveTasksWithScale",
                  "// Оценки: 5 — 90 %, 4 — 70 %, 3 — 50 %",
                  5,
                  {{5, 5}, {4, 4}, {3, 3}, {2, 2}, {0, 2}}},
        // 2 of 3 is 66.7 %: short of 70 %, no rounding up.
        GradeCase{"OwnScale",
                  "// Оценки: 5 — 100 %, 4 — 70 %, 3 — 33 %",
                  3,
                  {{3, 5}, {2, 3}, {1, 3}, {0, 2}}},
        GradeCase{
            "ScaleWithoutThree", "// Оценки: 5 — 80 %, 4 — 60 %", 6, {{5, 5}, {4, 4}, {3, 2}}}),
    [](const testing::TestParamInfo<GradeCase>& info) { return info.param.name; });

// The tasks are counted per variant, not in total.
struct SummaryCase {
  int variants;
  int tasks;
  int errors;
  const char* expected;
};

class GiftSummaryLine : public testing::TestWithParam<SummaryCase> {};

// The result is put together by hand, so the counts can be combined freely, even in ways a real
// file would not give, such as four full variants with one error.
TEST_P(GiftSummaryLine, NamesTheCountsInRussian) {
  GiftRead read;
  for (int v = 1; v <= GetParam().variants; ++v) {
    // The tasks are default-constructed and empty, which is enough because the summary is checked
    // for counts alone.
    read.test.variants.push_back({v, v, std::vector<GiftTask>(GetParam().tasks)});
  }
  read.errors.resize(GetParam().errors);
  EXPECT_EQ(GiftSummary(read), GetParam().expected);
}

// The word form follows the last digit, except that numbers ending in 11 to 14 take the form used
// for many: 21 gives "ошибка", but 12 and 112 give "ошибок". After "по" the singular is "заданию",
// so 1 and 21 tasks differ in form from 1 and 21 errors. With no variants the line has only the
// error part.
INSTANTIATE_TEST_SUITE_P(
    Plurals, GiftSummaryLine,
    testing::Values(SummaryCase{1, 1, 0, "1 вариант по 1 заданию, ошибок нет"},
                    SummaryCase{2, 2, 0, "2 варианта по 2 задания, ошибок нет"},
                    SummaryCase{4, 6, 0, "4 варианта по 6 заданий, ошибок нет"},
                    SummaryCase{3, 11, 0, "3 варианта по 11 заданий, ошибок нет"},
                    SummaryCase{4, 21, 0, "4 варианта по 21 заданию, ошибок нет"},
                    SummaryCase{4, 24, 0, "4 варианта по 24 задания, ошибок нет"},
                    SummaryCase{4, 30, 1, "4 варианта по 30 заданий, 1 ошибка"},
                    SummaryCase{1, 5, 3, "1 вариант по 5 заданий, 3 ошибки"},
                    SummaryCase{0, 0, 5, "5 ошибок"}, SummaryCase{0, 0, 12, "12 ошибок"},
                    SummaryCase{0, 0, 21, "21 ошибка"}, SummaryCase{0, 0, 112, "112 ошибок"}));

// With 2 tasks in one variant and 3 in the other, no single "по N" would be true, so the summary
// keeps only the error that the unequal lengths cause.
TEST(GiftSummaryLine, LeavesOutVariantsOfUnequalLength) {
  const GiftRead read = ReadGiftTest("$CATEGORY: Вариант 1\n" + Questions(2) +
                                     "$CATEGORY: Вариант 2\n" + Questions(3));
  EXPECT_EQ(GiftSummary(read), "1 ошибка");
}

// The example in the documentation is a test the check accepts.
TEST(GiftExample, IsAccepted) {
  std::ifstream in(MATHTEST_EXAMPLE_TEST, std::ios::binary);
  // Stream-buffer iterators copy the raw bytes, with whitespace and line endings untouched. The
  // extra parentheses around the first argument keep the line from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened also leaves this empty, so the test stops here instead of
  // reporting that there are no tasks.
  ASSERT_FALSE(bytes.empty());
  const GiftRead read = ReadGiftTest(bytes);
  EXPECT_EQ(Errors(read), "");
  // The counts belong to the documentation's example, so adding a task or variant there means
  // changing this line and the matching output in the file check below.
  EXPECT_EQ(GiftSummary(read), "2 варианта по 3 задания, ошибок нет");
  EXPECT_FALSE(read.test.title.empty());
}

TEST(GiftCheckFile, ExitCodesAndOutput) {
  // The random suffix makes it unlikely that two runs on one machine share a directory and delete
  // each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() /
      ("mathtest-gift-" + std::to_string(std::random_device{}() % 100000000));
  std::filesystem::create_directory(dir);
  const std::string bad = (dir / "bad.gift").string();
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the check opens the file.
  std::ofstream(bad, std::ios::binary) << "А {~1 ~2}\n\nБ {=1 =2 ~3}\n";

  const GiftCheck good = CheckGiftFile(MATHTEST_EXAMPLE_TEST);
  EXPECT_EQ(good.code, 0);
  EXPECT_EQ(good.out, "2 варианта по 3 задания, ошибок нет\n");
  const GiftCheck wrong = CheckGiftFile(bad);
  // The exit codes tell the outcomes apart: 0 for an accepted file, 1 for a file that was read but
  // has errors, 2 for one that could not be read.
  EXPECT_EQ(wrong.code, 1);
  // Each error starts with the path, line and column, and the summary comes last. In the third
  // line, "Б {=1 =2 ~3}", the second "=" is the seventh character, hence 3:7. Both faulty
  // questions still count as tasks in the summary.
  EXPECT_EQ(wrong.out, bad + ":1:3: нет верного варианта ответа: отметьте верный знаком =\n" + bad +
                           ":3:7: второй верный вариант ответа: верным может быть только один, "
                           "остальные отметьте знаком ~\n1 вариант по 2 задания, 2 ошибки\n");
  // The path lies inside the new directory and is never written, so the file is sure to be absent.
  const std::string missing = (dir / "missing.gift").string();
  const GiftCheck none = CheckGiftFile(missing);
  EXPECT_EQ(none.code, 2);
  // When the file cannot be read, the message goes to the error text and the normal output stays
  // empty, without even a summary.
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Не удалось проверить " + missing + ": файл не найден.\n");
  // The checks above are EXPECTs, which do not leave the test, so a failed one still reaches this
  // cleanup; an ASSERT placed before it would leave the directory behind.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace content
