#pragma once

// A teacher's test file found and read for running: beside the program or named on the command
// line.

#include <string>
#include <string_view>
#include <vector>

#include "GiftTest.h"

namespace content {

struct TestFile {
  std::string path;   // as given, or the program's folder joined with its name
  std::string bytes;  // the file as read, which its hash is taken of
  GiftRead read;
  std::string error;  // why it could not be read, in Russian; empty when it was

  bool Runnable() const { return error.empty() && read.ok(); }
  // The test's name: its "// Название:", else the file's name without ".gift" or ".mtest".
  std::string Title() const;
  // Why it cannot run, in Russian, for a message box: the reading error, or the first errors
  // as --check prints them and how many more there are.
  std::string Problem(std::size_t shown = 5) const;
};

// Whether the path names a published test, "*.mtest" in any case.
bool IsPublishedPath(std::string_view path);

// A test file's bytes read as what they are: a published test (PublishedTest.h) when the name
// ends in ".mtest" or the bytes start as one, else GIFT.
GiftRead ReadTestBytes(std::string_view path, std::string_view bytes);

// Reads a teacher's test file or a published one, as ReadTestBytes tells them.
TestFile LoadTestFile(const std::string& path);

// The test files in a folder (the program's): every "*.gift" and "*.mtest", in any case, sorted
// by name. To be offered to a pupil, a "X.gift" beside a "X.mtest" is left out, the published
// test standing for it; the journal, looking for the file an attempt was taken from, takes all.
enum class TestFiles { Offered, All };
std::vector<std::string> TestFilesIn(const std::string& folder,
                                     TestFiles which = TestFiles::Offered);

}  // namespace content
