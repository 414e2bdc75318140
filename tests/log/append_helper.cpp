// Appends numbered records to a results file; used by the log tests to run writers as separate
// processes (and as another user).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "log/ResultLog.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: append_helper PROGRAM_DIR WRITER_ID COUNT\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string writer = argv[2];
  const int count = std::atoi(argv[3]);
  for (int n = 0; n < count; ++n) {
    session::ResultFigures figures;
    figures.Surname = session::SessionValue::Text("w" + writer);
    figures.FirstName = session::SessionValue::Text(std::to_string(n));
    figures.Klass = session::SessionValue::Text("7б");
    figures.VariantNo = session::SessionValue::Double(2.0);
    figures.CorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(n % 6));
    figures.IncorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(5 - n % 6));
    figures.AnsweredCount = session::SessionValue::Integer(5);
    figures.Grade = figures.CorrectCount;
    const resultlog::AppendOutcome outcome = resultlog::AppendResultRecord(dir, figures);
    if (!outcome.Saved()) {
      std::printf("%d\n%s\n", static_cast<int>(outcome.error), outcome.DescribeInRussian().c_str());
      return 10 + static_cast<int>(outcome.error);
    }
  }
  return 0;
}
