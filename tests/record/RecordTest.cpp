/*
 * Builds records from sets of test figures and compares them byte for byte with lines written out
 * by hand. Each case passes its figures to BuildRecord, while Expected turns the readable lines
 * into Windows-1251 bytes with CR LF after each line. The comparison covers the whole string, so a
 * changed space, line end or letter fails it.
 */
#include "record/Record.h"

#include <gtest/gtest.h>

#include "../support/TestSupport.h"

namespace resultlog {

using record::BuildRecord;
namespace {

using support::Figures;
using support::Iconv1251;

// Expected lines are written with '·' for each space and joined with CR LF.
std::string Expected(std::initializer_list<std::string> lines) {
  std::string utf8;
  for (std::string line : lines) {
    // The middle dot takes two bytes in UTF-8, so its size is measured and both bytes give way to
    // one space. The search restarts at the front and ends because each pass removes a dot.
    for (std::size_t at; (at = line.find("·")) != std::string::npos;) {
      line.replace(at, std::string("·").size(), " ");
    }
    utf8 += line + "\r\n";
  }
  return Iconv1251(utf8);
}

struct RecordCase {
  const char* name;
  session::ResultFigures figures;
  std::string expected;
};

void PrintTo(const RecordCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordBytes : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordBytes, MatchByteForByte) {
  EXPECT_EQ(BuildRecord(GetParam().figures), GetParam().expected);
}

// Figures takes the variant, then the right answers: 2 and 4 give variant 2, 4 right, 5 - 4 = 1
// wrong and grade 4. An unencodable character becomes one question mark however many UTF-8 bytes
// it has, while CR LF becomes two spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordBytes,
    ::testing::Values(
        RecordCase{"Example", Figures("Аааа", "Бббб", "7б", 2, 4),
                   Expected({"фамилия··Аааа···Имя·Бббб··klass=7бвариант=··2·", "правильных·4·",
                             "неправильных·1·", "всего·вопросов·5·", "Оценка·4·"})},
        RecordCase{"EmptyFirstNameAndClass", Figures("Аааа", "", "", 1, 3),
                   Expected({"фамилия··Аааа···Имя···klass=вариант=··1·", "правильных·3·",
                             "неправильных·2·", "всего·вопросов·5·", "Оценка·3·"})},
        RecordCase{"SpacesAroundTheSurnameKept", Figures("  Аааа ", "Бббб", "7б", 4, 5),
                   Expected({"фамилия····Аааа····Имя·Бббб··klass=7бвариант=··4·", "правильных·5·",
                             "неправильных·0·", "всего·вопросов·5·", "Оценка·5·"})},
        RecordCase{"ClassOfDigitsOnlyIsText", Figures("Аааа", "Бббб", "7", 3, 1),
                   Expected({"фамилия··Аааа···Имя·Бббб··klass=7вариант=··3·", "правильных·1·",
                             "неправильных·4·", "всего·вопросов·5·", "Оценка·1·"})},
        RecordCase{"NoRightAnswers", Figures("Ёжик", "Юля", "11А", 2, 0),
                   Expected({"фамилия··Ёжик···Имя·Юля··klass=11Авариант=··2·", "правильных·0·",
                             "неправильных·5·", "всего·вопросов·5·", "Оценка·0·"})},
        RecordCase{"CharactersOutsideTheCodePage", Figures("Zoë😀", "Бббб", "7б", 2, 4),
                   Expected({"фамилия··Zo??···Имя·Бббб··klass=7бвариант=··2·", "правильных·4·",
                             "неправильных·1·", "всего·вопросов·5·", "Оценка·4·"})},
        RecordCase{"LineBreaksAndTabsBecomeSpaces", Figures("Ааа\r\nбб\tв", "Б\nб", "7\x7f", 2, 4),
                   Expected({"фамилия··Ааа··бб·в···Имя·Б·б··klass=7·вариант=··2·", "правильных·4·",
                             "неправильных·1·", "всего·вопросов·5·", "Оценка·4·"})}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace resultlog
