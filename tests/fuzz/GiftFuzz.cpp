// Feeds arbitrary bytes to the test file's reader: every error names a line and column inside
// the file, and a file read without errors is a test the program can ask: variants numbered
// from 1, each with as many tasks (1 to 30), each task of 2 to 4 options with one right, every
// formula with its tree. Read with neutral marks, as a published test's body, it names its
// errors inside the file too; a test read without errors, published, reads back with the same
// right options, and refuses the published file with any byte changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "content/GiftTest.h"
#include "content/PublishedTest.h"

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

void CheckRich(const content::RichText& rich) {
  for (const content::Segment& s : rich) {
    Require(s.kind == content::SegmentKind::Text ? !s.text.empty() : !s.formula.line.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const content::GiftRead read = content::ReadGiftTest(bytes);
  const long lines = 1 + std::count(bytes.begin(), bytes.end(), '\n') +
                     std::count(bytes.begin(), bytes.end(), '\r');
  const content::GiftRead neutral = content::ReadGiftTest(bytes, content::OptionMarks::Neutral);
  for (const auto* errors : {&read.errors, &neutral.errors}) {
    for (const content::GiftError& e : *errors) {
      Require(e.line >= 1 && e.line <= lines && e.column >= 1 &&
              static_cast<std::size_t>(e.column) <= size + 1 && !e.reason.empty());
    }
  }
  (void)content::GiftSummary(read);
  if (!read.ok()) {
    return 0;
  }
  const content::GiftTest& test = read.test;
  Require(!test.variants.empty() && test.variants.size() <= content::kGiftMaxVariants);
  for (std::size_t v = 0; v < test.variants.size(); ++v) {
    const content::GiftVariant& variant = test.variants[v];
    Require(variant.number == static_cast<int>(v) + 1);
    Require(variant.tasks.size() == test.variants[0].tasks.size() && !variant.tasks.empty() &&
            variant.tasks.size() <= content::kGiftMaxTasks);
    for (const content::GiftTask& task : variant.tasks) {
      Require(!task.prompt.empty() && task.options.size() >= content::kGiftMinOptions &&
              task.options.size() <= content::kGiftMaxOptions);
      Require(std::count_if(task.options.begin(), task.options.end(),
                            [](const content::GiftOption& o) { return o.right; }) == 1);
      CheckRich(task.prompt);
      for (const content::GiftOption& option : task.options) {
        Require(!option.content.empty());
        CheckRich(option.content);
      }
    }
  }
  const int tasks = test.TaskCount();
  for (int right = 0; right <= tasks; ++right) {
    const int grade = test.Grade(right);
    Require(grade >= 0 && grade <= 5 && (right == 0 || grade >= test.Grade(right - 1)));
  }
  if (content::PublishProblems(test).empty()) {
    std::string published = content::WritePublishedTest(test, "0123456789abcdef0123456789abcdef");
    const content::GiftRead back = content::ReadPublishedTest(published);
    Require(back.ok() && content::PlanOf(back.test).keys == content::PlanOf(test).keys);
    published[size % published.size()] ^= 0x20;
    Require(!content::ReadPublishedTest(published).ok());
  }
  return 0;
}
