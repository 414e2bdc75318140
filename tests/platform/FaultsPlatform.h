#pragma once

// Between the faults' bookkeeping (Faults.cpp) and the replaced system calls of one platform.

#include <string_view>

#include "Faults.h"

namespace faults::calls {

// What a replaced call does: fail with `error` (when not 0), else make the call (a write of
// half its bytes when `shortWrite`); and end the process after it when `dieAt`.
struct Decision {
  int error = 0;
  bool dieAt = false;
  bool shortWrite = false;
};

// Looks up the faults for a call on `path`; waits or stops here as they say.
Decision Before(Call call, std::string_view path);
// Puts the replacements into the log's table, once.
void Install();
// Ends the process at once, as a power cut or kill -9 would.
[[noreturn]] void Die();

}  // namespace faults::calls
