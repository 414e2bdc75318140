/*
 * Works out one common window size for a set of tasks and where each task's parts go in it, then
 * creates the views that show them. Sizes are settled in stages: unwrapped measures of all tasks
 * give the shared width, the width gives each prompt's wrapped height, and the tallest task gives
 * the shared height. Only then are rectangles placed. The views repeat the wrap widths used for
 * measuring, so they break lines as measured and shrink their content where a rectangle is smaller
 * than it.
 */
#include "TaskPage.h"

#include <QGuiApplication>
#include <QRectF>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "RichTextView.h"

namespace formula {

namespace {

// In device-independent pixels; the verdict, "Далее" and the narrowest page as the built-in
// windows have them (3855 × 735, 2055 × 855 and 8430 twips wide).
constexpr int kMargin = 16;
constexpr int kGap = 12;
constexpr int kOptionPad = 10;  // around an option's content, inside its frame
// At 96 dpi a pixel is 15 twips, so 3855 twips make 257 pixels; the other sizes taken from twips
// follow the same way.
constexpr int kVerdictWidth = 257;
constexpr int kVerdictHeight = 49;
constexpr int kNextWidth = 137;
constexpr int kNextHeight = 57;
constexpr int kNarrowest = 562;
constexpr int kWidest = 1000;
constexpr int kTallest = 660;
// Taken off the screen's free area, so that the window's frame fits on it along with the page.
constexpr int kFrameWidth = 16;
constexpr int kFrameHeight = 40;
// The parts every page has: margins, the verdict's place, "Далее" and the gaps between them.
constexpr double kFixed = 2 * kMargin + kVerdictHeight + kNextHeight + 3 * kGap;

// Each side rounded to whole pixels on its own, as the windows place their parts.
QRect Whole(const QRectF& r) {
  // Rounding the width apart from the left edge keeps equal boxes equal: a width of 150.4 is 150
  // wherever the box starts, while rounding both edges could give 150 or 151.
  return QRect(static_cast<int>(std::lround(r.left())), static_cast<int>(std::lround(r.top())),
               static_cast<int>(std::lround(r.width())), static_cast<int>(std::lround(r.height())));
}

// The measured width already holds the view's own option margin; the pad comes on top. A width of
// 80.2 gives 81 + 20 = 101.
double OptionBox(const TaskMeasure& m) {
  return std::ceil(m.option.width()) + 2 * kOptionPad;
}

}  // namespace

// Has to add up the same parts and gaps as PlaceTask(). kFixed covers the gaps above and below the
// verdict and the one above the bottom button; without options, rows - 1 is -1 and takes one of
// these away again.
double TaskSized::Height() const {
  const double gaps = standing > 0 ? kGap : 0;
  return kFixed + gaps + prompt + standing + rows * boxHeight + (rows - 1) * kGap;
}

QSize TaskPageRoom() {
  QSize room(kWidest, kTallest);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free = screen->availableGeometry();
    // A free area of 800 × 600 gives 784 × 560, while a large screen leaves the limits of 1000 ×
    // 660 as they are. Without a screen those limits are used directly.
    room = room.boundedTo(QSize(free.width() - kFrameWidth, free.height() - kFrameHeight));
  }
  return QSize(std::max(room.width(), 200), std::max(room.height(), 200));
}

TaskMeasure MeasureTask(const TaskPageText& task, const TaskPageFonts& fonts) {
  TaskMeasure m;
  m.standing = task.standing.empty()
                   ? QSizeF()
                   : RichTextView::NaturalSize(task.standing, fonts.standing, 0, false);
  m.optionCount = static_cast<int>(task.options.size());
  for (const content::RichText& option : task.options) {
    // Width and height grow separately, so the box may take its width from one option and its
    // height from another. Every option of the task then gets this one size.
    m.option = m.option.expandedTo(RichTextView::NaturalSize(option, fonts.option, 0, true));
  }
  return m;
}

