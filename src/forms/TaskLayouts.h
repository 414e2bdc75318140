#pragma once

#include <QRect>

#include <array>
#include <optional>
#include <vector>

#include "content/GiftTest.h"
#include "formula/TaskPage.h"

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

// The layouts of every task window of a test file, by variant and then task, as
// formula::LayOutTaskPages lays out their pages.
std::vector<TaskLayout> ComputeTaskLayouts(const content::GiftTest& test);

// What a test file's task window shows: its question split, its options as they are set.
formula::TaskPageText TaskPageTextOf(const content::GiftTask& task);
// A computed layout in the page's pixels.
formula::TaskPageGeometry PageGeometryOf(const TaskLayout& layout);

}  // namespace forms
