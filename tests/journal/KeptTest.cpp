// The tasks' sums, the lessons and the tests of the attempts kept while the attempts file
// grows: the same as made at once from all of them, in whatever order and however many at a
// time the attempts come.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include "../support/TestSupport.h"
#include "content/GiftTest.h"
#include "journal/Analysis.h"
#include "journal/KnownTests.h"
#include "journal/Lessons.h"
#include "text/Sha256.h"

namespace journal {
namespace {

// Two variants of three tasks of two, three and four options.
const std::string kFractions =
    "// Название: Дроби\n"
    "$CATEGORY: Вариант 1\n"
    "::А:: Сколько будет \\( 1+1 \\)? {=\\( 2 \\) ~\\( 3 \\)}\n\n"
    "::Б:: Чему равно \\( 2^{3} \\)? {~\\( 6 \\) ~\\( 9 \\) =\\( 8 \\)}\n\n"
    "::В:: Корень уравнения \\( x+2=4 \\) {~\\( 1 \\) ~\\( 3 \\) ~\\( 0 \\) =\\( 2 \\)}\n"
    "$CATEGORY: Вариант 2\n"
    "::А:: Сколько будет \\( 1+2 \\)? {~\\( 2 \\) =\\( 3 \\)}\n\n"
    "::Б:: Чему равно \\( 3^{2} \\)? {=\\( 9 \\) ~\\( 6 \\) ~\\( 8 \\)}\n\n"
    "::В:: Корень уравнения \\( x+1=4 \\) {=\\( 3 \\) ~\\( 1 \\) ~\\( 0 \\) ~\\( 2 \\)}\n";
const std::string kFractionsEdited = kFractions + "\n// исправлено\n";

record::TestSource SourceOf(const std::string& bytes) {
  return {"Дроби", "Дроби.gift", text::Sha256Hex(bytes)};
}
const record::TestSource kBuiltIn;
const record::TestSource kFound = SourceOf(kFractions);
const record::TestSource kNotFound = SourceOf(kFractionsEdited);

// The plan of kFractions, as its file says.
session::TestPlan FractionsPlan() {
  session::TestPlan plan;
  plan.taskCount = 3;
  plan.keys[0] = {1, 3, 4};
  plan.keys[1] = {2, 1, 1};
  plan.optionCounts[0] = plan.optionCounts[1] = {2, 3, 4};
  return plan;
}

// A morning's attempts, each at a start and with answers made from its place `i`: some wrong,
// options past the task's, tasks past the plan's and no task's, seconds that differ.
Details AttemptAt(std::size_t i, std::uint32_t draw, const record::TestSource& source, int tasks,
                  int minute) {
  Details a;
  a.variant = static_cast<int>(draw % 5);  // 0 is no variant
  a.source = source;
  a.total = tasks;
  const int answered = tasks + static_cast<int>(draw % 3) - 1;  // a task more, or one fewer
  for (int task = 1; task <= answered; ++task) {
    // The draw's bits taken round, for tests of up to 30 tasks.
    const int chosen = static_cast<int>((draw >> (task % 32)) % 5);  // 0 is none chosen
    a.answers.push_back({task, chosen, (draw >> ((task + 3) % 32)) % 2 == 0,
                         static_cast<double>((i * 37 + static_cast<std::size_t>(task) * 11) % 53)});
  }
  if (draw % 7 == 0) {
    a.answers.push_back({draw % 2 == 0 ? 0 : 31, 1, true, 1});
  }
  char started[40];
  std::snprintf(started, sizeof started, "2026-12-%02dT%02d:%02d:00.000+03:00", 21 + minute / 1440,
                minute / 60 % 24, minute % 60);
  a.started = started;
  if (draw % 11 == 0) {
    a.started = "не время";
  }
  return a;
}

struct AttemptsCase {
  const char* name;
  std::vector<record::TestSource> sources;  // the attempts take them in turn
  int tasks;
  bool outOfOrder;  // some attempts written after later ones started
  bool plan;        // the test analysed is judged by its plan
};

std::vector<Details> AttemptsOf(const AttemptsCase& c) {
  std::mt19937 draws(20261221);
  std::vector<Details> attempts;
  int minute = 8 * 60;
  for (std::size_t i = 0; i < 60; ++i) {
    const std::uint32_t draw = draws();
    // Lessons of a few attempts a few minutes apart, an hour or a night between them.
    minute += draw % 9 == 0 ? 70 + static_cast<int>(draw % 600) : static_cast<int>(draw % 6);
    const int late = c.outOfOrder && draw % 4 == 0 ? static_cast<int>(draw % 200) : 0;
    attempts.push_back(
        AttemptAt(i, draw, c.sources[i % c.sources.size()], c.tasks, std::max(0, minute - late)));
  }
  return attempts;
}

class KeptAsTheyCome : public ::testing::TestWithParam<AttemptsCase> {
 protected:
  AnalysedTest Test() const {
    return {GetParam().sources.front(), GetParam().plan ? &plan_ : nullptr};
  }
  const session::TestPlan plan_ =
      GetParam().sources.front().sha256.empty() ? session::TestPlan::BuiltIn() : FractionsPlan();
};

void ExpectSame(const std::vector<TaskSums>& kept, const std::vector<TaskSums>& once) {
  ASSERT_EQ(kept.size(), once.size());
  for (std::size_t k = 0; k < once.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    EXPECT_EQ(kept[k].variant, once[k].variant);
    EXPECT_EQ(kept[k].task, once[k].task);
    EXPECT_EQ(kept[k].answered, once[k].answered);
    EXPECT_EQ(kept[k].right, once[k].right);
    EXPECT_EQ(kept[k].chosen, once[k].chosen);
    EXPECT_EQ(kept[k].options, once[k].options);
    EXPECT_EQ(kept[k].rightOption, once[k].rightOption);
    EXPECT_EQ(kept[k].medianSeconds, once[k].medianSeconds);
  }
}

// Added as the file grows, the sums are at each step those of the attempts so far; added in
// another order, those of all of them.
TEST_P(KeptAsTheyCome, TaskSumsAreThoseOfAllAtOnce) {
  const std::vector<Details> attempts = AttemptsOf(GetParam());
  std::vector<std::size_t> all(attempts.size());
  std::iota(all.begin(), all.end(), 0);
  TaskAnalysis kept(Test());
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    kept.Add(attempts[i], i);
    const std::vector<std::size_t> sofar(all.begin(), all.begin() + static_cast<long>(i) + 1);
    SCOPED_TRACE("attempts " + std::to_string(i + 1));
    ExpectSame(kept.Sums(), AnalyseTasks(attempts, sofar, Test()));
  }
  EXPECT_EQ(kept.added(), attempts.size());
  const std::vector<TaskSums> once = AnalyseTasks(attempts, all, Test());
  EXPECT_FALSE(once.empty());
  std::vector<std::size_t> shuffled = all;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  for (const auto& order : {std::vector<std::size_t>(all.rbegin(), all.rend()), shuffled}) {
    TaskAnalysis other(Test());
    for (const std::size_t i : order) {
      other.Add(attempts[i], i);
    }
    ExpectSame(other.Sums(), once);
    // The order of those given to the one-shot form does not matter either.
    ExpectSame(AnalyseTasks(attempts, order, Test()), once);
  }
}

TEST_P(KeptAsTheyCome, LessonsAreThoseOfAllAtOnce) {
  const std::vector<Details> attempts = AttemptsOf(GetParam());
  for (const std::size_t step : {1, 4}) {
    SCOPED_TRACE("by " + std::to_string(step));
    LessonsKept kept;
    std::vector<Details> sofar;
    for (std::size_t i = 0; i < attempts.size(); i += step) {
      sofar.insert(sofar.end(), attempts.begin() + static_cast<long>(i),
                   attempts.begin() + static_cast<long>(std::min(i + step, attempts.size())));
      kept.Extend(sofar);
      const std::vector<Lesson> once = Lessons(sofar);
      ASSERT_EQ(kept.lessons().size(), once.size()) << sofar.size();
      for (std::size_t k = 0; k < once.size(); ++k) {
        const Lesson& lesson = kept.lessons()[once.size() - 1 - k];
        EXPECT_EQ(lesson.attempts, once[k].attempts) << sofar.size() << " lesson " << k;
        EXPECT_EQ(lesson.title, once[k].title) << sofar.size() << " lesson " << k;
        EXPECT_EQ(lesson.date, once[k].date) << sofar.size() << " lesson " << k;
      }
    }
    EXPECT_GT(kept.lessons().size(), 2u);
    // Another break allowed between lessons: grouped again from the starts kept.
    for (const double gap : {90.0, 3.0}) {
      kept.SetGap(attempts, gap);
      const std::vector<Lesson> once = Lessons(attempts, gap);
      ASSERT_EQ(kept.lessons().size(), once.size());
      for (std::size_t k = 0; k < once.size(); ++k) {
        EXPECT_EQ(kept.lessons()[once.size() - 1 - k].attempts, once[k].attempts);
        EXPECT_EQ(kept.lessons()[once.size() - 1 - k].title, once[k].title);
      }
    }
  }
}

// The tests identified as the attempts come: the versions, each attempt's and the one analysed,
// as identified from all of them at once.
TEST_P(KeptAsTheyCome, TestsAreThoseOfAllAtOnce) {
  support::TempDir dir;
  support::WriteFile(dir.path() / support::PathOf("Дроби.gift"), kFractions);
  const std::vector<Details> attempts = AttemptsOf(GetParam());
  TestFinder finder({dir.dir()});
  TestsOfAttempts kept;
  std::vector<Details> sofar;
  for (const Details& a : attempts) {
    sofar.push_back(a);
    IdentifyMore(kept, sofar, finder);
    TestFinder fresh({dir.dir()});
    const TestsOfAttempts once = IdentifyTests(sofar, fresh);
    SCOPED_TRACE("attempts " + std::to_string(sofar.size()));
    ASSERT_EQ(kept.versions.size(), once.versions.size());
    for (std::size_t v = 0; v < once.versions.size(); ++v) {
      EXPECT_EQ(kept.versions[v].source, once.versions[v].source);
      EXPECT_EQ(kept.versions[v].attempts, once.versions[v].attempts);
      EXPECT_EQ(kept.versions[v].latest, once.versions[v].latest);
      EXPECT_EQ(kept.versions[v].test != nullptr, once.versions[v].test != nullptr);
      EXPECT_EQ(kept.versions[v].plan.keys, once.versions[v].plan.keys);
    }
    EXPECT_EQ(kept.versionOf, once.versionOf);
    EXPECT_EQ(kept.analysed, once.analysed);
    EXPECT_EQ(kept.Notices(), once.Notices());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptAsTheyCome,
    ::testing::Values(
        AttemptsCase{"BuiltInTestInOrder", {kBuiltIn}, 5, false, true},
        AttemptsCase{"BuiltInTestStartsOutOfOrder", {kBuiltIn}, 5, true, true},
        // The test analysed among the built-in test and two versions of a file,
        // one of them not found; answers past its three tasks.
        AttemptsCase{
            "SeveralTestsAndVersions", {kFound, kBuiltIn, kNotFound, kFound}, 3, true, true},
        // Its file not found: judged by what the answers say, up to 30 tasks.
        AttemptsCase{"UnknownPlan", {kNotFound}, 4, true, false},
        AttemptsCase{"UnknownPlanAmongOthers", {kNotFound, kFound}, 30, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Each task's median seconds, however the attempts come: the middle one, or the mean of the
// two in the middle.
struct MedianCase {
  const char* name;
  std::vector<double> seconds;  // of one task, one attempt each
  double median;
};

class Medians : public ::testing::TestWithParam<MedianCase> {};

TEST_P(Medians, OfTheSecondsInAnyOrder) {
  std::vector<Details> attempts;
  for (const double s : GetParam().seconds) {
    Details a;
    a.variant = 2;
    a.answers = {{1, 1, true, s}};
    attempts.push_back(a);
  }
  std::vector<std::size_t> order(attempts.size());
  std::iota(order.begin(), order.end(), 0);
  do {
    TaskAnalysis kept({{}, &session::TestPlan::BuiltIn()});
    for (const std::size_t i : order) {
      kept.Add(attempts[i], i);
    }
    const std::vector<TaskSums> sums = kept.Sums();
    ASSERT_EQ(sums.size(), 5u);
    EXPECT_EQ(sums[0].medianSeconds, GetParam().median);
    EXPECT_EQ(sums[1].medianSeconds, 0);  // not answered
  } while (std::next_permutation(order.begin(), order.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, Medians,
                         ::testing::Values(MedianCase{"One", {7}, 7}, MedianCase{"Two", {7, 3}, 5},
                                           MedianCase{"Odd", {7, 3, 11, 5, 20}, 7},
                                           MedianCase{"Even", {7, 3, 11, 5, 20, 1}, 6},
                                           MedianCase{"Repeated", {4, 4, 9, 4, 1, 9}, 4},
                                           MedianCase{"Fractions", {0.5, 2.25, 1.5, 10}, 1.875}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without the plan the right option is as the earliest right answer in the file chose it, in
// whatever order the attempts are summed.
TEST(TaskAnalysis, RightOptionOfTheEarliestRightAnswer) {
  Details first, second, wrong;
  first.variant = second.variant = wrong.variant = 1;
  first.source = second.source = wrong.source = kNotFound;
  first.total = second.total = wrong.total = 1;
  wrong.answers = {{1, 4, false, 1}};
  first.answers = {{1, 2, true, 1}};
  second.answers = {{1, 3, true, 1}};
  const std::vector<Details> attempts = {wrong, first, second};
  for (const std::vector<std::size_t>& order :
       {std::vector<std::size_t>{0, 1, 2}, {2, 1, 0}, {2, 0, 1}}) {
    const std::vector<TaskSums> sums = AnalyseTasks(attempts, order, {kNotFound, nullptr});
    ASSERT_EQ(sums.size(), 1u);
    EXPECT_EQ(sums[0].rightOption, 2);
    EXPECT_EQ(sums[0].options, 4);
  }
}

// Whether kept sums are of the test now analysed: another source, the plan come or gone, or
// another plan are another test.
TEST(TaskAnalysis, IsOfItsTestOnly) {
  const session::TestPlan plan = FractionsPlan();
  session::TestPlan otherKeys = plan;
  otherKeys.keys[1][2] = 3;
  const TaskAnalysis kept({kFound, &plan});
  const session::TestPlan copy = plan;
  EXPECT_TRUE(kept.Of({kFound, &copy}));
  EXPECT_FALSE(kept.Of({kNotFound, &plan}));
  EXPECT_FALSE(kept.Of({kFound, nullptr}));
  EXPECT_FALSE(kept.Of({kFound, &otherKeys}));
  EXPECT_TRUE(TaskAnalysis({kFound, nullptr}).Of({kFound, nullptr}));
}

// Attempts that come in order of their starts: a lesson goes on while each starts at most the
// break after the one before, to the second.
TEST(LessonsKept, OneGoesOnUpToTheBreak) {
  const auto at = [](const char* time) {
    Details a;
    a.started = std::string("2026-12-21T") + time + ".000+03:00";
    return a;
  };
  std::vector<Details> attempts = {at("09:00:00"), at("09:10:00"), at("09:40:00"), at("10:10:30"),
                                   at("10:15:00")};
  LessonsKept kept;
  for (std::size_t n = 1; n <= attempts.size(); ++n) {
    kept.Extend({attempts.begin(), attempts.begin() + static_cast<long>(n)});
  }
  ASSERT_EQ(kept.lessons().size(), 2u);
  EXPECT_EQ(kept.lessons()[0].attempts, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(kept.lessons()[0].title, "21.12.2026, 09:00–09:40");
  EXPECT_EQ(kept.lessons()[1].attempts, (std::vector<std::size_t>{3, 4}));
  EXPECT_EQ(kept.lessons()[1].title, "21.12.2026, 10:10–10:15");
  const std::vector<Lesson> once = Lessons(attempts);
  ASSERT_EQ(once.size(), 2u);
  EXPECT_EQ(once[0].title, "21.12.2026, 10:10–10:15");
}

// The test analysed is the one of the latest attempt, as the attempts come.
TEST(IdentifyMore, TheLatestAttemptsTestIsAnalysed) {
  TestFinder finder;
  const record::TestSource other = SourceOf("другой тест");
  Details a, b;
  a.source = kNotFound;
  b.source = other;
  std::vector<Details> attempts = {a};
  TestsOfAttempts tests = IdentifyTests(attempts, finder);
  for (const auto& [next, analysed] : {std::pair{b, 1}, {b, 1}, {a, 0}, {b, 1}}) {
    attempts.push_back(next);
    IdentifyMore(tests, attempts, finder);
    EXPECT_EQ(tests.analysed, analysed) << attempts.size();
    EXPECT_EQ(IdentifyTests(attempts, finder).analysed, analysed) << attempts.size();
  }
  EXPECT_EQ(tests.versions[0].latest, 3u);
  EXPECT_EQ(tests.versions[1].latest, 4u);
}

// A test file put beside the results while they are followed is found for the attempts taken
// from it before, as a fresh look finds it.
TEST(IdentifyMore, FindsAFileThatCameSince) {
  support::TempDir dir;
  TestFinder finder({dir.dir()});
  Details a;
  a.variant = 1;
  a.source = kFound;
  std::vector<Details> attempts = {a};
  TestsOfAttempts tests = IdentifyTests(attempts, finder);
  ASSERT_EQ(tests.versions.size(), 1u);
  EXPECT_EQ(tests.ForAnalysis().plan, nullptr);
  support::WriteFile(dir.path() / support::PathOf("Дроби.gift"), kFractions);
  attempts.push_back(a);
  IdentifyMore(tests, attempts, finder);
  ASSERT_NE(tests.versions[0].test, nullptr);
  ASSERT_NE(tests.ForAnalysis().plan, nullptr);
  EXPECT_EQ(tests.ForAnalysis().plan->keys, FractionsPlan().keys);
  EXPECT_EQ(tests.versions[0].attempts, 2u);
  EXPECT_TRUE(tests.Notices().empty());
}

}  // namespace
}  // namespace journal
