#pragma once

// The lessons the attempts of a details file were taken in.

#include <string>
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

}  // namespace journal
