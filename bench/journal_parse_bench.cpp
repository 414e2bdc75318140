// Parses a large school's year of results (100,000 records by default) against the floor of
// one pass over the same bytes that only counts line ends; then its attempts file, and the
// pairing of its attempts with its records.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "JournalYear.h"
#include "journal/Journal.h"
#include "journal/Pairing.h"

using bench::Clock;
using bench::Median;
using bench::MsSince;

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::string bytes = bench::JournalYear(records);
  std::vector<double> parse;
  std::vector<double> floor;
  std::size_t sink = 0;
  for (int round = 0; round < 15; ++round) {
    std::string copy = bytes;  // the reader owns what it parses, as after reading the file
    auto start = Clock::now();
    const journal::Document document = journal::Document::Parse(std::move(copy));
    parse.push_back(MsSince(start));
    if (document.recordCount() != static_cast<std::size_t>(records)) {
      std::fprintf(stderr, "read %zu of %d records\n", document.recordCount(), records);
      return 1;
    }
    const std::string other = bytes;
    start = Clock::now();
    std::size_t lines = 0;
    for (const char c : other) {
      lines += c == '\n';
    }
    sink += lines;
    floor.push_back(MsSince(start));
  }
  const double a = Median(parse);
  const double b = Median(floor);
  std::printf("journal parse: %.1f ms for %d records, floor %.1f ms, ratio %.2f%s\n", a, records, b,
              a / b, sink == 0 ? " (no lines)" : "");

  const std::string details = bench::JournalYearDetails(records, true);
  const journal::Document document = journal::Document::Parse(bench::JournalYear(records, true));
  std::vector<double> read;
  std::vector<double> pair;
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    const std::vector<journal::Details> attempts = journal::ParseDetails(details);
    read.push_back(MsSince(start));
    start = Clock::now();
    const journal::Pairing pairing = journal::Pair(document, attempts);
    pair.push_back(MsSince(start));
    if (attempts.size() != static_cast<std::size_t>(records) || !pairing.unpaired.empty()) {
      std::fprintf(stderr, "read %zu of %d attempts, %zu unpaired\n", attempts.size(), records,
                   pairing.unpaired.size());
      return 1;
    }
  }
  std::printf("journal details: %.1f ms to read %d attempts (%.1f MB), %.1f ms to pair them\n",
              Median(read), records, static_cast<double>(details.size()) / 1e6, Median(pair));
  return 0;
}
