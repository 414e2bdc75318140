/*
 * Keeps a list of faults and decides, before a system call is made, how that call should
 * misbehave. Tests add faults with Inject, directly or from text read by ParseFault, and the
 * hooked calls ask Before, which returns a decision, sleeps, or blocks until released. One mutex
 * guards the list and the counters, and a change of generation is what wakes the blocked calls.
 */
#include "Faults.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "FaultsPlatform.h"

namespace faults {

namespace {

struct Standing {
  Fault fault;
  // Calls this fault has applied to so far, compared with dieAfter.
  int matched = 0;
};

struct Faults {
  std::mutex mutex;
  std::condition_variable released;
  std::vector<Standing> standing;
  unsigned generation = 0;  // counts ReleaseStuck calls
  int stuck = 0;
};

Faults& State() {
  static Faults* faults = new Faults;  // never destroyed: a stuck call may outlive main
  return *faults;
}

// An empty part matches any path; otherwise it may stand anywhere in it.
bool Holds(std::string_view path, std::string_view part) {
  return part.empty() || path.find(part) != std::string_view::npos;
}

}  // namespace

void Inject(const Fault& fault) {
  calls::Install();
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.standing.push_back({fault, 0});
}

// Also moves the generation on, so blocked calls wake, and sets the stuck count back to 0.
void ClearFaults() {
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.standing.clear();
  f.stuck = 0;
  ++f.generation;
  f.released.notify_all();
}

// Drops only the stuck faults, so later calls do not block again; errors and delays stay. The
// stuck count is kept.
void ReleaseStuck() {
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  for (auto it = f.standing.begin(); it != f.standing.end();) {
    it = it->fault.stuck ? f.standing.erase(it) : it + 1;
  }
  ++f.generation;
  f.released.notify_all();
}

int StuckCalls() {
  Faults& f = State();
  std::lock_guard<std::mutex> lock(f.mutex);
  return f.stuck;
}

namespace calls {

// The first fault that fits the call and path decides alone; later ones are neither applied nor
// counted.
Decision Before(Call call, std::string_view path) {
  Faults& f = State();
  std::unique_lock<std::mutex> lock(f.mutex);
  for (std::size_t i = 0; i < f.standing.size(); ++i) {
    Standing& s = f.standing[i];
    if (s.fault.call != call || !Holds(path, s.fault.path)) {
      continue;
    }
    ++s.matched;
    Decision decision;
    decision.error = s.fault.error;
    // Equality, not "at least": with dieAfter 2 only the second matching call dies.
    decision.dieAt = s.fault.dieAfter > 0 && s.matched == s.fault.dieAfter;
    decision.shortWrite = s.fault.shortWrites;
    if (s.fault.stuck) {
      ++f.stuck;
      // Taken under the lock, so a release after this point cannot be missed, and waking without
      // one goes back to waiting. The result is then an empty decision, as s may no longer exist.
      const unsigned generation = f.generation;
      f.released.wait(lock, [&f, generation] { return f.generation != generation; });
      return {};
    }
    if (s.fault.delayMs > 0) {
      // Copied before unlocking, because another thread may change the list during the sleep.
      // Other calls go on meanwhile.
      const auto delay = std::chrono::milliseconds(s.fault.delayMs);
      lock.unlock();
      std::this_thread::sleep_for(delay);
    }
    return decision;
  }
  return {};
}

}  // namespace calls

// Reads "Call:path" followed by a mark and a value. "Write:rez.txt~100" gives the call Write, the
// path rez.txt and a delay of 100 ms. On false, fault may already have been changed.
bool ParseFault(std::string_view text, Fault& fault) {
  static constexpr std::pair<std::string_view, Call> kCalls[] = {
      {"Open", Call::Open},     {"OpenToRead", Call::OpenToRead}, {"ListFolder", Call::ListFolder},
      {"Read", Call::Read},     {"Write", Call::Write},           {"Flush", Call::Flush},
      {"Lock", Call::Lock},     {"Truncate", Call::Truncate},     {"Close", Call::Close},
      {"Rename", Call::Rename}, {"Remove", Call::Remove},         {"MakeFolder", Call::MakeFolder}};
  // The first mark ends the path, so a path cannot contain one of these characters.
  const std::size_t how = text.find_first_of("=~!^%");
  if (how == std::string_view::npos) {
    return false;
  }
  std::string_view head = text.substr(0, how);
  const std::string_view value = text.substr(how + 1);
  fault = {};
  if (const std::size_t colon = head.find(':'); colon != std::string_view::npos) {
    fault.path = std::string(head.substr(colon + 1));
    head = head.substr(0, colon);
  }
  bool known = false;
  for (const auto& [name, call] : kCalls) {
    if (head == name) {
      fault.call = call;
      known = true;
    }
  }
  const auto number = [&value](int& out) {
    const auto parsed = std::from_chars(value.data(), value.data() + value.size(), out);
    // The whole value must be a number, so "100ms" is refused.
    return parsed.ec == std::errc() && parsed.ptr == value.data() + value.size();
  };
  switch (text[how]) {
    case '=':
      // Not a number, so it is looked up as a named error; a code of 0 is refused.
      if (!number(fault.error)) {
        fault.error = SystemCode(value);
      }
      return known && fault.error != 0;
    case '~':
      return known && number(fault.delayMs);
    case '!':
      return known && number(fault.dieAfter) && fault.dieAfter > 0;
    case '%':
      fault.shortWrites = true;
      return known && value.empty();
    // Only '^' is left here.
    default:
      fault.stuck = true;
      return known && value.empty();
  }
}

}  // namespace faults
