#pragma once

// A teacher's test file found and read for running: beside the program or named on the command
// line.

#include <string>
#include <vector>

#include "GiftTest.h"

namespace content {

struct TestFile {
  std::string path;   // as given, or the program's folder joined with its name
  std::string bytes;  // the file as read, which its hash is taken of
  GiftRead read;
  std::string error;  // why it could not be read, in Russian; empty when it was

  bool Runnable() const { return error.empty() && read.ok(); }
  // The test's name: its "// Название:", else the file's name without ".gift".
  std::string Title() const;
  // Why it cannot run, in Russian, for a message box: the reading error, or the first errors
  // as --check prints them and how many more there are.
  std::string Problem(std::size_t shown = 5) const;
};

TestFile LoadTestFile(const std::string& path);

// The test files in a folder (the program's): every "*.gift", in any case, sorted by name.
std::vector<std::string> TestFilesIn(const std::string& folder);

}  // namespace content