// Finds the width at which all options of every task would stand in one row. Six boxes of 101 need
// 606 + 5 × 12 + 32 = 698; four need only 472, and the minimum of 562 holds. The room's width has
// the last word, so SizeTask() must still cope with rows that don't fit.
int TaskPageWidth(const std::vector<TaskMeasure>& tasks, QSize room) {
  int width = std::min(kNarrowest, room.width());
  for (const TaskMeasure& m : tasks) {
    const double row = m.optionCount * OptionBox(m) + (m.optionCount - 1) * kGap + 2 * kMargin;
    width = std::max(width,
                     static_cast<int>(std::ceil(std::max(row, m.standing.width() + 2 * kMargin))));
  }
  return std::min(width, room.width());
}

TaskSized SizeTask(const TaskPageText& task, const TaskMeasure& m, const TaskPageFonts& fonts,
                   int width, QSize room) {
  const double inner = width - 2 * kMargin;
  TaskSized s;
  s.prompt =
      task.prompt.empty()
          ? 0
          : std::ceil(RichTextView::NaturalSize(task.prompt, fonts.prompt, inner, false).height());
  s.standing = std::ceil(m.standing.height());
  const double box = OptionBox(m);
  s.perRow = m.optionCount;
  if (m.optionCount * box + (m.optionCount - 1) * kGap > inner && m.optionCount > 1) {
    // Half the options, rounded up: five become a row of three and a row of two. There are never
    // more than two rows.
    s.perRow = (m.optionCount + 1) / 2;
  }
  // Without options perRow is 0, and these checks avoid dividing by it.
  s.rows = s.perRow > 0 ? (m.optionCount + s.perRow - 1) / s.perRow : 0;
  // If even two rows are too wide, the boxes narrow to share the row, and the views in them scale
  // their content down.
  s.boxWidth = s.perRow > 0 ? std::min(box, (inner - (s.perRow - 1) * kGap) / s.perRow) : 0;
  s.boxHeight = std::ceil(m.option.height()) + 2 * kOptionPad;
  const double flexible = s.prompt + s.standing + s.rows * s.boxHeight + (s.rows - 1) * kGap;
  const double gaps = s.standing > 0 ? kGap : 0;
  // A task too tall for the room is scaled down as a whole, its text and formulas alike.
  if (kFixed + gaps + flexible > room.height() && flexible > 0) {
    // Margins, verdict and bottom button keep their size, and the rest shares what is left. In a
    // room 660 high with a standing part, 660 - 174 - 12 = 474 remain; parts needing 600 are
    // scaled by 0.79. The scale never goes below 0.3.
    const double scale = std::max(0.3, (room.height() - kFixed - gaps) / flexible);
    s.prompt = std::floor(s.prompt * scale);
    s.standing = std::floor(s.standing * scale);
    s.boxHeight = std::floor(s.boxHeight * scale);
    s.boxWidth = std::floor(s.boxWidth * scale);
  }
  return s;
}

int TaskPageHeight(const std::vector<TaskSized>& tasks, QSize room) {
  double height = 0;
  for (const TaskSized& s : tasks) {
    height = std::max(height, s.Height());
  }
  // Rounded up before it is limited, so a fraction of a pixel is not cut from the tallest task.
  return static_cast<int>(std::min(std::ceil(height), static_cast<double>(room.height())));
}

