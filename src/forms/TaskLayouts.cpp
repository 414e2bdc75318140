#include "TaskLayouts.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "content/GiftTest.h"
#include "formula/RichTextView.h"
#include "ui/WindowFonts.h"

namespace forms {

namespace {

struct Row {
  int task, variant;
  int label1Left, label1Top;
  int label2Left, label2Top;
  int commandLeft, commandTop;
  Twips ole;
  int ole5Left, ole5Top;  // -1 where there is none
  std::array<Twips, 4> options;
};

// One row a window: task, variant, Label1, Label2, Command1, OLE, OLE5 (-1 where there is
// none), then OLE1 to OLE4.
// clang-format off
constexpr Row kRows[] = {
    {1, 1, 600, 360, 2520, 1680, 3120, 4200, {3960, 360, 2055, 975}, -1, -1,
     {{{720, 2760, 1335, 855}, {2520, 2760, 1335, 855}, {4320, 2760, 1335, 855}, {6000, 2760, 1335, 855}}}},
    {2, 1, 240, 360, 3000, 1680, 3600, 4200, {4080, 240, 3615, 1095}, -1, -1,
     {{{1080, 2760, 855, 855}, {2520, 2760, 1815, 735}, {4800, 2760, 1335, 855}, {6360, 2760, 1335, 855}}}},
    {3, 1, 840, 240, 2760, 1440, 3360, 3960, {3600, 120, 3255, 735}, -1, -1,
     {{{120, 2520, 1575, 735}, {1920, 2520, 1815, 735}, {3960, 2520, 1335, 735}, {5520, 2640, 2295, 540}}}},
    {4, 1, 360, 360, 2880, 1680, 3480, 4200, {2400, 240, 3735, 1095}, -1, -1,
     {{{480, 2760, 1215, 735}, {2040, 2760, 1335, 735}, {3720, 2760, 1575, 735}, {5760, 2760, 1455, 780}}}},
    {5, 1, 120, 240, 3360, 1560, 3960, 4080, {3600, 120, 4335, 735}, 2640, 240,
     {{{120, 2640, 1935, 735}, {2280, 2640, 2055, 735}, {4560, 2640, 1575, 735}, {6360, 2640, 1935, 705}}}},
    {1, 2, 360, 240, 2280, 1560, 2880, 4080, {3720, 240, 2055, 975}, -1, -1,
     {{{480, 2640, 1335, 855}, {2280, 2640, 1335, 855}, {4080, 2640, 1335, 855}, {5760, 2640, 1335, 855}}}},
    {2, 2, 0, 360, 2760, 1680, 3360, 4200, {3840, 240, 3615, 855}, -1, -1,
     {{{240, 2760, 975, 735}, {1320, 2760, 1815, 735}, {3360, 2760, 1335, 735}, {5040, 2760, 2415, 735}}}},
    {3, 2, 720, 240, 2640, 1440, 3240, 3960, {3480, 120, 3255, 735}, -1, -1,
     {{{360, 2640, 1455, 375}, {2160, 2640, 1335, 495}, {3840, 2640, 1095, 495}, {5400, 2640, 1935, 540}}}},
    {4, 2, 0, 240, 2520, 1560, 3120, 4080, {2040, 120, 3735, 1095}, -1, -1,
     {{{600, 2640, 855, 615}, {2040, 2640, 735, 615}, {3360, 2640, 1095, 615}, {5400, 2640, 735, 585}}}},
    {5, 2, 120, 120, 3240, 1440, 3840, 3960, {3480, 0, 4335, 735}, 2640, 120,
     {{{0, 2520, 1935, 735}, {2160, 2520, 2055, 735}, {4440, 2520, 1575, 735}, {6240, 2520, 1935, 705}}}},
    {1, 3, 0, 0, 1920, 1320, 2520, 3840, {3360, 120, 2055, 855}, -1, -1,
     {{{120, 2400, 1335, 855}, {1920, 2400, 1335, 855}, {3720, 2400, 1335, 855}, {5400, 2400, 1335, 855}}}},
    {2, 3, 0, 120, 2760, 1440, 3360, 3960, {3480, 0, 3615, 855}, -1, -1,
     {{{240, 2520, 1215, 735}, {1920, 2520, 1215, 735}, {3600, 2520, 1335, 735}, {5640, 2520, 1215, 735}}}},
    {3, 3, 360, 120, 2280, 1320, 2880, 3840, {3120, 0, 3255, 735}, -1, -1,
     {{{360, 2520, 1455, 375}, {2040, 2520, 1335, 375}, {3600, 2520, 1095, 375}, {4920, 2520, 1215, 345}}}},
    {4, 3, 0, 120, 2520, 1440, 3120, 3960, {2040, 0, 3735, 1095}, -1, -1,
     {{{360, 2520, 1335, 735}, {2160, 2520, 1335, 495}, {3960, 2520, 1215, 735}, {5400, 2520, 1215, 735}}}},
    {5, 3, 120, 0, 3240, 1440, 3840, 3960, {3480, 0, 4335, 735}, 2640, 0,
     {{{120, 2520, 1695, 495}, {2280, 2520, 1695, 495}, {4200, 2520, 1215, 495}, {5760, 2520, 1335, 465}}}},
    {1, 4, 0, 0, 1920, 1320, 2520, 3840, {3360, 120, 2055, 855}, -1, -1,
     {{{120, 2400, 1335, 855}, {1920, 2400, 1335, 855}, {3720, 2400, 1095, 855}, {5280, 2400, 1095, 855}}}},
    {2, 4, 0, 120, 2760, 1440, 3360, 3960, {3840, 0, 3615, 1095}, -1, -1,
     {{{1080, 2520, 855, 855}, {2400, 2520, 855, 855}, {3840, 2520, 975, 855}, {5280, 2520, 1335, 855}}}},
    {3, 4, 720, 120, 2640, 1320, 3240, 3840, {3480, 0, 3255, 735}, -1, -1,
     {{{360, 2400, 975, 735}, {1560, 2400, 975, 735}, {2760, 2400, 2055, 735}, {5160, 2400, 1695, 705}}}},
    {4, 4, 0, 120, 2520, 1440, 3120, 3960, {2040, 0, 3735, 1095}, -1, -1,
     {{{240, 2520, 1215, 615}, {1920, 2520, 1215, 735}, {3600, 2520, 855, 855}, {5400, 2520, 735, 900}}}},
    {5, 4, 0, 0, 3120, 1440, 3720, 3960, {3360, 0, 4335, 735}, 2520, 0,
     {{{120, 2520, 1815, 735}, {2160, 2520, 1695, 735}, {4080, 2520, 1335, 735}, {5640, 2520, 1455, 705}}}},
};
// clang-format on

// Size of Label1 by task; task 1 is lower on variants 3 and 4.
Twips PromptSize(int task, int variant) {
  switch (task) {
    case 1:
      return {0, 0, 2775, variant <= 2 ? 975 : 855};
    case 2:
      return {0, 0, 3375, 735};
    case 3:
      return {0, 0, 2295, 615};
    case 4:
      return {0, 0, 1815, 855};
    default:
      return {0, 0, 3015, 975};
  }
}

std::array<TaskLayout, 20> Build() {
  std::array<TaskLayout, 20> layouts{};
  for (const Row& row : kRows) {
    const Twips prompt = PromptSize(row.task, row.variant);
    TaskLayout layout{row.task,
                      row.variant,
                      {row.label1Left, row.label1Top, prompt.width, prompt.height},
                      {row.label2Left, row.label2Top, 3855, 735},
                      {row.commandLeft, row.commandTop, 2055, 855},
                      row.ole,
                      std::nullopt,
                      row.options};
    if (row.ole5Left >= 0) {
      layout.ole5 = Twips{row.ole5Left, row.ole5Top, 495, 375};
    }
    layouts[static_cast<std::size_t>((row.variant - 1) * 5 + row.task - 1)] = layout;
  }
  return layouts;
}

}  // namespace

const TaskLayout& TaskLayoutOf(int task, int variant) {
  static const std::array<TaskLayout, 20> layouts = Build();
  return layouts[static_cast<std::size_t>((variant - 1) * 5 + task - 1)];
}

}  // namespace forms

