/*
 * Drives SessionCore through the events of a sitting, with a recording host in place of real
 * windows and a clock moved by hand. The usual path is registration, variant pick, start click, an
 * option click and a next click for each of five tasks, the results window, then restart. The
 * fixture's helpers send those events and check that one window is visible after each step. Tests
 * then compare the host's call log and window looks, the session's values, and the figures and
 * details the core reports. Many tests clear the log just before the event they examine, so that
 * it holds that event's calls alone.
 */
#include "session/SessionCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "RecordingHost.h"
#include "session/AnswerKey.h"

namespace session {
namespace {

using testing::RecordingHost;

// A clock that moves only when the test moves it.
class FakeClock : public Clock {
 public:
  // Both readings are built on the same elapsed time, so the wall-clock length of a sitting and
  // the steady-clock seconds of its answers can be compared exactly.
  std::chrono::system_clock::time_point Now() const override { return wall_ + elapsed_; }
  std::chrono::steady_clock::time_point Steady() const override {
    return std::chrono::steady_clock::time_point{} + elapsed_;
  }
  void Advance(std::chrono::milliseconds by) { elapsed_ += by; }
  // Stays put while Now() moves. It equals a sitting's start as long as nothing advances the clock
  // before the start click.
  std::chrono::system_clock::time_point start() const { return wall_; }

 private:
  std::chrono::system_clock::time_point wall_ =
      std::chrono::system_clock::from_time_t(1797837303);  // 21.12.2026, 10:15:03 Moscow time
  std::chrono::milliseconds elapsed_{0};
};

// Drives the core as the window layer does and checks after every event that exactly one
// window is visible.
class SessionFlow : public ::testing::Test {
 protected:
  // The core gets its load event before the first window is shown. The log is emptied last, so
  // tests do not see the calls of the set-up.
  void SetUp() override {
    core.OnRegistrationLoad();
    host.ShowWindow(WindowId::Form1());
    host.calls.clear();
  }

  // The size is asserted first because begin() of an empty set must not be dereferenced. A failed
  // ASSERT leaves just this helper, and the calling test goes on.
  void ExpectOneVisible(WindowId expected) {
    ASSERT_EQ(host.visible.size(), 1u);
    EXPECT_EQ(host.visible.begin()->Name(), expected.Name());
  }

  // Typing alone changes the field's text; the click event is what makes the core take the
  // variant. Form1 must be the visible window.
  void Pick(const std::string& item) {
    host.Type(Field::Combo1, item);
    core.OnVariantClick();
    ExpectOneVisible(WindowId::Form1());
  }

  void Register(const std::string& surname, const std::string& firstName = "Бббб",
                const std::string& klass = "7б") {
    host.Type(Field::T1, surname);
    host.Type(Field::T2, firstName);
    host.Type(Field::T3, klass);
  }

  // Each task is looked at for `task` times 1.5 seconds before the click, and the next button
  // is clicked 0.7 seconds later.
  void Answer(int task, int variant, int option) {
    // Over tasks 1 to 5 this gives 1.5 × 15 = 22.5 seconds of looking and 5 × 0.7 = 3.5 seconds of
    // waiting, 26 seconds in all.
    clock.Advance(std::chrono::milliseconds(1500 * task));
    core.OnOptionClick(task, variant, option);
    clock.Advance(std::chrono::milliseconds(700));
    ExpectOneVisible(WindowId::Task(task, variant));
    core.OnNextClick(task, variant);
    ExpectOneVisible(task < kTaskCount ? WindowId::Task(task + 1, variant) : WindowId::Formrez());
  }

  // A whole test from the start click to the results window.
  void TakeTest(int variant, const std::array<int, kTaskCount>& answers) {
    // Has to begin on the registration window, so a second test in the same fixture needs
    // Restart() first.
    Register("Аааа");
    Pick(std::to_string(variant));
    core.OnStartClick();
    ExpectOneVisible(WindowId::Task(1, variant));
    for (int task = 1; task <= kTaskCount; ++task) {
      Answer(task, variant, answers[task - 1]);
    }
  }

  void Restart() {
    core.OnRestartClick();
    ExpectOneVisible(WindowId::Form1());
  }

