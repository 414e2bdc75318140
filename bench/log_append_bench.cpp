// Appends records with the full safe form and, as the floor, with a bare
// open(O_APPEND) + write + fdatasync + close of the same bytes, alternating in rounds.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "log/ResultLog.h"
#include "record/Record.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::UsSince;

// Sample figures for both sides of the comparison: 4 correct and 1 incorrect make 5 answered, and
// the grade is taken from the correct count, so it is 4 as well.
session::ResultFigures Example() {
  using session::SessionValue;
  session::ResultFigures f;
  f.Surname = SessionValue::Text("Аааа");
  f.FirstName = SessionValue::Text("Бббб");
  f.Klass = SessionValue::Text("7б");
  f.VariantNo = SessionValue::Double(2);
  f.CorrectCount = SessionValue::Integer(4);
  f.IncorrectCount = SessionValue::Integer(1);
  f.AnsweredCount = SessionValue::Integer(5);
  f.Grade = f.CorrectCount;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  // With no argument, 20 rounds of 50 appends time 1000 records on each side.
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
  const int perRound = 50;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::current_path() / "bench-log";
  // The folder is wiped before and after the run, so a path given as the second argument must hold
  // nothing worth keeping.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "floor");
  const session::ResultFigures figures = Example();
  // Built once, outside the timed loops, so the floor pays for file work alone and not for forming
  // the text.
  const std::string record = record::BuildRecord(figures);
  const std::string floorPath = (dir / "floor" / "rez.txt").string();

  std::vector<double> safe;
  std::vector<double> bare;
  for (int round = 0; round < rounds; ++round) {
    auto start = Clock::now();
    for (int i = 0; i < perRound; ++i) {
      if (!resultlog::AppendResultRecord(dir.string(), figures).Saved()) {
        std::fprintf(stderr, "append failed\n");
        return 1;
      }
    }
    // Each round gives one mean per record, and the median over rounds keeps a single slow round
    // from moving the result.
    safe.push_back(UsSince(start) / perRound);
    start = Clock::now();
    for (int i = 0; i < perRound; ++i) {
      // Opening, syncing and closing stay inside the loop so that the floor pays for them on each
      // record.
      const int fd = ::open(floorPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
      if (fd < 0 || ::write(fd, record.data(), record.size()) < 0 || ::fdatasync(fd) != 0 ||
          ::close(fd) != 0) {
        std::fprintf(stderr, "floor append failed\n");
        return 1;
      }
    }
    bare.push_back(UsSince(start) / perRound);
  }
  std::filesystem::remove_all(dir);
  const double a = Median(safe);
  const double b = Median(bare);
  std::printf("log append: %.1f us per record, floor %.1f us, ratio %.2f\n", a, b, a / b);
  return 0;
}
