// Saves numbered tests into a results folder; used by the log tests to run writers as separate
// processes (and as other users).
//   append_helper PROGRAM_DIR WRITER_ID COUNT [--spool DIR] [--wait MS] [--details 1]
//                 [--fault FAULT]... [--stem STEM]
// --stem saves as a teacher's test file's results would go, to STEM.txt beside rez.txt.
// --details gives each record a details line {"id":"…","writer":"wWRITER-N"}; each test's id is
// made from the writer and its number. --fault puts a fault into the log's system calls (see
// ParseFault in Faults.h): "Write:rez.txt~100" holds the lock 100 ms per record, "Flush~250" is
// a slow server, "Rename:.moving!1" kills the writer once its first move note is written.
// Exit code 0, or 10 plus the error of the first save that failed.
//   append_helper --hold-open FILE DIR
// (Windows) holds FILE open without sharing it for writing, as an editor would: writes DIR/held
// once it holds it, and lets go once DIR/release exists (or after a minute).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/Faults.h"
#include "../support/TestSupport.h"
#include "log/ResultLog.h"
#include "record/Record.h"

#ifdef _WIN32
#include <windows.h>
#endif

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
  std::string stem;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    faults::Fault fault;
    if (flag == "--spool") {
      options.spoolRoot = value;
    } else if (flag == "--wait") {
      options.lockWait = std::chrono::milliseconds(std::stoi(value));
    } else if (flag == "--details") {
      details = value == "1";
    } else if (flag == "--stem") {
      stem = value;
    } else if (flag == "--fault" && faults::ParseFault(value, fault)) {
      faults::Inject(fault);
    } else {
      std::fprintf(stderr, "unknown option %s %s\n", flag.c_str(), value.c_str());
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
    const std::string id = support::WriterTestId(writer, n);
    const std::string line = details ? "{\"id\":\"" + id + "\",\"writer\":\"w" + writer + "-" +
                                           std::to_string(n) + "\"}\n"
                                     : std::string();
    const resultlog::AppendOutcome outcome =
        resultlog::SaveTest(dir, {id, record::BuildRecord(figures), line, stem}, options);
    if (!outcome.Saved()) {
      std::printf("%d\n%s\n", static_cast<int>(outcome.error), outcome.DescribeInRussian().c_str());
      return 10 + static_cast<int>(outcome.error);
    }
  }
  return 0;
}
