/*
 * Turns the events of the test's windows into changes of one session record and calls on the host.
 * A sitting goes from a variant choice and an accepted start through a click and a "next" for each
 * task to the results window, and a restart clears it. The record holds the figures the results
 * are built from, while attempt_ gathers the times and answers beside it. The variant has to be
 * set before the start, which refuses a zero one. finished_ decides whether the gathered details
 * may be read.
 */
#include "SessionCore.h"

#include <charconv>
#include <string>

namespace session {

namespace {

// The decimal number a text spells, as a double; 0 when it spells none.
double DecimalValue(const std::string& text) {
  // std::from_chars accepts neither leading spaces nor a plus sign, so both are stepped over
  // first: "  +3" is read from the "3".
  std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) {
    return 0.0;
  }
  if (text[start] == '+') {
    ++start;
  }
  double value = 0.0;
  // Parsing stops at the first character that does not fit, so "3 b" gives 3, and in fixed format
  // "1e2" gives 1. No digits or a value out of range set the error and yield 0. The locale plays
  // no part.
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value,
                                            std::chars_format::fixed);
  return error == std::errc() ? value : 0.0;
}

// The steady clock is not moved when the computer's time is set, so a difference of two readings
// is never negative.
class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point Now() const override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point Steady() const override {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace

const Clock& Clock::System() {
  // Built on the first call and kept until the program ends, so a core may hold the reference for
  // its whole life.
  static const SystemClock clock;
  return clock;
}

void SessionCore::OnRegistrationLoad() {
  session_.TaskWidth = SessionValue::Integer(kTaskWidth);
  session_.TaskHeight = SessionValue::Integer(kTaskHeight);
  session_.TaskLeft = SessionValue::Integer(kTaskLeft);
  session_.TaskTop = SessionValue::Integer(kTaskTop);
}

void SessionCore::OnVariantClick() {
  session_.VariantNo = SessionValue::Double(DecimalValue(host_.GetFieldText(Field::Combo1)));
}

int SessionCore::Variant() const {
  return static_cast<int>(session_.VariantNo.Number());
}

void SessionCore::OnStartClick() {
  // Without this a test with no right answer would leave the count empty, which prints as "" and
  // not as "0". It runs before the checks, so a refused start resets it too.
  session_.CorrectCount = SessionValue::Integer(0);
  session_.Surname = SessionValue::Text(host_.GetFieldText(Field::T1));
  session_.FirstName = SessionValue::Text(host_.GetFieldText(Field::T2));
  session_.Klass = SessionValue::Text(host_.GetFieldText(Field::T3));
  // A variant never chosen is empty and counts as 0, just like a text that spells no number. With
  // the surname missing as well, only this message appears.
  if (session_.VariantNo.EqualsWhole(0)) {
    host_.ShowMessage(std::string(kNoVariantMessage));
    return;
  }
  if (session_.Surname.AsText().empty()) {
    host_.ShowMessage(std::string(kNoSurnameMessage));
    return;
  }
  attempt_ = {};
  attempt_.started = clock_.Now();
  finished_ = false;
  host_.HideWindow(WindowId::Form1());
  host_.ShowWindow(WindowId::Task(1, Variant()));
  // Read after the window is up, so the time spent creating it is not charged to the first answer.
  taskShown_ = clock_.Steady();
}

void SessionCore::OnOptionClick(int task, int variant, int option) {
  host_.SetOptionBorder(WindowId::Task(task, variant), option, true);
  // Has to be stored before CheckAnswer, which takes the choice from the record and not as an
  // argument.
  session_.ChosenOption = SessionValue::Integer(static_cast<std::int16_t>(option));
  CheckAnswer(task, variant);
  attempt_.answers.push_back({task, option,
                              session_.ChosenOption.EqualsWhole(plan_.RightOption(task, variant)),
                              std::chrono::duration<double>(clock_.Steady() - taskShown_).count()});
}

void SessionCore::CheckAnswer(int task, int variant) {
  const WindowId window = WindowId::Task(task, variant);
  // Switching off the whole row keeps a task to one answer; a second click would raise
  // AnsweredCount again.
  for (int option = 1; option <= plan_.OptionCount(task, variant); ++option) {
    host_.SetOptionEnabled(window, option, false);
  }
  host_.SetVerdictVisible(window, true);
  session_.AnsweredCount = session_.AnsweredCount.PlusOne();
  if (session_.ChosenOption.EqualsWhole(plan_.RightOption(task, variant))) {
    session_.CorrectCount = session_.CorrectCount.PlusOne();
    host_.SetVerdictColour(window, kRightColour);
    host_.SetVerdictText(window, std::string(kRightVerdict));
  } else {
    host_.SetVerdictColour(window, kWrongColour);
    host_.SetVerdictText(window, std::string(kWrongVerdict));
  }
  host_.SetNextVisible(window, true);
}

void SessionCore::OnNextClick(int task, int variant) {
  host_.HideWindow(WindowId::Task(task, variant));
  // With five tasks, "next" on task 4 opens task 5, and on task 5 it ends the sitting. The end
  // time and the flag are set before the results window is shown, so Details() already answers
  // while that window loads.
  if (task >= plan_.taskCount) {
    attempt_.finished = clock_.Now();
    finished_ = true;
  }
  host_.ShowWindow(task < plan_.taskCount ? WindowId::Task(task + 1, variant)
                                          : WindowId::Formrez());
  taskShown_ = clock_.Steady();
}

void SessionCore::OnRestartClick() {
  // Read now because VariantNo is zeroed further down, and the loop needs it to find the windows
  // to put back.
  const int variant = Variant();
  // With no valid variant there are no windows to reset: for variant 0, WindowId::Task would
  // compute a negative index.
  if (plan_.HasVariant(variant)) {
    for (int task = 1; task <= plan_.taskCount; ++task) {
      const WindowId window = WindowId::Task(task, variant);
      const int options = plan_.OptionCount(task, variant);
      host_.SetVerdictVisible(window, false);
      for (int option = 1; option <= options; ++option) {
        host_.SetOptionBorder(window, option, false);
      }
      for (int option = 1; option <= options; ++option) {
        host_.SetOptionEnabled(window, option, true);
      }
      host_.SetNextVisible(window, false);
    }
  }
  // OnStartClick does not reset this count, so without this line the next sitting would add to the
  // last one's. The zero in VariantNo makes a start fail until a variant is chosen again.
  session_.AnsweredCount = SessionValue::Integer(0);
  session_.CorrectCount = SessionValue::Integer(0);
  session_.VariantNo = SessionValue::Integer(0);
  finished_ = false;
  attempt_ = {};
  host_.ShowWindow(WindowId::Form1());
  host_.HideWindow(WindowId::Formrez());
  for (Field field : {Field::T1, Field::T2, Field::T3, Field::Combo1}) {
    host_.SetFieldText(field, "");
  }
}

void SessionCore::OnWindowUnload() {
  host_.EndProgram();
}

session::ResultFigures SessionCore::ResultFigures() const {
  session::ResultFigures figures;
  figures.Surname = session_.Surname;
  figures.FirstName = session_.FirstName;
  figures.Klass = session_.Klass;
  figures.VariantNo = session_.VariantNo;
  figures.CorrectCount = session_.CorrectCount;
  // Derived, not counted: 5 answered with 3 right gives 2 wrong.
  figures.IncorrectCount = session_.AnsweredCount - session_.CorrectCount;
  figures.AnsweredCount = session_.AnsweredCount;
  // The built-in rule: the grade is the number right; a scale turns it into a grade of its own.
  figures.Grade = plan_.GradedByCount()
                      ? session_.CorrectCount
                      : SessionValue::Integer(static_cast<std::int16_t>(
                            plan_.Grade(static_cast<int>(session_.CorrectCount.Number()))));
  return figures;
}

std::optional<Sitting> SessionCore::Details() const {
  if (!finished_) {
    return std::nullopt;
  }
  return attempt_;
}

}  // namespace session
