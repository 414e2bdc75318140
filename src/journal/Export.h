#pragma once

// Writing what the journal exports (CSV, PDF, spreadsheet) so that it can never cost a result.

#include <string>
#include <string_view>

namespace journal {

struct ExportOutcome {
  bool ok = false;
  std::string message;  // in Russian, when not ok
};

// Writes `bytes` to `outPath`, the export of the results file `inputPath`. Refuses to write
// over the results file itself, however either path is written, and over any file that reads
// as a results file; writes the whole export to a new file beside `outPath` first and puts it
// in place only once it is complete, so a failed export leaves what was there.
ExportOutcome WriteExport(const std::string& outPath, std::string_view bytes,
                          const std::string& inputPath);

// Writes `bytes`, the test file `testPath` printed, to `outPath` as WriteExport does: never over
// the test file itself, however either path is written, nor over a file that reads as a test
// (in GIFT or published) or as a results file.
ExportOutcome WriteTestPrint(const std::string& outPath, std::string_view bytes,
                             const std::string& testPath);

// What the journal says of a file with no record in it.
std::string NoRecordsMessage(const std::string& path);

}  // namespace journal
