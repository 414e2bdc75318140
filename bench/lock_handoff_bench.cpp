// A class finishing at once: N writer processes start together, each holding the results file's
// lock for H ms while it appends. The floor is N times what one writer alone takes (the hold,
// its open and its own disk sync), so the ratio measures the handoff between writers. Then the
// same with details and a slow server: each flush takes F ms, and the floor is N times one
// writer's whole save alone, its flushes included. Each case runs three times; the median is
// printed. The same program runs on Linux and, built for Windows, under Wine, where it prints
// the Windows policy's lines.
//   lock_handoff_bench [WRITERS] [DIR]
//   lock_handoff_bench --writer DIR ID HOLD_MS FLUSH_MS   (one writer; writes its start and end)
#ifdef _WIN32
#include <windows.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/platform/Faults.h"  // a held lock and a slow flush, as the log tests make them
#include "../tests/support/TestSupport.h"  // other processes, as the log tests start them
#include "BenchSupport.h"
#include "log/DetailsLine.h"
#include "log/ResultLog.h"
#include "record/Record.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::MonotonicNs;

// One writer: waits for the gate file, saves one test, then writes when it started and finished
// (the monotonic clock is the same for every process of the machine). It holds the lock
// `holdMs` while it writes the record; with a slow flush it saves a details line too, and each
// flush takes `flushMs`.
int Writer(const fs::path& dir, const std::string& id, int holdMs, int flushMs) {
  using faults::Call;
  if (holdMs > 0) {
    faults::Inject({Call::Write, "rez.txt", 0, holdMs});
  }
  if (flushMs > 0) {
    faults::Inject({Call::Flush, "", 0, flushMs});
  }
  while (!fs::exists(dir / "gate")) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const long long start = MonotonicNs();
  session::ResultFigures f;
  f.Surname = session::SessionValue::Text("w" + id);
  f.VariantNo = session::SessionValue::Double(1);
  f.CorrectCount = session::SessionValue::Integer(3);
  f.IncorrectCount = session::SessionValue::Integer(2);
  f.AnsweredCount = session::SessionValue::Integer(5);
  f.Grade = f.CorrectCount;
  resultlog::AppendOptions options;
  options.spoolRoot = "-";
  const std::string attempt = record::NewTestId();
  session::Sitting details;
  details.started = details.finished = std::chrono::system_clock::now();
  const std::string line = flushMs > 0 ? resultlog::DetailsLine(f, details, attempt) : "";
  const bool saved =
      resultlog::SaveTest(dir.string(), {attempt, record::BuildRecord(f), line}, options).Saved();
  std::ofstream(dir / ("done-" + id)) << start << " " << MonotonicNs() << "\n";
  return saved ? 0 : 1;
}

struct Run {
  double elapsedMs = 0;  // from the gate to the last writer's finish
  double soloMs = 0;     // the mean time of one writer, from its start to its finish
  int refused = 0;
};

Run Class(const std::string& self, const fs::path& dir, int writers, int holdMs, int flushMs) {
  fs::remove_all(dir);
  fs::create_directories(dir / "rezultat");
  // Every writer appends to a file that is there.
  std::ofstream(dir / "rezultat" / "rez.txt").close();
  std::vector<support::Process> children;
  for (int w = 0; w < writers; ++w) {
    children.emplace_back(std::vector<std::string>{self, "--writer", dir.string(),
                                                   std::to_string(w), std::to_string(holdMs),
                                                   std::to_string(flushMs)});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300 + 20 * writers));  // all at the gate
  const long long gate = MonotonicNs();
  std::ofstream(dir / "gate") << "go\n";
  Run run;
  for (auto& child : children) {
    if (child.Wait() != 0) {
      ++run.refused;
    }
  }
  long long last = gate;
  double own = 0;
  for (int w = 0; w < writers; ++w) {
    long long start = 0;
    long long end = 0;
    std::ifstream(dir / ("done-" + std::to_string(w))) >> start >> end;
    last = std::max(last, end);
    own += static_cast<double>(end - start) / 1e6;
  }
  run.elapsedMs = static_cast<double>(last - gate) / 1e6;
  run.soloMs = own / writers;
  fs::remove_all(dir);
  return run;
}

std::string SelfPath([[maybe_unused]] const char* argv0) {
#ifdef _WIN32
  char self[MAX_PATH];
  const DWORD n = GetModuleFileNameA(nullptr, self, MAX_PATH);
  return std::string(self, n);
#else
  return fs::canonical(fs::path(argv0)).string();
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--writer") == 0) {
    return Writer(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
  }
  const std::string self = SelfPath(argv[0]);
  const int writers = argc > 1 ? std::atoi(argv[1]) : 30;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::current_path() / "bench-lock";
#ifdef _WIN32
  const char* label = "lock handoff (windows)";
#else
  const char* label = "lock handoff";
#endif
  double worstRatio = -1;
  std::string last;
  for (const int holdMs : {10, 250}) {
    // One writer alone: the hold with its open and its own disk sync.
    std::vector<double> solos;
    for (int i = 0; i < 3; ++i) {
      solos.push_back(Class(self, dir, 1, holdMs, 0).elapsedMs);
    }
    const double floor = writers * Median(solos);
    std::vector<double> elapsed;
    int refused = 0;
    for (int i = 0; i < 3; ++i) {
      const Run run = Class(self, dir, writers, holdMs, 0);
      elapsed.push_back(run.elapsedMs);
      refused += run.refused;
    }
    const double median = Median(elapsed);
    const double ratio = median / floor;
    std::printf(
        "hold %d ms: %.0f ms for %d writers (median of 3), floor %.0f ms, ratio %.2f, "
        "refused %d\n",
        holdMs, median, writers, floor, ratio, refused);
    if (ratio > worstRatio || refused > 0) {
      worstRatio = refused > 0 ? 1e9 : ratio;
      char line[200];
      std::snprintf(line, sizeof line, "%s: %.0f ms for %d writers, floor %.0f ms, ratio %.2f%s",
                    label, median, writers, floor, ratio,
                    refused > 0 ? (", " + std::to_string(refused) + " refused").c_str() : "");
      last = line;
    }
  }
  std::printf("%s\n", last.c_str());

  // A slow server, with details: every save flushes two files.
  constexpr int kFlushMs = 250;
  std::vector<double> solos;
  for (int i = 0; i < 3; ++i) {
    solos.push_back(Class(self, dir, 1, 0, kFlushMs).elapsedMs);
  }
  const double floor = writers * Median(solos);
  std::vector<double> elapsed;
  int refused = 0;
  for (int i = 0; i < 3; ++i) {
    const Run run = Class(self, dir, writers, 0, kFlushMs);
    elapsed.push_back(run.elapsedMs);
    refused += run.refused;
  }
  const double median = Median(elapsed);
#ifdef _WIN32
  const char* slowLabel = "lock handoff (slow flush, windows)";
#else
  const char* slowLabel = "lock handoff (slow flush)";
#endif
  std::printf("%s: %.0f ms for %d writers with details, flush %d ms, floor %.0f ms, ratio %.2f%s\n",
              slowLabel, median, writers, kFlushMs, floor, median / floor,
              refused > 0 ? (", " + std::to_string(refused) + " refused").c_str() : "");
  return 0;
}
