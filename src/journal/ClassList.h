#pragma once

// A class list against the results: who of it has not taken the test yet.

#include <string>
#include <string_view>
#include <vector>

#include "Journal.h"
#include "Selection.h"

namespace journal {

// A pupil of the list with no record where it was looked for.
struct NotTaken {
  std::string name;                    // the list's line, its words one space apart
  std::vector<std::string> elsewhere;  // the classes they have a record in instead, school order
};

struct ClassListCheck {
  std::string problem;            // in Russian, when the file is no class list; else empty
  std::size_t listed = 0;         // the pupils the list names
  std::vector<NotTaken> missing;  // in the list's order
};

// The pupils of a class list who have no record yet. The list is a text file, UTF-8,
// Windows-1251 or UTF-16 with its mark, one pupil a line as a teacher writes it: surname, first
// name and perhaps a patronymic, which is not looked at ("Козлов Даниил Петрович" is "Козлов
// Даниил"), separated by spaces, tabs, commas or semicolons, perhaps after a number ("1.");
// blank lines are skipped. A pupil has taken the test when a record has that surname and first
// name (case and ё or е aside) among the entries the filter marks (a lesson's, a day's) and,
// unless the filter's class is empty, that class; the variant, the search and the choice of
// attempts do not count. Pupils with records only in other classes are named with them.
ClassListCheck NotYetTaken(const Document& document, std::string_view classList,
                           const Filter& filter);

}  // namespace journal