namespace forms {

namespace {

// A test file's window, in device-independent pixels.
constexpr int kMargin = 16;
constexpr int kGap = 12;
constexpr int kOptionPad = 10;  // around an option's content, inside its frame
constexpr int kVerdictWidth = 3855 / kTwipsPerPixel;
constexpr int kVerdictHeight = 735 / kTwipsPerPixel;
constexpr int kNextWidth = 2055 / kTwipsPerPixel;
constexpr int kNextHeight = 855 / kTwipsPerPixel;
constexpr int kNarrowest = kClientWidth / kTwipsPerPixel;  // as wide as the built-in windows
// The client area a window may take: within 1024 × 768 at 100 % with its frame and title and
// a taskbar, and within the screen's free area where that is smaller.
constexpr int kWidest = 1000;
constexpr int kTallest = 660;
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;

Twips ToTwips(const QRectF& r) {
  return {static_cast<int>(std::lround(r.left())) * kTwipsPerPixel,
          static_cast<int>(std::lround(r.top())) * kTwipsPerPixel,
          static_cast<int>(std::lround(r.width())) * kTwipsPerPixel,
          static_cast<int>(std::lround(r.height())) * kTwipsPerPixel};
}

struct Measured {
  QSizeF standing;  // the standing formulas, unwrapped
  QSizeF option;    // the largest option's content, unwrapped
  int optionCount = 0;
};

}  // namespace

std::vector<TaskLayout> ComputeTaskLayouts(const content::GiftTest& test) {
  const QFont promptFont = ui::WindowFont(kFilePromptPoints);
  const QFont questionFont = ui::WindowFont(kFileQuestionPoints);
  const QFont optionFont = ui::WindowFont(kFileOptionPoints);

  QSize room(kWidest, kTallest);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    room = room.boundedTo(QSize(free.width() - kFrameWidth, free.height() - kFrameHeight));
  }
  const int widest = std::max(room.width(), 200);
  const int tallest = std::max(room.height(), 200);

