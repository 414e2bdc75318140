#include "AnswerKey.h"

#include "WindowId.h"

namespace session {

namespace {
// Rows are tasks, columns variants.
constexpr int kKey[kTaskCount][kVariantCount] = {
    {2, 3, 4, 2},  // task 1
    {4, 2, 2, 3},  // task 2
    {2, 1, 3, 2},  // task 3
    {1, 4, 1, 3},  // task 4
    {3, 3, 4, 1},  // task 5
};
}  // namespace

int AnswerKey(int task, int variant) {
  return kKey[task - 1][variant - 1];
}

}  // namespace session
