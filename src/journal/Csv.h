#pragma once

// The journal's exports as CSV for a Russian spreadsheet: UTF-8 with a byte order mark,
// semicolons, CR LF, quotes only where needed.

#include <string>
#include <vector>

#include "Journal.h"

namespace journal {

// The records among rows. Lines that are not a record are left out.
std::string ToCsv(const Document& document, const std::vector<std::size_t>& rows);

}  // namespace journal
