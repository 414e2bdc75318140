#include "Lessons.h"

#include <algorithm>
#include <map>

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
  // The dates and titles made before, by the lesson's first and latest attempts: most lessons
  // come again as they were, and an attempt's times are dear to write out.
  std::map<std::pair<std::size_t, std::size_t>, Lesson> before;
  for (Lesson& lesson : lessons_) {
    if (lesson.title.empty()) {
      continue;  // begun by the attempts being taken, not titled yet
    }
    before.emplace(std::make_pair(lesson.attempts.front(), lesson.attempts.back()),
                   Lesson{std::move(lesson.title), std::move(lesson.date), {}});
  }
  lessons_.clear();
  std::size_t from = 0;
  for (std::size_t k = 1; k <= starts_.size(); ++k) {
    if (k < starts_.size() && starts_[k].first - starts_[k - 1].first <= gapMinutes_ * 60) {
      continue;
    }
    Lesson& lesson = lessons_.emplace_back();
    lesson.attempts.reserve(k - from);
    for (; from < k; ++from) {
      lesson.attempts.push_back(starts_[from].second);
    }
    const auto made = before.find({lesson.attempts.front(), lesson.attempts.back()});
    if (made != before.end()) {
      lesson.date = std::move(made->second.date);
      lesson.title = std::move(made->second.title);
    } else {
      lesson.date = attempts[lesson.attempts.front()].Date();
      Title(lesson, attempts);
    }
  }
}

}  // namespace journal
