#pragma once

// Faults put into the file layer's system calls through the table it calls them by: a call made to
// fail with a system code, to wait, to stop until let go, or to end the process right after it
// returns. The same cases on POSIX (FaultsPosix.cpp) and Windows (FaultsWindows.cpp), each mapped
// onto that system's calls.

#include <string>
#include <string_view>

namespace faults {

enum class Call {
  Open,        // opening a file (not a folder), for any access
  OpenToRead,  // opening a file with reading asked for: what a drop box refuses a pupil
  ListFolder,  // opening a folder to read its entries: what a drop box refuses too
  Read,
  Write,
  Flush,
  Lock,  // taking a lock (letting one go is never made to fail)
  Truncate,
  Close,
  Rename,  // giving a file its final name; the path is the new name
  Remove,
  MakeFolder,
};

struct Fault {
  Call call = Call::Open;
  std::string path;    // only calls on a path that holds this ("/" between folders); empty: any
  int error = 0;       // fails with this system code instead of making the call
  int delayMs = 0;     // waits this long before the call
  bool stuck = false;  // waits until ReleaseStuck() before the call
  int dieAfter = 0;    // ends the process at once after the n-th matching call returns
  bool shortWrites = false;  // a write puts down at most half of what it is given, and says so
};

// Puts a fault in place; several may stand at once. The first that matches a call decides it.
void Inject(const Fault& fault);
// Takes every fault away and lets every stuck call go on.
void ClearFaults();
void ReleaseStuck();
// How many calls have been stuck since the faults were last cleared.
int StuckCalls();

// Reads a fault as the helper programs take it on their command line:
//   CALL[:PATH](=CODE | ~MS | !N | ^ | %)
// e.g. "Flush~250" (each flush waits 250 ms), "Lock=no-locks", "Rename:.moving!1" (dies after the
// first rename to a note), "Open:rez.txt^" (stuck), "Write%" (short writes). CODE is a number or
// one of the names below.
bool ParseFault(std::string_view text, Fault& fault);

// The system's own codes for the cases the tests give, by name: "io", "no-space", "denied",
// "no-locks", "quota", "share-dropped", "path-too-long".
int SystemCode(std::string_view name);

// Clears the faults when a test ends.
struct Scope {
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { ClearFaults(); }
};

}  // namespace faults