// Places the parts from the top down, except the bottom button. The option count must be the one
// the task was sized with, since perRow is used as a divisor.
TaskPageGeometry PlaceTask(const TaskSized& s, int optionCount, QSize client) {
  const int width = client.width();
  const double inner = width - 2 * kMargin;
  TaskPageGeometry g;
  g.client = client;
  double y = kMargin;
  g.prompt = Whole(QRectF(kMargin, y, inner, s.prompt));
  y += s.prompt;
  if (s.standing > 0) {
    y += kGap;
    g.standing = Whole(QRectF(kMargin, y, inner, s.standing));
    y += s.standing;
  }
  y += kGap;
  g.verdict = Whole(QRectF((width - kVerdictWidth) / 2.0, y, kVerdictWidth, kVerdictHeight));
  y += kVerdictHeight + kGap;
  for (int o = 0; o < optionCount; ++o) {
    const int row = o / s.perRow;
    // The last row may be shorter and is centred by its own width. With five boxes of 150 on a
    // page 562 wide, the second row holds two, is 312 wide and starts at 125.
    const int inRow = std::min(s.perRow, optionCount - row * s.perRow);
    const double rowWidth = inRow * s.boxWidth + (inRow - 1) * kGap;
    const double x = (width - rowWidth) / 2 + (o % s.perRow) * (s.boxWidth + kGap);
    g.options.push_back(Whole(QRectF(x, y + row * (s.boxHeight + kGap), s.boxWidth, s.boxHeight)));
  }
  // Set from the bottom edge, so the button stays in the same spot on every page of a test,
  // however short the task.
  g.next = Whole(QRectF((width - kNextWidth) / 2.0, client.height() - kMargin - kNextHeight,
                        kNextWidth, kNextHeight));
  return g;
}

std::vector<TaskPageGeometry> LayOutTaskPages(const std::vector<TaskPageText>& tasks,
                                              const TaskPageFonts& fonts, QSize room) {
  std::vector<TaskMeasure> measured;
  measured.reserve(tasks.size());
  for (const TaskPageText& task : tasks) {
    measured.push_back(MeasureTask(task, fonts));
  }
  // All tasks must be measured before this and all sized before the height is taken; the pages
  // share one size only because of these separate passes.
  const int width = TaskPageWidth(measured, room);
  std::vector<TaskSized> sized;
  sized.reserve(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    sized.push_back(SizeTask(tasks[i], measured[i], fonts, width, room));
  }
  const QSize client(width, TaskPageHeight(sized, room));
  std::vector<TaskPageGeometry> pages;
  pages.reserve(tasks.size());
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    pages.push_back(PlaceTask(sized[i], measured[i].optionCount, client));
  }
  return pages;
}

// The views are children of the parent, which deletes them; the returned struct only points to
// them.
TaskPageViews MakeTaskPageViews(QWidget* parent, const TaskPageText& text,
                                const TaskPageGeometry& geometry, const TaskPageFonts& fonts) {
  TaskPageViews views;
  views.prompt =
      new RichTextView(text.prompt, false, fonts.prompt, geometry.prompt.width(), parent);
  views.prompt->setObjectName(QStringLiteral("Label1"));
  views.prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  views.prompt->setGeometry(geometry.prompt);

  // Made even when there is nothing to show, and hidden below, so the pointer is set on every
  // page.
  views.standing = new RichTextView(text.standing, false, fonts.standing, 0, parent);
  views.standing->setObjectName(QStringLiteral("OLE"));
  views.standing->setAlignment(Qt::AlignHCenter | Qt::AlignTop);  // centred under the prompt
  views.standing->setGeometry(geometry.standing);
  // Puts a label before the plain text that the view's constructor has set as its name, so this
  // has to come after construction.
  views.standing->setAccessibleName(QStringLiteral("Выражение: ") +
                                    views.standing->accessibleName());
  views.standing->setVisible(!text.standing.empty());

  // Stops at the shorter list, so text and geometry of different lengths can't lead to reading
  // past the end.
  const std::size_t count = std::min(text.options.size(), geometry.options.size());
  for (std::size_t n = 0; n < count; ++n) {
    auto* view = new RichTextView(text.options[n], true, fonts.option, 0, parent);
    view->setObjectName(QStringLiteral("OLE%1").arg(n + 1));
    view->setGeometry(geometry.options[n]);
    view->setAccessibleName(QStringLiteral("Ответ %1: ").arg(n + 1) + view->accessibleName());
    views.options.push_back(view);
  }
  return views;
}

}  // namespace formula
