#pragma once

// The details line of a test just finished, here and now: this computer, this account, this
// program.

#include <string>

#include "record/Details.h"

namespace resultlog {

record::Seat ThisSeat();

// `source` names the teacher's test file the test was taken from; none for the built-in test.
std::string DetailsLine(const session::ResultFigures& figures, const session::Sitting& sitting,
                        const std::string& id, const record::TestSource* source = nullptr);

}  // namespace resultlog
