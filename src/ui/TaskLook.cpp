/*
 * Builds the task page's prompt, question and option fonts from the window face.
 */
#include "TaskLook.h"

#include "WindowFonts.h"

namespace ui {

formula::TaskPageFonts TaskFonts() {
  return {WindowFont(formula::kTaskPromptPoints), WindowFont(formula::kTaskQuestionPoints),
          WindowFont(formula::kTaskOptionPoints)};
}

}  // namespace ui
