#pragma once

// How the journal orders and folds names and classes: Russian dictionary order, school order of
// classes, the bytes that sort as they do, and the keys that make spellings of one class or one
// pupil one.

#include <string>
#include <string_view>

#include "Journal.h"

namespace journal {

// What makes spellings of one class one class: case, spaces and Latin letters that look like
// Cyrillic ones do not count ("7а", "7 А", "7А" and "7a" are one class).
std::string ClassKey(std::string_view klass);

// What makes records one pupil's: the surname, the first name (case, ё or е and outer spaces
// aside) and the class's key.
std::string PupilKey(const Document& document, const Record& record);

// The text as the search finds it: small letters, ё as е.
std::string FoldedText(std::string_view text);

// Russian dictionary order of two UTF-8 texts: letters first (case aside, ё as е; digits and
// Latin before Cyrillic), then case (small letters first), then ё after е: negative, zero or
// positive.
int CompareNames(std::string_view a, std::string_view b);
// School order of two classes: by the number, then the letter.
int CompareClasses(std::string_view a, std::string_view b);

// Appends bytes that compare as CompareNames compares the texts, so that a sort compares bytes.
void AppendNameKey(std::string& out, std::string_view text);
// Appends bytes that compare as CompareClasses compares the classes.
void AppendClassKey(std::string& out, std::string_view klass);

}  // namespace journal
