#pragma once

#include <QRect>

#include <array>
#include <optional>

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

// The stored layout of one task window, in twips from the client area's top left.
struct TaskLayout {
  int task;
  int variant;
  Twips label1;               // the prompt
  Twips label2;               // the verdict
  Twips command1;             // "Далее"
  Twips ole;                  // the question
  std::optional<Twips> ole5;  // the placeholder, task 5 only
  std::array<Twips, 4> options;
};

const TaskLayout& TaskLayoutOf(int task, int variant);

// Client area of every window, twips.
inline constexpr int kClientWidth = 8430;
inline constexpr int kClientHeight = 5715;

}  // namespace forms
