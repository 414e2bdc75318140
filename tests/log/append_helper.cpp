// Appends numbered records to a results file; used by the log tests to run writers as separate
// processes (and as other users).
//   append_helper PROGRAM_DIR WRITER_ID COUNT [--spool DIR] [--hold MS] [--wait MS] [--die-at STEP]
//                 [--details 1]
// --hold keeps the lock MS milliseconds per record; --die-at kills the process (SIGKILL) right
// after that step of moving a spooled record or of writing details (0 to 5, in the order of
// resultlog::MoveStep); --details gives each record a details line {"id":"wWRITER-N"}.
//   append_helper --hold-open FILE DIR
// (Windows) holds FILE open without sharing it for writing, as an editor would: writes DIR/held
// once it holds it, and lets go once DIR/release exists (or after a minute).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "log/ResultLog.h"
#include "log/ResultRecord.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Ends the process at once, with no clean-up, as a power cut or kill -9 would.
[[noreturn]] void Die() {
#ifdef _WIN32
  TerminateProcess(GetCurrentProcess(), 137);
#else
  std::raise(SIGKILL);
#endif
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  if (argc == 4 && std::strcmp(argv[1], "--hold-open") == 0) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0);
    std::wstring path(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, path.data(), length);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) {
      return 3;
    }
    const std::filesystem::path dir = std::filesystem::u8path(argv[3]);
    std::ofstream(dir / "held") << "held\n";
    for (int i = 0; i < 6000 && !std::filesystem::exists(dir / "release"); ++i) {
      Sleep(10);
    }
    CloseHandle(held);
    return 0;
  }
#endif
  if (argc < 4) {
    std::fprintf(stderr, "usage: append_helper PROGRAM_DIR WRITER_ID COUNT [options]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const std::string writer = argv[2];
  const int count = std::atoi(argv[3]);
  resultlog::AppendOptions options;
  options.spoolRoot = "-";
  bool details = false;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--spool") {
      options.spoolRoot = value;
    } else if (flag == "--hold") {
      const auto hold = std::chrono::milliseconds(std::stoi(value));
      options.whileLocked = [hold] { std::this_thread::sleep_for(hold); };
    } else if (flag == "--wait") {
      options.lockWait = std::chrono::milliseconds(std::stoi(value));
    } else if (flag == "--details") {
      details = value == "1";
    } else if (flag == "--die-at") {
      const int step = std::stoi(value);
      options.onMoveStep = [step](resultlog::MoveStep s) {
        if (static_cast<int>(s) == step) {
          Die();
        }
      };
    } else {
      std::fprintf(stderr, "unknown option %s\n", flag.c_str());
      return 2;
    }
  }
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
    const std::string line =
        details ? "{\"id\":\"w" + writer + "-" + std::to_string(n) + "\"}\n" : std::string();
    const resultlog::AppendOutcome outcome =
        resultlog::AppendAttempt(dir, resultlog::BuildRecord(figures), line, options);
    if (!outcome.Saved()) {
      std::printf("%d\n%s\n", static_cast<int>(outcome.error), outcome.DescribeInRussian().c_str());
      return 10 + static_cast<int>(outcome.error);
    }
  }
  return 0;
}