  // The host and clock are declared before the core because members are built in that order and
  // the core's initialiser uses both.
  RecordingHost host;
  FakeClock clock;
  SessionCore core{host, clock};
};

TEST_F(SessionFlow, RegistrationLoadWritesTaskGeometry) {
  const TestSession& s = core.Session();
  EXPECT_EQ(s.TaskWidth, SessionValue::Integer(8550));
  EXPECT_EQ(s.TaskHeight, SessionValue::Integer(6225));
  EXPECT_EQ(s.TaskLeft, SessionValue::Integer(1005));
  EXPECT_EQ(s.TaskTop, SessionValue::Integer(1995));
  // Nothing has been counted or picked yet, which is empty and not 0; a restart leaves Integer 0
  // in both instead.
  EXPECT_TRUE(s.AnsweredCount.IsEmpty());
  EXPECT_TRUE(s.VariantNo.IsEmpty());
}

struct RefusalCase {
  const char* name;
  std::optional<std::string> pick;
  std::string surname, firstName, klass;
  std::string_view message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

// Takes the parameter through WithParamInterface because SessionFlow is already a Test;
// TestWithParam would bring in a second Test base.
class StartRefusal : public SessionFlow, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(StartRefusal, ShowsOneMessageAfterCopyingTheTexts) {
  const RefusalCase& c = GetParam();
  host.Type(Field::T1, c.surname);
  host.Type(Field::T2, c.firstName);
  host.Type(Field::T3, c.klass);
  if (c.pick) {
    Pick(*c.pick);
  }
  host.calls.clear();
  core.OnStartClick();

  ASSERT_EQ(host.messages, std::vector<std::string>{std::string(c.message)});
  // The texts are read before the refusal, and nothing but the box follows.
  const std::vector<std::string> expected = {"GetFieldText T1", "GetFieldText T2",
                                             "GetFieldText T3",
                                             "ShowMessage " + std::string(c.message)};
  EXPECT_EQ(host.calls, expected);
  ExpectOneVisible(WindowId::Form1());
  const TestSession& s = core.Session();
  // A refused start still leaves the right count at 0 and the typed texts in the session.
  EXPECT_EQ(s.CorrectCount, SessionValue::Integer(0));
  EXPECT_EQ(s.Surname, SessionValue::Text(c.surname));
  EXPECT_EQ(s.FirstName, SessionValue::Text(c.firstName));
  EXPECT_EQ(s.Klass, SessionValue::Text(c.klass));
}

// The variant is checked before the surname: with both lacking, the variant message is the one
// shown. An empty first name or class brings no message of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartRefusal,
    ::testing::Values(RefusalCase{"NothingEntered", std::nullopt, "", "", "", kNoVariantMessage},
                      RefusalCase{"SurnameButNoVariant", std::nullopt, "Аааа", "Бббб", "7б",
                                  kNoVariantMessage},
                      RefusalCase{"VariantButNoSurname", "2", "", "Бббб", "7б", kNoSurnameMessage},
                      RefusalCase{"VariantButNothingElse", "4", "", "", "", kNoSurnameMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFlow, TypingIntoTheComboIsNoPick) {
  Register("Аааа");
  host.Type(Field::Combo1, "3");
  core.OnStartClick();
  EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kNoVariantMessage)});
  EXPECT_TRUE(core.Session().VariantNo.IsEmpty());
}

TEST_F(SessionFlow, PickThenTypingOverItStartsThePickedVariant) {
  Register("Аааа");
  Pick("2");
  // The start uses the variant stored at the click, so the later text in the combo has no effect.
  host.Type(Field::Combo1, "4");
  core.OnStartClick();
  ExpectOneVisible(WindowId::Task(1, 2));
  EXPECT_EQ(core.Session().VariantNo, SessionValue::Double(2.0));
}

TEST_F(SessionFlow, LaterOfTwoPicksCounts) {
  Register("Аааа");
  Pick("1");
  Pick("3");
  core.OnStartClick();
  ExpectOneVisible(WindowId::Task(1, 3));
}

TEST_F(SessionFlow, BlankSurnameAndEmptyOptionalFieldsAreAccepted) {
  // Three spaces count as a surname: the text is not trimmed before the check.
  Register("   ", "", "");
  Pick("1");
  host.calls.clear();
  core.OnStartClick();
  EXPECT_TRUE(host.messages.empty());
  // Looks at the last two calls, past the reading of the fields. Form1 is hidden before the task
  // window is shown.
  const std::vector<std::string> tail(host.calls.end() - 2, host.calls.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"HideWindow Form1", "ShowWindow Formz1v1"}));
  ExpectOneVisible(WindowId::Task(1, 1));
}

