/*
 * Turns a journal record and, when there are any, its recorded answers into the page shown for one
 * attempt. DescribeAttempt first fills in the name, class and figures, which need no answers, and
 * stops there when the details are null. Otherwise VariantFitting decides whether the answers can
 * be set against the test's tasks or only be told as numbers, and one page task is made for each
 * number from 1 up.
 */
#include "Attempt.h"

#include <cmath>

#include "Columns.h"

namespace journal {

namespace {

// The variant of the test the answers were given on, when they fit it; null otherwise.
const content::GiftVariant* VariantFitting(const content::GiftTest* test,
                                           const record::Details& details) {
  if (test == nullptr) {
    return nullptr;
  }
  const content::GiftVariant* variant = nullptr;
  for (const content::GiftVariant& v : test->variants) {
    if (v.number == details.variant) {
      variant = &v;
    }
  }
  if (variant == nullptr || variant->tasks.empty()) {
    return nullptr;
  }
  const auto tasks = static_cast<int>(variant->tasks.size());
  // Fewer answers than tasks still fit; the tasks left over appear on the page without an answer.
  if (static_cast<int>(details.answers.size()) > tasks) {
    return nullptr;
  }
  for (const session::Answer& answer : details.answers) {
    if (answer.task < 1 || answer.task > tasks) {
      return nullptr;
    }
    const content::GiftTask& task = variant->tasks[static_cast<std::size_t>(answer.task - 1)];
    // With 3 as the right option, an answer choosing 3 must be marked right and one choosing 2
    // wrong. A single disagreement rejects the variant for the whole attempt, so tasks are not
    // drawn beside answers given on different ones.
    if (answer.chosen < 1 || answer.chosen > static_cast<int>(task.options.size()) ||
        answer.right != (answer.chosen == task.RightOption())) {
      return nullptr;
    }
  }
  return variant;
}

std::string FiguresLine(const Entry& entry) {
  return "Верных ответов: " + std::to_string(entry.record.right) +
         ", неверных: " + std::to_string(entry.record.wrong) +
         ", всего: " + std::to_string(entry.record.total);
}

}  // namespace

std::string SecondsText(double seconds) {
  if (seconds < 0.5) {
    return "меньше 1 с";
  }
  return std::to_string(std::lround(seconds)) + " с";
}

std::string DurationText(double seconds) {
  // The unit is chosen after rounding, so 59.6 gives "1 мин 0 с" and not "60 с", while 59.4 stays
  // "59 с".
  const long whole = std::lround(seconds);
  if (whole < 60) {
    return SecondsText(seconds);
  }
  return std::to_string(whole / 60) + " мин " + std::to_string(whole % 60) + " с";
}

AttemptPage DescribeAttempt(const Document& document, const Entry& entry,
                            const record::Details* details, const content::GiftTest* test) {
  AttemptPage page;
  page.pupil = CellText(document, entry, Column::Surname);
  const std::string firstName = CellText(document, entry, Column::FirstName);
  if (!firstName.empty()) {
    page.pupil += " " + firstName;
  }
  page.klass = CellText(document, entry, Column::Klass);
  page.facts.push_back("Вариант " + std::to_string(entry.record.variant));
  if (details != nullptr) {
    std::string when = details->Date();
    if (!when.empty()) {
      when += ", начало в " + details->StartTime();
    }
    const double seconds = details->Seconds();
    // A negative duration is left out. The wording depends on whether a date came before it, since
    // the duration may have to open the line itself.
    if (seconds >= 0) {
      when += (when.empty() ? "Длительность " : ", длительность ") + DurationText(seconds);
    }
    if (!when.empty()) {
      page.facts.push_back(when);
    }
  }
  page.facts.push_back(FiguresLine(entry));
  page.facts.push_back("Оценка: " + std::to_string(entry.record.grade));

  if (details == nullptr) {
    page.shown = AttemptShown::Figures;
    page.note =
        "Ответы этой попытки не записаны: в файле попыток (rez.jsonl) нет её строки. Известны "
        "только итоги из файла результатов: число верных и неверных ответов, их сумма и оценка.";
    return page;
  }

  const content::GiftVariant* variant = VariantFitting(test, *details);
  page.shown = variant != nullptr ? AttemptShown::Tasks : AttemptShown::Numbers;
  if (variant == nullptr) {
    page.note = test == nullptr
                    ? "Файл теста этой попытки не найден: ответы показаны номерами, без заданий."
                    : "Ответы этой попытки не сходятся с заданиями теста: они показаны номерами, "
                      "без заданий.";
  }
  // Without a fitting variant the highest task number answered sets the length: answers to tasks 1
  // and 3 give three rows, the second with no option chosen. A fitting variant replaces this with
  // its own count, so unanswered tasks at the end are listed too.
  int tasks = 0;
  for (const session::Answer& answer : details->answers) {
    tasks = std::max(tasks, answer.task);
  }
  if (variant != nullptr) {
    tasks = static_cast<int>(variant->tasks.size());
  }
  for (int number = 1; number <= tasks; ++number) {
    AttemptTask task;
    task.number = number;
    // The loop runs to the end, so when a task was answered twice the later answer in the list is
    // the one shown.
    for (const session::Answer& answer : details->answers) {
      if (answer.task == number) {
        task.chosen = answer.chosen;
        task.right = answer.right;
        task.seconds = answer.seconds;
      }
    }
    if (variant != nullptr) {
      task.content = &variant->tasks[static_cast<std::size_t>(number - 1)];
      // The key comes from the test when the variant fits. Otherwise only a right answer reveals
      // it, and after a wrong one it stays 0.
      task.key = task.content->RightOption();
    } else if (task.right) {
      task.key = task.chosen;
    }
    page.tasks.push_back(task);
  }
  return page;
}

}  // namespace journal
