// A class finishing at once: N writer processes start together, each holding the results file's
// lock for H ms while it appends. The floor is N x H, the time the lock alone needs.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "log/ResultLog.h"
#include "log/ResultRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double elapsedMs = 0;
  int refused = 0;
};

Run Class(const std::filesystem::path& dir, int writers, std::chrono::milliseconds hold) {
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "rezultat");
  int gate[2];
  if (::pipe(gate) != 0) {
    std::perror("pipe");
    std::exit(1);
  }
  std::vector<pid_t> pids;
  for (int w = 0; w < writers; ++w) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(gate[1]);
      char byte = 0;
      while (::read(gate[0], &byte, 1) < 0) {  // waits until the gate closes
      }
      session::ResultFigures f;
      f.Surname = session::SessionValue::Text("w" + std::to_string(w));
      f.VariantNo = session::SessionValue::Double(1);
      f.CorrectCount = session::SessionValue::Integer(3);
      f.IncorrectCount = session::SessionValue::Integer(2);
      f.AnsweredCount = session::SessionValue::Integer(5);
      f.Grade = f.CorrectCount;
      resultlog::AppendOptions options;
      options.whileLocked = [hold] { std::this_thread::sleep_for(hold); };
      const bool saved = resultlog::AppendResultRecord(dir.string(), f, options).Saved();
      ::_exit(saved ? 0 : 1);
    }
    pids.push_back(pid);
  }
  ::close(gate[0]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // every writer at the gate
  const auto start = Clock::now();
  ::close(gate[1]);
  Run run;
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++run.refused;
    }
  }
  run.elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::filesystem::remove_all(dir);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  const int writers = argc > 1 ? std::atoi(argv[1]) : 30;
  const std::filesystem::path dir =
      argc > 2 ? std::filesystem::path(argv[2]) : std::filesystem::current_path() / "bench-lock";
  double worstRatio = 0;
  std::string last;
  for (const int holdMs : {10, 250}) {
    const Run run = Class(dir, writers, std::chrono::milliseconds(holdMs));
    const double floor = writers * holdMs;
    const double ratio = run.elapsedMs / floor;
    const double goal = 1.2 * floor + 100;
    std::printf("hold %d ms: %.0f ms for %d writers, goal %.0f ms, refused %d\n", holdMs,
                run.elapsedMs, writers, goal, run.refused);
    if (ratio > worstRatio || run.refused > 0) {
      worstRatio = run.refused > 0 ? 1e9 : ratio;
      char line[160];
      std::snprintf(
          line, sizeof line, "lock handoff: %.0f ms for %d writers, floor %.0f ms, ratio %.2f%s",
          run.elapsedMs, writers, floor, ratio,
          run.refused > 0 ? (", " + std::to_string(run.refused) + " refused").c_str() : "");
      last = line;
    }
  }
  std::printf("%s\n", last.c_str());
  return 0;
}
