#pragma once

// The details line of one finished test, as the details file beside the results file
// (rezultat/rez.jsonl) holds it: JSON, UTF-8, one object a line, written by the test program
// and read by the journal. Its keys and format name are those below, in the order written.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "session/Sitting.h"
#include "session/TestSession.h"

namespace record {

inline constexpr const char* kDetailsFormat = "mathtest-attempt/1";
inline constexpr std::string_view kDetailsFamily = "mathtest-attempt/";  // of every version
inline constexpr const char* kFormatKey = "format";
inline constexpr const char* kIdKey = "id";
inline constexpr const char* kSurnameKey = "surname";
inline constexpr const char* kFirstNameKey = "first_name";
inline constexpr const char* kClassKey = "class";
inline constexpr const char* kVariantKey = "variant";
inline constexpr const char* kStartedKey = "started";
inline constexpr const char* kFinishedKey = "finished";
inline constexpr const char* kComputerKey = "computer";
inline constexpr const char* kAccountKey = "account";
inline constexpr const char* kProgramKey = "program";
// A teacher's test file's: its title, its file's name, the SHA-256 of its bytes. The built-in
// test's line has none of them.
inline constexpr const char* kTestKey = "test";
inline constexpr const char* kTestFileKey = "test_file";
inline constexpr const char* kTestSha256Key = "test_sha256";
inline constexpr const char* kAnswersKey = "answers";  // each: task, chosen, right, seconds
inline constexpr const char* kTaskKey = "task";
inline constexpr const char* kChosenKey = "chosen";
inline constexpr const char* kSecondsKey = "seconds";
inline constexpr const char* kRightKey = "right";  // of an answer, and the count of the test
inline constexpr const char* kWrongKey = "wrong";
inline constexpr const char* kTotalKey = "total";
inline constexpr const char* kGradeKey = "grade";

// Where and by whom the test was taken.
struct Seat {
  std::string computer;  // the machine's name
  std::string account;   // the user's name
  std::string program;   // the program's version
};

// A moment as a clock on the wall showed it: the local date and time a details line wrote.
struct WallTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0;
  double second = 0;
};

// The teacher's test file a test was taken from.
struct TestSource {
  std::string title;   // its "// Название:", or empty
  std::string file;    // the file's name, without its folder: "Алгебра 7.gift"
  std::string sha256;  // of the file's bytes, 64 lowercase hex digits
  bool operator==(const TestSource&) const = default;
};

// The source of the test file at `path`, whose bytes are `bytes`.
TestSource TestSourceOf(const std::string& title, const std::string& path, std::string_view bytes);

// One details line, as read.
struct Details {
  std::string id;
  std::string surname, firstName, klass;
  int variant = 0;
  std::string started, finished;  // "2026-12-21T10:15:03.120+03:00"
  std::string computer, account, program;
  TestSource source;  // all empty for the built-in test; a hash not of 64 hex digits is dropped
  std::vector<session::Answer> answers;
  int right = 0, wrong = 0, total = 0, grade = 0;

  std::string Date() const;       // "21.12.2026"
  std::string StartTime() const;  // "10:15"
  // When it started, in the local time written; false when the time is unreadable.
  bool StartWallTime(WallTime& at) const;
  // From the start to the results, in seconds; negative when a time is unreadable.
  double Seconds() const;
  // Whether it was taken from a teacher's test file rather than the built-in test.
  bool FromTestFile() const { return source != TestSource{}; }
  // When it started, and when it finished, in seconds since 1970 (UTC); false when the time
  // is unreadable.
  bool StartInstant(double& seconds) const;
  bool FinishInstant(double& seconds) const;
};

// "2026-12-21T10:15:03.120+03:00": local time with its offset from UTC, milliseconds.
std::string LocalTimestamp(std::chrono::system_clock::time_point when);
// The same for a given offset east of UTC, in minutes.
std::string TimestampAt(std::chrono::system_clock::time_point when, int offsetMinutes);

// 32 lowercase hex digits, random: what tells one finished test from every other.
std::string NewTestId();

// The line, ending with LF. Texts stay as typed; each byte of malformed UTF-8 becomes U+FFFD,
// as it becomes '?' in the record, so that the two still name the same pupil. U+2028, U+2029
// and U+0085 are escaped, since many readers take them for line ends. A test taken from a
// teacher's test file has its `source` after the program (its file's name without a folder);
// the built-in test's line (no source) has no such keys.
std::string BuildDetailsLine(const session::ResultFigures& figures, const session::Sitting& sitting,
                             const Seat& seat, const std::string& id, const std::string& started,
                             const std::string& finished, const TestSource* source = nullptr);

// A line of a details file that was not read.
struct DetailsProblem {
  std::size_t line = 0;  // in the file, from 1
  // The format the line names when it is of another version ("mathtest-attempt/2"), which is
  // never read as this one; empty when the line is damaged (cut short, not JSON, no details).
  std::string format;
  bool operator==(const DetailsProblem&) const = default;
};

// The details lines of a details file in file order. A line that is none (cut short by a
// crash, written by hand) or of another version of the format is skipped and, with `problems`,
// told there; a line written twice (the same id) counts once, and a blank line is no line.
// `firstLine` is the number in the file of the first line of `bytes`.
std::vector<Details> ParseDetails(std::string_view bytes,
                                  std::vector<DetailsProblem>* problems = nullptr,
                                  std::size_t firstLine = 1);

}  // namespace record
