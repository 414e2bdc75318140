#pragma once

// A class list against the results: who of it has not taken the test yet.

#include <string>
#include <string_view>
#include <vector>

#include "Journal.h"

namespace journal {

// The pupils of a class list who have no record yet, in the list's order. The list is a text
// file, UTF-8 or Windows-1251, one pupil a line: surname, then first name ("Иванова Мария");
// blank lines are skipped. A pupil has taken the test when a record has that surname and first
// name (case, ё or е and outer spaces aside) and, unless `klass` is empty, that class.
std::vector<std::string> NotYetTaken(const Document& document, std::string_view classList,
                                     const std::string& klass);

}  // namespace journal
