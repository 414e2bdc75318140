#pragma once

#include <string>
#include <vector>

#include "GiftTest.h"

namespace content {

// A test written as a GIFT file that ReadGiftTest reads back into the same variants, tasks,
// prompts and options: "// Название: …", "// Оценки: …" when a scale was written, then `notes`
// as comment lines; "$CATEGORY: Вариант N" before each variant of a test of several; each
// question "::Название:: вопрос", its stand-alone formulas ($$ … $$) on lines of their own, and
// its options one a line between "{" and "}", "=" before the right one and "~" before the
// others (with neutral marks, kNeutralMark before every one). Text escapes GIFT's ~ = # { } :
// and \; a formula is written as its segment's TeX source, unescaped, as the reader takes it.
// Line ends are LF.
std::string WriteGift(const GiftTest& test, const std::vector<std::string>& notes = {},
                      OptionMarks marks = OptionMarks::RightAndWrong);

}  // namespace content
