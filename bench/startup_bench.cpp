// Start-up and memory of the program against an empty window, each run as its own process,
// alternating the two: startup_bench PROBE [PAIRS [startup | memory | file TEST_FILE]]; "file"
// starts the program with a teacher's test file.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"

// POSIX has a program declare this itself; RunProbeText hands it to posix_spawn, so the probe
// inherits this process's environment.
extern char** environ;

namespace {

using bench::Median;
using bench::MonotonicNs;

// Runs the probe in a mode (with the test file, when given) and returns what it prints.
std::string RunProbeText(const std::string& probe, const char* mode,
                         const std::string& testFile = "") {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    // Empty text stands for failure: RunProbe turns it into -1, and RunMemoryProbe keeps its -1
    // starting values.
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the child in the order added: its standard output becomes the pipe's write
  // end, then it drops the read end it has no use for.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  // argv takes pointers to mutable chars, so these copies supply the storage and must live until
  // posix_spawn returns.
  std::string path = probe;
  std::string modeArg = mode;
  std::string fileArg = testFile;
  // Without a test file the third entry is already null and ends the list, so the probe gets just
  // its mode.
  char* argv[] = {path.data(), modeArg.data(), testFile.empty() ? nullptr : fileArg.data(),
                  nullptr};
  pid_t pid = 0;
  // Returns 0 or an error number, and takes the path as given, with no search through PATH.
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must be closed before reading: while it is open, read()
  // never reports end of file and the loop below would hang.
  close(pipeFds[1]);
  std::string out;
  char buffer[128];
  // Output may arrive in pieces, so they are joined until end of file or an error; a failed spawn
  // skips the loop.
  for (ssize_t n; spawned == 0 && (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (spawned == 0) {
    // Reaps the child, so no zombie stays behind and the next run starts after this one has ended.
    waitpid(pid, &status, 0);
  }
  return out;
}

// The first number the probe prints, -1 when it printed none.
long long RunProbe(const std::string& probe, const char* mode, const std::string& testFile = "") {
  const std::string out = RunProbeText(probe, mode, testFile);
  return out.empty() ? -1 : std::atoll(out.c_str());
}

// The two numbers of a memory probe: peak resident and anonymous KiB.
std::pair<double, double> RunMemoryProbe(const std::string& probe, const char* mode) {
  long long peak = -1;
  long long anonymous = -1;
  // Numbers that sscanf can't match stay -1 and come out slightly below zero, which main's check
  // for positive medians catches. The probe's KiB become MiB: 51200 gives 50.0.
  std::sscanf(RunProbeText(probe, mode).c_str(), "%lld %lld", &peak, &anonymous);
  return {static_cast<double>(peak) / 1024, static_cast<double>(anonymous) / 1024};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: startup_bench PROBE [PAIRS] [startup|memory|file TEST_FILE]\n");
    return 2;
  }
  const std::string probe = argv[1];
  const int pairs = argc > 2 ? std::atoi(argv[2]) : 21;
  const std::string what = argc > 3 ? argv[3] : "startup";
  // Stays empty in the other modes, so further down an empty testFile alone selects the plain
  // start-up probe and label.
  const std::string testFile = what == "file" && argc > 4 ? argv[4] : "";
  if (what == "file" && testFile.empty()) {
    std::fprintf(stderr, "startup_bench: file needs the test file\n");
    return 2;
  }

  // This mode takes three runs of each program whatever PAIRS says.
  if (what == "memory") {
    std::vector<double> app;
    std::vector<double> bare;
    std::vector<double> appAnonymous;
    std::vector<double> bareAnonymous;
    for (int i = 0; i < 3; ++i) {
      const auto [appPeak, appAnon] = RunMemoryProbe(probe, "memory-app");
      const auto [barePeak, bareAnon] = RunMemoryProbe(probe, "memory-bare");
      app.push_back(appPeak);
      bare.push_back(barePeak);
      appAnonymous.push_back(appAnon);
      bareAnonymous.push_back(bareAnon);
    }
    const double a = Median(app);
    const double b = Median(bare);
    std::printf("memory, anonymous part: %.1f MiB, bare window %.1f MiB, extra %.1f MiB\n",
                Median(appAnonymous), Median(bareAnonymous),
                Median(appAnonymous) - Median(bareAnonymous));
    std::printf("memory: %.1f MiB, bare window %.1f MiB, extra %.1f MiB\n", a, b, a - b);
    return a > 0 && b > 0 ? 0 : 1;
  }

  std::vector<double> app;
  std::vector<double> bare;
  for (int i = 0; i < pairs; ++i) {
    for (const bool isApp : {true, false}) {
      // Taken before the spawn, so process creation counts. The probe must print nanoseconds of
      // this same monotonic clock: a start of 5000000000 and a frame at 5180000000 give 180.0 ms.
      const long long start = MonotonicNs();
      const long long frame =
          isApp ? RunProbe(probe, testFile.empty() ? "startup-app" : "startup-file", testFile)
                : RunProbe(probe, "startup-bare");
      if (frame < 0) {
        std::fprintf(stderr, "the probe showed no frame\n");
        return 1;
      }
      (isApp ? app : bare).push_back(static_cast<double>(frame - start) / 1e6);
    }
  }
  const double a = Median(app);
  const double b = Median(bare);
  std::printf("startup%s: %.1f ms, bare window %.1f ms, ratio %.2f\n",
              testFile.empty() ? "" : " (test file)", a, b, a / b);
  return 0;
}
