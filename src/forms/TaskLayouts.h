#pragma once

#include <QRect>

#include <array>
#include <optional>
#include <vector>

#include "content/GiftTest.h"

namespace forms {

inline constexpr int kTwipsPerPixel = 15;  // at 96 DPI; Qt scales device-independent pixels

struct Twips {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  QRect ToPixels() const {
    return QRect(left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
                 height / kTwipsPerPixel);
  }
};

// Client area of every window of the built-in test, twips.
inline constexpr int kClientWidth = 8430;
inline constexpr int kClientHeight = 5715;

// The layout of one task window, in twips from the client area's top left: stored for the
// built-in test, computed for a teacher's test file.
struct TaskLayout {
  int task;
  int variant;
  Twips label1;               // the prompt
  Twips label2;               // the verdict
  Twips command1;             // "Далее"
  Twips ole;                  // the question; empty when a test file's question has no formula
  std::optional<Twips> ole5;  // the placeholder, task 5 only
  std::array<Twips, 4> options;
  int optionCount = 4;
  // A computed layout's client area; the built-in windows take theirs from the session record.
  int clientWidth = kClientWidth;
  int clientHeight = kClientHeight;
};

const TaskLayout& TaskLayoutOf(int task, int variant);

// Text sizes of a test file's task windows, in points: the prompt as the built-in prompts, the
// question's standing formulas and the options larger, as the built-in windows show them.
inline constexpr double kFilePromptPoints = 13.5;
inline constexpr double kFileQuestionPoints = 20;
inline constexpr double kFileOptionPoints = 16;

// The layouts of every task window of a test file, by variant and then task: the prompt
// wrapped above, the question's standing formulas centred under it, the verdict's place, the
// options in a row (or two rows when one is too wide), "Далее" under them. Every window of the
// test has one size, the least that holds its largest task, within 1024 × 768 at 100 %; what
// still does not fit is scaled down, never stretched.
std::vector<TaskLayout> ComputeTaskLayouts(const content::GiftTest& test);

}  // namespace forms
