#pragma once

#include <optional>
#include <string_view>

#include "Sitting.h"
#include "TestPlan.h"
#include "TestSession.h"
#include "WindowHost.h"

namespace session {

inline constexpr std::string_view kNoVariantMessage =
    "вы не выбрали вариант, это обязательны параметр";
inline constexpr std::string_view kNoSurnameMessage = "введите фамилию, это обязательны параметр";
inline constexpr std::string_view kRightVerdict = "ПРАВИЛЬНО";
inline constexpr std::string_view kWrongVerdict = "НЕПРАВИЛЬНО";
inline constexpr Colour kRightColour = kDarkBlue;
inline constexpr Colour kWrongColour = kRed;

// Task window geometry written at registration load, twips.
inline constexpr std::int16_t kTaskWidth = 8550;
inline constexpr std::int16_t kTaskHeight = 6225;
inline constexpr std::int16_t kTaskLeft = 1005;
inline constexpr std::int16_t kTaskTop = 1995;

// Owns the session record and the rules of the test; acts on windows only through the host.
// The plan is the built-in test's, or a teacher's test file's; it outlives the core.
class SessionCore {
 public:
  explicit SessionCore(WindowHost& host, const Clock& clock = Clock::System(),
                       const TestPlan& plan = TestPlan::BuiltIn())
      : host_(host), clock_(clock), plan_(plan) {}
  SessionCore(const SessionCore&) = delete;
  SessionCore& operator=(const SessionCore&) = delete;

  void OnRegistrationLoad();
  void OnVariantClick();
  void OnStartClick();
  void OnOptionClick(int task, int variant, int option);
  void OnNextClick(int task, int variant);
  void OnRestartClick();
  void OnWindowUnload();

  session::ResultFigures ResultFigures() const;
  // When the test began and ended and each answer, once the results window has been shown;
  // nothing before that, and nothing again after "заново".
  std::optional<Sitting> Details() const;
  const TestSession& Session() const { return session_; }
  const TestPlan& Plan() const { return plan_; }

 private:
  void CheckAnswer(int task, int variant);
  int Variant() const;

  WindowHost& host_;
  const Clock& clock_;
  const TestPlan& plan_;
  TestSession session_;
  Sitting attempt_;
  std::chrono::steady_clock::time_point taskShown_;  // when the task being answered appeared
  bool finished_ = false;
};

}  // namespace session