  // Measures every task, then widens the windows to hold the widest standing formula or row of
  // options, as far as the room allows.
  std::vector<Measured> measured;
  int width = std::min(kNarrowest, widest);
  for (const content::GiftVariant& variant : test.variants) {
    for (const content::GiftTask& task : variant.tasks) {
      const content::QuestionParts parts = content::SplitQuestion(task.prompt);
      Measured m;
      m.standing = parts.standing.empty()
                       ? QSizeF()
                       : formula::RichTextView::NaturalSize(parts.standing, questionFont, 0, false);
      m.optionCount = static_cast<int>(task.options.size());
      for (const content::GiftOption& option : task.options) {
        m.option = m.option.expandedTo(formula::RichTextView::NaturalSize(
            content::OptionContent(option.content), optionFont, 0, true));
      }
      const double box = std::ceil(m.option.width()) + 2 * kOptionPad;
      const double row = m.optionCount * box + (m.optionCount - 1) * kGap + 2 * kMargin;
      width = std::max(
          width, static_cast<int>(std::ceil(std::max(row, m.standing.width() + 2 * kMargin))));
      measured.push_back(m);
    }
  }
  width = std::min(width, widest);
  const double inner = width - 2 * kMargin;

  // Then the heights at that width, and one height for all, the tallest task's.
  struct Sized {
    double prompt, standing, boxWidth, boxHeight;
    int perRow, rows;
  };
  std::vector<Sized> sized;
  double height = 0;
  std::size_t at = 0;
  for (const content::GiftVariant& variant : test.variants) {
    for (const content::GiftTask& task : variant.tasks) {
      const Measured& m = measured[at++];
      Sized s{};
      const content::QuestionParts parts = content::SplitQuestion(task.prompt);
      s.prompt =
          parts.prompt.empty()
              ? 0
              : std::ceil(formula::RichTextView::NaturalSize(parts.prompt, promptFont, inner, false)
                              .height());
      s.standing = std::ceil(m.standing.height());
      const double box = std::ceil(m.option.width()) + 2 * kOptionPad;
      s.perRow = m.optionCount;
      if (m.optionCount * box + (m.optionCount - 1) * kGap > inner && m.optionCount > 1) {
        s.perRow = (m.optionCount + 1) / 2;
      }
      s.rows = (m.optionCount + s.perRow - 1) / s.perRow;
      s.boxWidth = std::min(box, (inner - (s.perRow - 1) * kGap) / s.perRow);
      s.boxHeight = std::ceil(m.option.height()) + 2 * kOptionPad;
      sized.push_back(s);
    }
  }
  const double fixed = 2 * kMargin + kVerdictHeight + kNextHeight + 3 * kGap;
  for (Sized& s : sized) {
    const double flexible = s.prompt + s.standing + s.rows * s.boxHeight + (s.rows - 1) * kGap;
    const double gaps = s.standing > 0 ? kGap : 0;
    // A task too tall for the room is scaled down as a whole, its text and formulas alike.
    if (fixed + gaps + flexible > tallest && flexible > 0) {
      const double scale = std::max(0.3, (tallest - fixed - gaps) / flexible);
      s.prompt = std::floor(s.prompt * scale);
      s.standing = std::floor(s.standing * scale);
      s.boxHeight = std::floor(s.boxHeight * scale);
      s.boxWidth = std::floor(s.boxWidth * scale);
    }
    height = std::max(
        height, fixed + gaps + s.prompt + s.standing + s.rows * s.boxHeight + (s.rows - 1) * kGap);
  }
  height = std::min(std::ceil(height), static_cast<double>(tallest));

