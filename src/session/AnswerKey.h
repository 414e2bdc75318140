#pragma once

namespace session {

// Number (1..4) of the right option of task 1..5 in variant 1..4.
int AnswerKey(int task, int variant);

}  // namespace session
