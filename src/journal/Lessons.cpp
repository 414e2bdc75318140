/*
 * Groups attempts into lessons by the pauses between their starts. Those with a known start are
 * sorted by time, split where a pause is too long, titled, and turned latest first; the others are
 * left out.
 */
#include "Lessons.h"

#include <algorithm>
#include <utility>

namespace journal {

std::vector<Lesson> Lessons(const std::vector<Details>& attempts, double gapMinutes) {
  std::vector<std::pair<double, std::size_t>> starts;
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    double at = 0;
    if (attempts[i].StartInstant(at)) {
      starts.emplace_back(at, i);
    }
  }
  std::sort(starts.begin(), starts.end());
  std::vector<Lesson> lessons;
  double last = 0;
  for (std::size_t k = 0; k < starts.size(); ++k) {
    // With a gap of 30, starts at 09:00, 09:25 and 09:50 are one lesson, as each is measured from
    // the one before.
    if (k == 0 || starts[k].first - last > gapMinutes * 60) {
      lessons.emplace_back();
      lessons.back().date = attempts[starts[k].second].Date();
    }
    lessons.back().attempts.push_back(starts[k].second);
    last = starts[k].first;
  }
  for (Lesson& lesson : lessons) {
    const Details& first = attempts[lesson.attempts.front()];
    const Details& latest = attempts[lesson.attempts.back()];
    lesson.title = first.Date() + ", " + first.StartTime() +
                   (latest.StartTime() != first.StartTime() ? "–" + latest.StartTime() : "");
  }
  std::reverse(lessons.begin(), lessons.end());
  return lessons;
}

}  // namespace journal
