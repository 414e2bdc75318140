#pragma once

// The details line of a test just finished, here and now: this computer, this account, this
// program.

#include <string>

#include "record/Details.h"

namespace resultlog {

record::Seat ThisSeat();

std::string DetailsLine(const session::ResultFigures& figures, const session::Sitting& sitting,
                        const std::string& id);

}  // namespace resultlog