  std::vector<TaskLayout> layouts;
  at = 0;
  for (const content::GiftVariant& variant : test.variants) {
    int number = 0;
    for (const content::GiftTask& task : variant.tasks) {
      const Sized& s = sized[at++];
      TaskLayout layout{};
      layout.task = ++number;
      layout.variant = variant.number;
      layout.optionCount = static_cast<int>(task.options.size());
      layout.clientWidth = width * kTwipsPerPixel;
      layout.clientHeight = static_cast<int>(height) * kTwipsPerPixel;
      double y = kMargin;
      layout.label1 = ToTwips(QRectF(kMargin, y, inner, s.prompt));
      y += s.prompt;
      if (s.standing > 0) {
        y += kGap;
        layout.ole = ToTwips(QRectF(kMargin, y, inner, s.standing));
        y += s.standing;
      }
      y += kGap;
      layout.label2 =
          ToTwips(QRectF((width - kVerdictWidth) / 2.0, y, kVerdictWidth, kVerdictHeight));
      y += kVerdictHeight + kGap;
      for (int o = 0; o < layout.optionCount; ++o) {
        const int row = o / s.perRow;
        const int inRow = std::min(s.perRow, layout.optionCount - row * s.perRow);
        const double rowWidth = inRow * s.boxWidth + (inRow - 1) * kGap;
        const double x = (width - rowWidth) / 2 + (o % s.perRow) * (s.boxWidth + kGap);
        layout.options[static_cast<std::size_t>(o)] =
            ToTwips(QRectF(x, y + row * (s.boxHeight + kGap), s.boxWidth, s.boxHeight));
      }
      layout.command1 = ToTwips(QRectF((width - kNextWidth) / 2.0, height - kMargin - kNextHeight,
                                       kNextWidth, kNextHeight));
      layouts.push_back(layout);
    }
  }
  return layouts;
}

}  // namespace forms
