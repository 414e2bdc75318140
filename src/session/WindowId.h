#pragma once

#include <compare>
#include <string>

namespace session {

inline constexpr int kTaskCount = 5;
inline constexpr int kVariantCount = 4;
inline constexpr int kOptionCount = 4;
// A teacher's test file may have up to this many tasks in each variant.
inline constexpr int kMaxTasks = 30;

// One of the program's windows: Form1, Formz<k>v<v> (the built-in test's twenty, or up to
// kMaxTasks a variant of a teacher's test), Formrez.
class WindowId {
 public:
  static constexpr int kCount = 2 + kMaxTasks * kVariantCount;

  static constexpr WindowId Form1() { return WindowId(0); }
  static constexpr WindowId Formrez() { return WindowId(kCount - 1); }
  // task 1..kMaxTasks, variant 1..4
  static constexpr WindowId Task(int task, int variant) {
    return WindowId(1 + (variant - 1) * kMaxTasks + (task - 1));
  }
  static constexpr WindowId FromIndex(int index) { return WindowId(index); }

  constexpr int index() const { return index_; }
  constexpr bool IsRegistration() const { return index_ == 0; }
  constexpr bool IsResults() const { return index_ == kCount - 1; }
  constexpr bool IsTask() const { return !IsRegistration() && !IsResults(); }
  constexpr int task() const { return IsTask() ? (index_ - 1) % kMaxTasks + 1 : 0; }
  constexpr int variant() const { return IsTask() ? (index_ - 1) / kMaxTasks + 1 : 0; }

  std::string Name() const;

  friend constexpr auto operator<=>(WindowId, WindowId) = default;

 private:
  constexpr explicit WindowId(int index) : index_(index) {}
  int index_;
};

}  // namespace session
