/*
 * Holds the path helpers and the retry pause that do not depend on the platform's system calls.
 */
#include "LogFile.h"

#include <algorithm>
#include <thread>

namespace resultlog::file {

std::string Join(const std::string& dir, const std::string& name) {
  // '/' counts as a separator on Windows too, so none is doubled.
  if (!dir.empty() && (dir.back() == Separator() || dir.back() == '/')) {
    return dir + name;
  }
  return dir + Separator() + name;
}

std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  // A path without a separator comes back whole; one ending in a separator gives an empty name.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

Backoff::Backoff(Deadline deadline)
    : deadline_(deadline),
      random_(static_cast<unsigned>(
          std::hash<std::thread::id>{}(std::this_thread::get_id()) ^
          static_cast<std::size_t>(std::chrono::steady_clock::now().time_since_epoch().count()))) {}

bool Backoff::Wait() {
  const auto now = std::chrono::steady_clock::now();
  if (now >= deadline_) {
    return false;
  }
  // The first pause falls between 250 and 750 µs; the base then grows by half up to 50 ms.
  std::uniform_real_distribution<double> spread(0.5, 1.5);
  const auto pause = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::duration<double, std::micro>(pauseUs_ * spread(random_)));
  // Cut to the time left, so the sleep does not aim past the deadline; the next call then returns
  // false.
  std::this_thread::sleep_for(
      std::min<std::chrono::steady_clock::duration>(pause, deadline_ - now));
  pauseUs_ = std::min(pauseUs_ * 1.5, 50000.0);
  return true;
}

}  // namespace resultlog::file
