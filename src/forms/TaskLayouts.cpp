/*
 * Supplies the rectangles of the task windows from two sources that end in the same TaskLayout.
 * For the built-in test, a constant table is expanded once into 20 layouts, which are then looked
 * up by task and variant. For a test file, each task becomes page text, all the pages are laid out
 * together in pixels, and the results are stored in twips. PageGeometryOf turns such a layout back
 * into pixels when its window is built. Both directions use 15 twips a pixel, so a computed
 * rectangle survives the round trip unchanged.
 */
#include "TaskLayouts.h"

#include "content/GiftTest.h"
#include "ui/TaskLook.h"

namespace forms {

namespace {

// Holds only what differs from window to window: three controls have just a position here, and
// Build adds their sizes.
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
  // Left and top stay zero, as Build reads only the width and height from here and takes the
  // position from the row.
  switch (task) {
    case 1:
      // In pixels the prompt is 975 / 15 = 65 high on variants 1 and 2, and 855 / 15 = 57 on the
      // others.
      return {0, 0, 2775, variant <= 2 ? 975 : 855};
    case 2:
      return {0, 0, 3375, 735};
    case 3:
      return {0, 0, 2295, 615};
    case 4:
      return {0, 0, 1815, 855};
    default:
      // Serves task 5, the one task number in kRows without a case of its own.
      return {0, 0, 3015, 975};
  }
}

// The rows cover tasks 1 to 5 of variants 1 to 4 once each, so every slot is filled. A row left
// out would leave rectangles of zero size in its slot, and a repeated one would replace the
// earlier row without a sign.
std::array<TaskLayout, 20> Build() {
  std::array<TaskLayout, 20> layouts{};
  for (const Row& row : kRows) {
    const Twips prompt = PromptSize(row.task, row.variant);
    // The values follow the order of TaskLayout's fields. The option count and client size are not
    // given and keep their defaults. The verdict's 3855 by 735 also stands in
    // TaskWindow::MakeCommonControls, which takes only the position from the layout, so the two
    // places must change together.
    TaskLayout layout{row.task,
                      row.variant,
                      {row.label1Left, row.label1Top, prompt.width, prompt.height},
                      {row.label2Left, row.label2Top, 3855, 735},
                      {row.commandLeft, row.commandTop, 2055, 855},
                      row.ole,
                      std::nullopt,
                      row.options};
    // Zero is a valid left edge, so only a negative value means that there is no placeholder; ole5
    // is then left unset.
    if (row.ole5Left >= 0) {
      layout.ole5 = Twips{row.ole5Left, row.ole5Top, 495, 375};
    }
    // The slot comes from the row's own numbers, not from its place in the table: task 3 of
    // variant 2 goes to (2 - 1) * 5 + 3 - 1 = 7.
    layouts[static_cast<std::size_t>((row.variant - 1) * 5 + row.task - 1)] = layout;
  }
  return layouts;
}

}  // namespace

// The table is built on the first call and kept until the program ends, so the returned reference
// may be held. The task must be 1 to 5 and the variant 1 to 4: the index is not checked, and task
// 6 of variant 1 would give slot 5, which belongs to task 1 of variant 2.
const TaskLayout& TaskLayoutOf(int task, int variant) {
  static const std::array<TaskLayout, 20> layouts = Build();
  return layouts[static_cast<std::size_t>((variant - 1) * 5 + task - 1)];
}

}  // namespace forms

namespace forms {

namespace {

Twips ToTwips(const QRect& r) {
  return {r.left() * kTwipsPerPixel, r.top() * kTwipsPerPixel, r.width() * kTwipsPerPixel,
          r.height() * kTwipsPerPixel};
}

}  // namespace

// Options keep the order of the file, so the position of a text here is also the position of its
// rectangle and, plus one, the option number that a click reports.
formula::TaskPageText TaskPageTextOf(const content::GiftTask& task) {
  const content::QuestionParts parts = content::SplitQuestion(task.prompt);
  formula::TaskPageText text{parts.prompt, parts.standing, {}};
  for (const content::GiftOption& option : task.options) {
    text.options.push_back(content::OptionContent(option.content));
  }
  return text;
}

// Works in two passes, because the layout call takes the texts of the whole test at once: the
// first pass gathers them, the second hands the pages out again.
std::vector<TaskLayout> ComputeTaskLayouts(const content::GiftTest& test) {
  std::vector<formula::TaskPageText> texts;
  for (const content::GiftVariant& variant : test.variants) {
    for (const content::GiftTask& task : variant.tasks) {
      texts.push_back(TaskPageTextOf(task));
    }
  }
  const std::vector<formula::TaskPageGeometry> pages =
      formula::LayOutTaskPages(texts, ui::TaskFonts(), formula::TaskPageRoom());
  std::vector<TaskLayout> layouts;
  // Runs on across variants and pairs pages with tasks, so both passes must walk the test in the
  // same order. With variants of 3 and 2 tasks, page 3 is the first task of the second variant.
  std::size_t at = 0;
  for (const content::GiftVariant& variant : test.variants) {
    // Tasks are numbered from 1 again in each variant, while the variant's number is taken from
    // the file's data, not from its position.
    int number = 0;
    for (std::size_t t = 0; t < variant.tasks.size(); ++t) {
      const formula::TaskPageGeometry& page = pages[at++];
      TaskLayout layout{};
      layout.task = ++number;
      layout.variant = variant.number;
      layout.optionCount = static_cast<int>(page.options.size());
      layout.clientWidth = page.client.width() * kTwipsPerPixel;
      layout.clientHeight = page.client.height() * kTwipsPerPixel;
      layout.label1 = ToTwips(page.prompt);
      layout.ole = ToTwips(page.standing);
      layout.label2 = ToTwips(page.verdict);
      // Slots beyond the page's options keep their empty rectangles; a page with two options fills
      // slots 0 and 1.
      for (std::size_t o = 0; o < page.options.size() && o < layout.options.size(); ++o) {
        layout.options[o] = ToTwips(page.options[o]);
      }
      layout.command1 = ToTwips(page.next);
      layouts.push_back(layout);
    }
  }
  return layouts;
}

// Reverses the conversion in ComputeTaskLayouts. The division loses nothing there, as each
// computed twip value is a multiple of 15: 40 pixels are stored as 600 and come back as 40.
formula::TaskPageGeometry PageGeometryOf(const TaskLayout& layout) {
  formula::TaskPageGeometry page;
  page.prompt = layout.label1.ToPixels();
  page.standing = layout.ole.ToPixels();
  page.verdict = layout.label2.ToPixels();
  page.next = layout.command1.ToPixels();
  // Goes by the option count and not by the size of the array, so that unused slots don't turn
  // into empty options on the page.
  for (int o = 0; o < layout.optionCount; ++o) {
    page.options.push_back(layout.options[static_cast<std::size_t>(o)].ToPixels());
  }
  page.client = QSize(layout.clientWidth / kTwipsPerPixel, layout.clientHeight / kTwipsPerPixel);
  return page;
}

}  // namespace forms
