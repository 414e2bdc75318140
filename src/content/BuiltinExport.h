#pragma once

#include <string>

namespace content {

// The built-in test as a teacher's test file: its four variants of five tasks (BuiltInTest, from
// the question bank and the built-in keys), each formula of the bank's notation written in TeX,
// task 5's placeholder inline in its prompt.
// UTF-8 with a byte order mark and CR LF line ends, so that Notepad shows it as it is; no scale,
// so that it grades as the built-in test does, by the number of right answers.
std::string BuiltinTestFile();

// What "mathtest --export-test ФАЙЛ" prints and returns.
struct BuiltinExport {
  int code = 0;     // 0 written, 2 not
  std::string out;  // where it went
  std::string err;  // why it was not written
};

// Writes BuiltinTestFile() to `path` whole or not at all (a temporary file, then a rename). A
// file already there is never written over, unless it holds these very bytes.
BuiltinExport ExportBuiltinTest(const std::string& path);

}  // namespace content
