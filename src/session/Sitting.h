#pragma once

// What the core notes of one sitting besides its figures: when it began and ended, and each
// answer with the time it took.

#include <chrono>
#include <optional>
#include <vector>

namespace session {

// Where the core reads the time: the wall clock for when a test began and ended, a steady one
// for how long each answer took. Tests give a clock of their own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::chrono::system_clock::time_point Now() const = 0;
  virtual std::chrono::steady_clock::time_point Steady() const = 0;
  // The computer's clocks.
  static const Clock& System();
};

struct Answer {
  int task = 0;    // 1..5
  int chosen = 0;  // the option clicked, 1..4
  bool right = false;
  double seconds = 0;  // from the task window's appearance to the click
};

struct Sitting {
  std::chrono::system_clock::time_point started;   // registration accepted
  std::chrono::system_clock::time_point finished;  // the results window shown
  std::vector<Answer> answers;                     // in the order answered
};

}  // namespace session
