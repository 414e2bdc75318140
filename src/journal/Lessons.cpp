#include "Lessons.h"

#include <algorithm>

namespace journal {

namespace {

void Title(Lesson& lesson, const std::vector<Details>& attempts) {
  const Details& first = attempts[lesson.attempts.front()];
  const Details& latest = attempts[lesson.attempts.back()];
  lesson.title = first.Date() + ", " + first.StartTime() +
                 (latest.StartTime() != first.StartTime() ? "–" + latest.StartTime() : "");
}

}  // namespace

std::vector<Lesson> Lessons(const std::vector<Details>& attempts, double gapMinutes) {
  LessonsKept kept(gapMinutes);
  kept.Extend(attempts);
  return {kept.lessons().rbegin(), kept.lessons().rend()};
}

void LessonsKept::Extend(const std::vector<Details>& attempts) {
  bool regroup = false;
  // The lessons from the latest one before on are titled once the new attempts are in.
  const std::size_t touched = lessons_.empty() ? 0 : lessons_.size() - 1;
  for (; taken_ < attempts.size(); ++taken_) {
    double at = 0;
    if (!attempts[taken_].StartInstant(at)) {
      continue;
    }
    // A later attempt sorts after any of the same start.
    const std::pair<double, std::size_t> start(at, taken_);
    if (!starts_.empty() && at < starts_.back().first) {
      starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), start), start);
      regroup = true;
      continue;
    }
    starts_.push_back(start);
    if (regroup) {
      continue;  // grouped with the others below
    }
    if (lessons_.empty() || at - starts_[starts_.size() - 2].first > gapMinutes_ * 60) {
      lessons_.emplace_back();
      lessons_.back().date = attempts[taken_].Date();
    }
    lessons_.back().attempts.push_back(taken_);
  }
  if (regroup) {
    Group(attempts);
    return;
  }
  for (std::size_t k = touched; k < lessons_.size(); ++k) {
    Title(lessons_[k], attempts);
  }
}

void LessonsKept::SetGap(const std::vector<Details>& attempts, double gapMinutes) {
  if (gapMinutes != gapMinutes_) {
    gapMinutes_ = gapMinutes;
    Group(attempts);
  }
}

void LessonsKept::Group(const std::vector<Details>& attempts) {
  lessons_.clear();
  double last = 0;
  for (std::size_t k = 0; k < starts_.size(); ++k) {
    if (k == 0 || starts_[k].first - last > gapMinutes_ * 60) {
      lessons_.emplace_back();
      lessons_.back().date = attempts[starts_[k].second].Date();
    }
    lessons_.back().attempts.push_back(starts_[k].second);
    last = starts_[k].first;
  }
  for (Lesson& lesson : lessons_) {
    Title(lesson, attempts);
  }
}

}  // namespace journal
