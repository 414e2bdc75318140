#pragma once

// The details file beside a results file (rez.jsonl): when each test was taken, on which
// computer, and every answer; paired with the records of the results file, and summed per
// task.

#include <array>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Journal.h"
#include "record/Details.h"

namespace journal {

// One line of the details file, as read.
using record::Details;

// The lessons the attempts were taken in: attempts each started within `gapMinutes` of the
// one before are one lesson. Latest first.
struct Lesson {
  std::string title;  // "21.12.2026, 09:00–09:14"
  std::string date;   // "21.12.2026", of its first attempt
  std::vector<std::size_t> attempts;
};
std::vector<Lesson> Lessons(const std::vector<Details>& attempts, double gapMinutes = 30);

using record::ParseDetails;

// Reads the details file beside a results file, with the details of the tests kept beside it
// in files of their own; none when it is missing or unreadable.
std::vector<Details> ReadDetailsBeside(const std::string& resultsPath);

// Which attempt goes with which record: a record and an attempt are one test when they name
// the same pupil (as the results file could hold the names), class, variant and figures; among
// such, in file order. A line missing or extra on either side costs only its own pair.
struct Pairing {
  std::vector<int> attemptOf;         // by entry of the document: the attempt, or -1
  std::vector<std::size_t> unpaired;  // attempts with no record, in file order
};
Pairing Pair(const Document& document, const std::vector<Details>& attempts);

// The same pairs kept up while both files grow: each record and attempt that arrives pairs
// with the first one of the other side that waits with the same names and figures.
class Pairer {
 public:
  // The document's entries from `from` on (those before were added already).
  void AddRecords(const Document& document, std::size_t from);
  // The attempts past those added so far.
  void AddAttempts(const std::vector<Details>& attempts);
  int attemptOf(std::size_t entry) const {
    return entry < attemptOf_.size() ? attemptOf_[entry] : -1;
  }
  std::vector<std::size_t> Unpaired() const;

 private:
  std::vector<int> attemptOf_;
  std::vector<bool> paired_;  // by attempt
  std::unordered_map<std::string, std::deque<std::size_t>> attemptsWaiting_;
  std::unordered_map<std::string, std::deque<std::size_t>> recordsWaiting_;
};

// The attempts of a details file kept up as it grows: only what was appended is read, and a
// line still being written waits until it is whole.
class DetailsFile {
 public:
  enum class Change { None, Grew, Replaced };
  // `own` are the details lines of the tests kept in files of their own, read after the file's.
  Change Refresh(const std::string& path, std::string_view own = {});
  const std::vector<Details>& attempts() const { return attempts_; }

 private:
  void Rebuild();  // the file's lines, then those of the own files, each id once

  std::string read_;  // the bytes read, up to the end of the last whole line
  std::string own_;
  std::vector<Details> fromFile_;
  std::vector<Details> fromOwn_;
  std::vector<Details> attempts_;
  std::set<std::string> ids_;
};

// How a class answered one task of one variant.
struct TaskSums {
  int variant = 0;
  int task = 0;
  int answered = 0;
  int right = 0;
  std::array<int, 4> chosen{};  // how often each option was clicked
  int rightOption = 0;          // the right option, 1..4
  double medianSeconds = 0;
  double PercentRight() const { return answered > 0 ? 100.0 * right / answered : 0; }
};

// Per variant and task (variants 1 to 4, tasks 1 to 5, each listed), over the attempts given.
std::vector<TaskSums> AnalyseTasks(const std::vector<Details>& attempts,
                                   const std::vector<std::size_t>& which);
// The task most often answered wrong among those answered (the first among equals); -1 when
// none was answered.
int HardestTask(const std::vector<TaskSums>& tasks);

// The analysis as CSV, as the records' CSV is written: "Вариант;Задание;Ответили;Правильно,
// %;Ответ 1;Ответ 2;Ответ 3;Ответ 4;Правильный ответ;Медиана, с".
std::string TasksCsv(const std::vector<TaskSums>& tasks);

}  // namespace journal
