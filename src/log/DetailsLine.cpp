/*
 * Joins this machine's seat and the sitting's local times to the figures, and leaves the line's
 * layout to the record code.
 */
#include "DetailsLine.h"

#include "platform/File.h"

namespace resultlog {

record::Seat ThisSeat() {
  return {platform::ComputerName(), platform::AccountName(), MATHTEST_VERSION};
}

std::string DetailsLine(const session::ResultFigures& figures, const session::Sitting& sitting,
                        const std::string& id, const record::TestSource* source) {
  // Both times come from the sitting, not from the clock at this call.
  return record::BuildDetailsLine(figures, sitting, ThisSeat(), id,
                                  record::LocalTimestamp(sitting.started),
                                  record::LocalTimestamp(sitting.finished), source);
}

}  // namespace resultlog