TEST_F(SessionFlow, OptionClickRunsTheJudgingStepsInOrder) {
  Register("Аааа");
  Pick("1");
  core.OnStartClick();
  host.calls.clear();
  core.OnOptionClick(1, 1, 1);  // the key is 2
  // All four options are switched off, the chosen one too, before the verdict appears, so the task
  // cannot be answered again. The next button comes last. The 255 is kRed as the log shows it.
  const std::vector<std::string> expected = {
      "SetOptionBorder Formz1v1 1 on",   "SetOptionEnabled Formz1v1 1 off",
      "SetOptionEnabled Formz1v1 2 off", "SetOptionEnabled Formz1v1 3 off",
      "SetOptionEnabled Formz1v1 4 off", "SetVerdictVisible Formz1v1 on",
      "SetVerdictColour Formz1v1 255",   "SetVerdictText Formz1v1 НЕПРАВИЛЬНО",
      "SetNextVisible Formz1v1 on"};
  EXPECT_EQ(host.calls, expected);
  EXPECT_EQ(core.Session().ChosenOption, SessionValue::Integer(1));
  EXPECT_EQ(core.Session().AnsweredCount, SessionValue::Integer(1));
  EXPECT_EQ(core.Session().CorrectCount, SessionValue::Integer(0));
}

struct PupilCase {
  const char* name;
  int variant;
  std::array<int, kTaskCount> answers;
  int right;
};

void PrintTo(const PupilCase& c, std::ostream* os) {
  *os << c.name;
}

class WholePupil : public SessionFlow, public ::testing::WithParamInterface<PupilCase> {};

TEST_P(WholePupil, JudgesEachTaskOnceAndReportsTheFigures) {
  const PupilCase& c = GetParam();
  TakeTest(c.variant, c.answers);

  // The host keeps each window's look after it is hidden, so all five tasks can be examined once
  // the results are up.
  for (int task = 1; task <= kTaskCount; ++task) {
    const auto& look = host.Look(WindowId::Task(task, c.variant));
    const int chosen = c.answers[task - 1];
    const bool right = chosen == AnswerKey(task, c.variant);
    for (int option = 1; option <= kOptionCount; ++option) {
      EXPECT_EQ(look.border[option - 1], option == chosen) << "task " << task;
      EXPECT_FALSE(look.enabled[option - 1]) << "task " << task;
    }
    EXPECT_TRUE(look.verdictVisible);
    EXPECT_TRUE(look.nextVisible);
    EXPECT_EQ(look.verdictText, right ? kRightVerdict : kWrongVerdict);
    EXPECT_EQ(look.verdictColour, right ? kDarkBlue : kRed);
  }

  const ResultFigures figures = core.ResultFigures();
  EXPECT_EQ(figures.Surname.ToText(), "Аааа");
  EXPECT_EQ(figures.FirstName.ToText(), "Бббб");
  EXPECT_EQ(figures.Klass.ToText(), "7б");
  EXPECT_EQ(figures.VariantNo.ToText(), std::to_string(c.variant));
  EXPECT_EQ(figures.CorrectCount, SessionValue::Integer(static_cast<std::int16_t>(c.right)));
  EXPECT_EQ(figures.IncorrectCount, SessionValue::Integer(static_cast<std::int16_t>(5 - c.right)));
  EXPECT_EQ(figures.AnsweredCount, SessionValue::Integer(5));
  // The grade is simply the number of right answers: 2 right of 5 gives grade 2.
  EXPECT_EQ(figures.Grade, figures.CorrectCount);

  // The sitting's times and answers: from the start click to the results window.
  const std::optional<Sitting> details = core.Details();
  ASSERT_TRUE(details.has_value());
  EXPECT_EQ(details->started, clock.start());
  EXPECT_EQ(details->finished, clock.Now());
  // 22.5 seconds before the option clicks plus 3.5 before the next clicks: the sitting lasts 26
  // seconds, waits included.
  EXPECT_EQ(details->finished - details->started, std::chrono::milliseconds(1500 * 15 + 700 * 5));
  ASSERT_EQ(details->answers.size(), 5u);
  int right = 0;
  for (int task = 1; task <= kTaskCount; ++task) {
    // The namespace is needed because the fixture's Answer method hides the type of the same name.
    const session::Answer& a = details->answers[static_cast<std::size_t>(task - 1)];
    EXPECT_EQ(a.task, task);
    EXPECT_EQ(a.chosen, c.answers[task - 1]);
    EXPECT_EQ(a.right, a.chosen == AnswerKey(task, c.variant));
    // Timed from the window's appearance: the 0.7 s before the last next button do not count.
    EXPECT_DOUBLE_EQ(a.seconds, 1.5 * task);
    right += a.right ? 1 : 0;
  }
  EXPECT_EQ(right, c.right);
}

