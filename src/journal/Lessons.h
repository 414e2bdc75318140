#pragma once

// The lessons the attempts of a details file were taken in.

#include <string>
#include <utility>
#include <vector>

#include "Details.h"

namespace journal {

// Attempts each started within `gapMinutes` of the one before are one lesson. Latest first.
struct Lesson {
  std::string title;  // "21.12.2026, 09:00–09:14"
  std::string date;   // "21.12.2026", of its first attempt
  std::vector<std::size_t> attempts;
};
std::vector<Lesson> Lessons(const std::vector<Details>& attempts, double gapMinutes = 30);

// The same lessons kept while the attempts file grows: each attempt's start is read once. An
// attempt that started last of all joins the latest lesson or begins one; one that started
// earlier than another, or a gap changed, groups the starts kept afresh.
class LessonsKept {
 public:
  explicit LessonsKept(double gapMinutes = 30) : gapMinutes_(gapMinutes) {}
  // Takes the attempts past those taken so far; those before are the ones taken, unchanged.
  void Extend(const std::vector<Details>& attempts);
  void SetGap(const std::vector<Details>& attempts, double gapMinutes);
  // The lessons of the attempts taken, earliest first (Lessons gives them latest first).
  const std::vector<Lesson>& lessons() const { return lessons_; }
  std::size_t taken() const { return taken_; }

 private:
  void Group(const std::vector<Details>& attempts);

  double gapMinutes_;
  std::size_t taken_ = 0;
  std::vector<std::pair<double, std::size_t>> starts_;  // in order, with their attempts
  std::vector<Lesson> lessons_;
};

}  // namespace journal
