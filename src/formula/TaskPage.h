#pragma once

// One task of a teacher's test laid out as its window shows it: the prompt wrapped above, the
// standing formulas centred under it, the verdict's place, the options in a row (or two rows
// when one is too wide), "Далее" under them. Every window of a test has one size, the least
// that holds its largest task, within the room; what still does not fit is scaled down, never
// stretched. The pupil's task windows and the teacher's preview are laid out and drawn here.

#include <QFont>
#include <QRect>
#include <QSize>
#include <QSizeF>

#include <vector>

#include "content/GiftTest.h"

class QWidget;

namespace formula {

class RichTextView;

// Text sizes of a test file's task windows, in points: the prompt as the built-in prompts, the
// question's standing formulas and the options larger, as the built-in windows show them.
inline constexpr double kTaskPromptPoints = 13.5;
inline constexpr double kTaskQuestionPoints = 20;
inline constexpr double kTaskOptionPoints = 16;

struct TaskPageFonts {
  QFont prompt;
  QFont standing;
  QFont option;
};

// What a task page shows: the prompt, the standing part (empty for none) and the options as
// they are set.
struct TaskPageText {
  content::RichText prompt;
  content::RichText standing;
  std::vector<content::RichText> options;
};

// A task measured whatever the page's width: the standing part and the largest option,
// unwrapped.
struct TaskMeasure {
  QSizeF standing;
  QSizeF option;
  int optionCount = 0;
};

// A task's parts at a page's width, scaled down as a whole when too tall for the room.
struct TaskSized {
  double prompt = 0;
  double standing = 0;
  double boxWidth = 0;
  double boxHeight = 0;
  int perRow = 0;
  int rows = 0;
  // The page height the task needs.
  double Height() const;
};

// Where each part of one page goes, in device-independent pixels from the client area's top
// left; the standing part's rectangle is empty when there is none.
struct TaskPageGeometry {
  QRect prompt;
  QRect standing;
  QRect verdict;
  QRect next;
  std::vector<QRect> options;
  QSize client;
};

// The client area a page may take: within 1024 × 768 at 100 % with its frame, title and a
// taskbar, and within the primary screen's free area where that is smaller.
QSize TaskPageRoom();

TaskMeasure MeasureTask(const TaskPageText& task, const TaskPageFonts& fonts);
// The pages' width for tasks measured so: as wide as the built-in windows, wider to hold the
// widest standing part or row of options, within the room.
int TaskPageWidth(const std::vector<TaskMeasure>& tasks, QSize room);
TaskSized SizeTask(const TaskPageText& task, const TaskMeasure& measure, const TaskPageFonts& fonts,
                   int width, QSize room);
// The pages' height: the tallest task's, within the room.
int TaskPageHeight(const std::vector<TaskSized>& tasks, QSize room);
TaskPageGeometry PlaceTask(const TaskSized& task, int optionCount, QSize client);

// Every task's page, in the order given, all of one size.
std::vector<TaskPageGeometry> LayOutTaskPages(const std::vector<TaskPageText>& tasks,
                                              const TaskPageFonts& fonts, QSize room);

// The views that draw a page's text on `parent`, in the order they are made: the prompt
// ("Label1"), the standing part ("OLE", hidden when empty) and the options ("OLE1" …, named
// "Ответ N: …" for a screen reader).
struct TaskPageViews {
  RichTextView* prompt = nullptr;
  RichTextView* standing = nullptr;
  std::vector<RichTextView*> options;
};
TaskPageViews MakeTaskPageViews(QWidget* parent, const TaskPageText& text,
                                const TaskPageGeometry& geometry, const TaskPageFonts& fonts);

}  // namespace formula