// The rows with all answers right spell out the keys of variants 1 and 3. Variant 3's key has
// option 1 for task 4, so the row with none right answers 2 there and 1 elsewhere.
INSTANTIATE_TEST_SUITE_P(Cases, WholePupil,
                         ::testing::Values(PupilCase{"Variant2Mixed", 2, {1, 2, 3, 4, 1}, 2},
                                           PupilCase{"Variant3AllRight", 3, {4, 2, 3, 1, 4}, 5},
                                           PupilCase{"Variant3NoneRight", 3, {1, 1, 1, 2, 1}, 0},
                                           PupilCase{"Variant1AllRight", 1, {2, 4, 2, 1, 3}, 5},
                                           PupilCase{"Variant4OneRight", 4, {2, 1, 1, 1, 2}, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionFlow, RestartTouchesOnlyTheFiveWindowsOfItsVariantInTaskOrder) {
  TakeTest(2, {1, 2, 3, 4, 1});
  host.calls.clear();
  Restart();

  std::vector<std::string> expected;
  // Ten calls for each window: the verdict off, four borders off, four options on, the next button
  // off. With the six that follow, a restart makes 56 calls.
  for (int task = 1; task <= kTaskCount; ++task) {
    const std::string name = WindowId::Task(task, 2).Name();
    expected.push_back("SetVerdictVisible " + name + " off");
    for (int option = 1; option <= 4; ++option) {
      expected.push_back("SetOptionBorder " + name + " " + std::to_string(option) + " off");
    }
    for (int option = 1; option <= 4; ++option) {
      expected.push_back("SetOptionEnabled " + name + " " + std::to_string(option) + " on");
    }
    expected.push_back("SetNextVisible " + name + " off");
  }
  for (const char* call : {"ShowWindow Form1", "HideWindow Formrez", "SetFieldText T1 ''",
                           "SetFieldText T2 ''", "SetFieldText T3 ''", "SetFieldText Combo1 ''"}) {
    expected.emplace_back(call);
  }
  EXPECT_EQ(host.calls, expected);

  for (int task = 1; task <= kTaskCount; ++task) {
    EXPECT_TRUE(host.Look(WindowId::Task(task, 2)).Untouched());
  }
  const TestSession& s = core.Session();
  // The variant becomes 0 and not empty, yet the next start has to treat it as no variant picked.
  EXPECT_EQ(s.VariantNo, SessionValue::Integer(0));
  EXPECT_EQ(s.AnsweredCount, SessionValue::Integer(0));
  EXPECT_EQ(s.CorrectCount, SessionValue::Integer(0));
  EXPECT_EQ(s.Surname, SessionValue::Text("Аааа"));  // kept until the next start
}

TEST_F(SessionFlow, DetailsOnlyOnceTheResultsAreShownAndNotAfterARestart) {
  Register("Аааа");
  Pick("2");
  core.OnStartClick();
  EXPECT_FALSE(core.Details().has_value());
  // Stops before the last task, so that the details can be checked between its option click and
  // its next click.
  for (int task = 1; task < kTaskCount; ++task) {
    Answer(task, 2, 1);
  }
  core.OnOptionClick(kTaskCount, 2, 1);
  EXPECT_FALSE(core.Details().has_value());  // the last next button not clicked yet
  core.OnNextClick(kTaskCount, 2);
  ASSERT_TRUE(core.Details().has_value());
  Restart();
  EXPECT_FALSE(core.Details().has_value());
  // The next pupil's sitting starts at their own start click, with no answer of the last one.
  clock.Advance(std::chrono::minutes(3));
  TakeTest(3, {4, 2, 3, 1, 4});
  ASSERT_TRUE(core.Details().has_value());
  // Five and not ten: the first pupil's answers are gone from the second sitting.
  EXPECT_EQ(core.Details()->answers.size(), 5u);
  EXPECT_EQ(core.Details()->finished - core.Details()->started,
            std::chrono::milliseconds(1500 * 15 + 700 * 5));
}

TEST_F(SessionFlow, ImmediateStartAfterRestartIsRefusedForTheVariant) {
  TakeTest(1, {2, 4, 2, 1, 3});
  Restart();
  host.Type(Field::T1, "Вввв");
  core.OnStartClick();
  EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kNoVariantMessage)});
}

