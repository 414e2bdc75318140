#pragma once

// The sums of the rows shown (pupils, mean grade, right answers) for all, by class and by
// variant, and the classes a document names.

#include <array>
#include <map>
#include <string>
#include <vector>

#include "Journal.h"

namespace journal {

struct Sums {
  int pupils = 0;
  double meanGrade = 0;
  std::array<int, 6> rightAnswers{};  // how many pupils had 0 to 5 right
};
struct Summary {
  Sums all;
  // By class, named by the spelling seen most often; in school order when walked with
  // CompareClasses.
  std::map<std::string, Sums> byClass;
  std::map<int, Sums> byVariant;
};
Summary Summarize(const Document& document, const std::vector<std::size_t>& rows);

// The classes written in the document, each by the spelling seen most often, in school order.
std::vector<std::string> Classes(const Document& document);

}  // namespace journal
