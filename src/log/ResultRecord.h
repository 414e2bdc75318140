#pragma once

#include <string>

#include "session/TestSession.h"

namespace resultlog {

// The five lines of one test's record, in Windows-1251, each ending with CR LF.
std::string BuildRecord(const session::ResultFigures& figures);

}  // namespace resultlog