TEST_F(SessionFlow, SecondPupilOfTheSameVariantFindsUntouchedWindowsAndFreshCounts) {
  TakeTest(1, {1, 1, 1, 1, 1});  // only task 4 right
  // Shows that the window was marked, so finding it untouched after the restart proves that it was
  // restored.
  EXPECT_EQ(host.Look(WindowId::Task(1, 1)).verdictColour, kRed);
  Restart();

  Register("Вввв");
  Pick("1");
  core.OnStartClick();
  // Checked after the start and before any answer; otherwise the second pupil's own clicks would
  // have changed the looks.
  for (int task = 1; task <= kTaskCount; ++task) {
    EXPECT_TRUE(host.Look(WindowId::Task(task, 1)).Untouched()) << "task " << task;
  }
  EXPECT_EQ(core.Session().AnsweredCount, SessionValue::Integer(0));
  for (int task = 1; task <= kTaskCount; ++task) {
    Answer(task, 1, AnswerKey(task, 1));
  }
  EXPECT_EQ(host.Look(WindowId::Task(1, 1)).verdictColour, kDarkBlue);
  EXPECT_EQ(host.Look(WindowId::Task(1, 1)).verdictText, kRightVerdict);
  const ResultFigures figures = core.ResultFigures();
  EXPECT_EQ(figures.Surname.ToText(), "Вввв");
  EXPECT_EQ(figures.CorrectCount.ToText(), "5");
  EXPECT_EQ(figures.AnsweredCount.ToText(), "5");
}

TEST_F(SessionFlow, OtherVariantsKeepTheirLookThroughARestart) {
  TakeTest(3, {1, 1, 1, 1, 1});
  Restart();
  TakeTest(4, {1, 1, 1, 1, 1});
  host.calls.clear();
  Restart();
  // Task window names end in "v" and the variant, so a call that names a window of variant 3 would
  // contain "v3".
  for (const std::string& call : host.calls) {
    EXPECT_EQ(call.find("v3"), std::string::npos) << call;
  }
  EXPECT_TRUE(host.Look(WindowId::Task(5, 4)).Untouched());
}

TEST_F(SessionFlow, ClosingAnyWindowEndsTheProgramAndNothingElse) {
  Register("Аааа");
  Pick("2");
  core.OnStartClick();
  host.calls.clear();
  core.OnWindowUnload();
  // The host is asked to end the program and nothing more: no window is hidden and no field
  // cleared.
  EXPECT_EQ(host.calls, std::vector<std::string>{"EndProgram"});
  EXPECT_TRUE(host.ended);
}

TEST(WindowIdNames, CoverEveryWindowOnce) {
  std::vector<std::string> names;
  for (int i = 0; i < WindowId::kCount; ++i) {
    names.push_back(WindowId::FromIndex(i).Name());
  }
  EXPECT_EQ(names.front(), "Form1");
  EXPECT_EQ(names.back(), "Formrez");
  EXPECT_EQ(WindowId::Task(3, 2).Name(), "Formz3v2");
  EXPECT_EQ(WindowId::Task(3, 2).task(), 3);
  EXPECT_EQ(WindowId::Task(3, 2).variant(), 2);
  // Window ids reach beyond the built-in test, whose 5 tasks in 4 variants make 20 windows, 22
  // with Form1 and Formrez.
  EXPECT_EQ(WindowId::Task(30, 4).Name(), "Formz30v4");
  EXPECT_EQ(WindowId::Task(30, 4).task(), 30);
  EXPECT_EQ(WindowId::Task(1, 2).variant(), 2);
  // The built-in test's twenty task windows.
  EXPECT_EQ(TestPlan::BuiltIn().Windows().size(), 22u);
  // std::unique compares neighbours only, so the names must be sorted first. That destroys the
  // index order, which is why the first and last names are checked above.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
}

TEST(VerdictColours, MatchTheirLiterals) {
  // A Colour's parts run red, green, blue. The last check takes a literal through both conversions
  // and expects it back unchanged.
  EXPECT_EQ(kDarkBlue, (Colour{0, 0, 192}));
  EXPECT_EQ(kRed, (Colour{255, 0, 0}));
  EXPECT_EQ(Colour::FromLiteral(0x00C0FFC0).ToLiteral(), 0x00C0FFC0u);
}

}  // namespace
}  // namespace session
