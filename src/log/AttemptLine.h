#pragma once

// The details of one finished test as a line of the attempts file beside the results file
// (rezultat/rez.jsonl): JSON, UTF-8, one object a line.

#include <chrono>
#include <string>

#include "session/Attempt.h"
#include "session/TestSession.h"

namespace resultlog {

// Where and by whom the test was taken.
struct Seat {
  std::string computer;  // the machine's name
  std::string account;   // the user's name
  std::string program;   // the program's version
};

// This computer, this account, this program.
Seat ThisSeat();

// "2026-12-21T10:15:03.120+03:00": local time with its offset from UTC, milliseconds.
std::string LocalTimestamp(std::chrono::system_clock::time_point when);
// The same for a given offset east of UTC, in minutes.
std::string TimestampAt(std::chrono::system_clock::time_point when, int offsetMinutes);

// 32 lowercase hex digits, random: what tells one attempt from every other.
std::string NewAttemptId();

// The line, ending with LF. Texts stay as typed; each byte of malformed UTF-8 becomes U+FFFD,
// as it becomes '?' in the record, so that the two still name the same pupil. U+2028, U+2029
// and U+0085 are escaped, since many readers take them for line ends.
std::string BuildAttemptLine(const session::ResultFigures& figures,
                             const session::AttemptDetails& details, const Seat& seat,
                             const std::string& id, const std::string& started,
                             const std::string& finished);

// The line of a test just finished, here and now, under its id.
std::string AttemptLine(const session::ResultFigures& figures,
                        const session::AttemptDetails& details, const std::string& id);

}  // namespace resultlog
