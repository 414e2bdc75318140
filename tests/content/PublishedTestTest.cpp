// A teacher's test published for the class: the file tells no right option to whoever reads it,
// reads back into the same test with the same keys, refuses any changed byte, stands in for
// its GIFT file beside the program, and runs through the session core with the same verdicts.
#include "content/PublishedTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "../session/RecordingHost.h"
#include "../support/TestSupport.h"
#include "content/GiftCheck.h"
#include "content/GiftWriter.h"
#include "content/TestFile.h"
#include "session/SessionCore.h"

namespace content {
namespace {

constexpr std::string_view kSalt = "00112233445566778899aabbccddeeff";

std::string FileText(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two variants of tasks of 2, 3 and 4 options: text options with GIFT's escapes, formulas
// holding = and ~, a standing formula, a task with no name, the right option first, in the
// middle and last.
const std::string kFixture =
    "// Название: Проба\n"
    "$CATEGORY: Вариант 1\n\n"
    "::Да или нет:: Верно ли, что \\( 2 + 2 = 4 \\)? {=Да, верно ~Нет \\= неверно}\n\n"
    "Решите $$ x \\approx 3 $$ и выберите {~\\( x = 1 \\) ~\\( x = 2 \\) =\\( x = 3 \\)}\n\n"
    "::Знаки:: Что значит \\# ? {~решётка \\{ ~тильда \\~ ~равно \\= =знак \\#}\n\n"
    "$CATEGORY: Вариант 2\n\n"
    "::Да или нет:: Верно ли, что \\( 3 \\cdot 3 = 6 \\)? {~Да, верно =Нет \\= неверно}\n\n"
    "Решите $$ y \\approx 5 $$ и выберите {=\\( y = 5 \\) ~\\( y = 6 \\) ~\\( y = 7 \\)}\n\n"
    "::Знаки:: Что значит \\~ ? {~решётка \\# =тильда \\~ ~равно \\= ~знак \\{}\n";

struct Source {
  const char* name;
  std::string gift;
};

void PrintTo(const Source& s, std::ostream* os) {
  *os << s.name;
}

std::vector<Source> Sources() {
  return {{"Example", FileText(MATHTEST_EXAMPLE_TEST)},
          {"BuiltIn", FileText(MATHTEST_BUILTIN_TEST)},
          {"TwoToFourOptions", kFixture},
          // What the fuzzer found: an option's text that starts with "%" once its line break is
          // gone, and prices in dollars in two options, both text and written back as text.
          {"PercentsAndDollars",
           "Сколько процентов? {=\n%5 от ста ~\n%7 от ста}\n\nЦена? {=$5 ~$6 ~$7}\n"}};
}

// Every segment of a rich text as kind and text, to compare two.
std::string Shape(const RichText& rich) {
  std::string out;
  for (const Segment& s : rich) {
    out += std::to_string(static_cast<int>(s.kind)) + "[" + s.text + "]";
  }
  return out;
}

class Published : public ::testing::TestWithParam<Source> {
 protected:
  void SetUp() override {
    const GiftRead read = ReadGiftTest(GetParam().gift);
    ASSERT_TRUE(read.ok()) << read.errors[0].reason;
    gift_ = read.test;
    bytes_ = WritePublishedTest(gift_, kSalt);
  }
  GiftTest gift_;
  std::string bytes_;
};

TEST_P(Published, ReadsBackTheSameTasksOptionsAndKeys) {
  const GiftRead read = ReadPublishedTest(bytes_);
  ASSERT_TRUE(read.ok()) << read.errors[0].line << ": " << read.errors[0].reason;
  const GiftTest& back = read.test;
  EXPECT_EQ(back.title, gift_.title);
  EXPECT_EQ(back.scaleWritten, gift_.scaleWritten);
  ASSERT_EQ(back.variants.size(), gift_.variants.size());
  for (std::size_t v = 0; v < gift_.variants.size(); ++v) {
    EXPECT_EQ(back.variants[v].number, gift_.variants[v].number);
    ASSERT_EQ(back.variants[v].tasks.size(), gift_.variants[v].tasks.size());
    for (std::size_t t = 0; t < gift_.variants[v].tasks.size(); ++t) {
      const GiftTask& was = gift_.variants[v].tasks[t];
      const GiftTask& is = back.variants[v].tasks[t];
      SCOPED_TRACE("variant " + std::to_string(v + 1) + ", task " + std::to_string(t + 1));
      EXPECT_EQ(is.name, was.name);
      EXPECT_EQ(Shape(is.prompt), Shape(was.prompt));
      ASSERT_EQ(is.options.size(), was.options.size());
      for (std::size_t o = 0; o < was.options.size(); ++o) {
        EXPECT_EQ(Shape(is.options[o].content), Shape(was.options[o].content));
        EXPECT_EQ(is.options[o].right, was.options[o].right) << "option " << o + 1;
      }
    }
  }
  const session::TestPlan plan = PlanOf(back);
  const session::TestPlan expected = PlanOf(gift_);
  EXPECT_EQ(plan.keys, expected.keys);
  EXPECT_EQ(plan.optionCounts, expected.optionCounts);
  ASSERT_EQ(plan.scale.size(), expected.scale.size());
  for (std::size_t s = 0; s < plan.scale.size(); ++s) {
    EXPECT_EQ(plan.scale[s].grade, expected.scale[s].grade);
    EXPECT_EQ(plan.scale[s].percent, expected.scale[s].percent);
  }
  EXPECT_EQ(plan.GradedByCount(), expected.GradedByCount());
}

// No option is marked = or ~, and every right option is written as the wrong ones are, after
// the one neutral mark.
TEST_P(Published, HoldsNoMarkAndNoRightOptionInClear) {
  std::istringstream lines(bytes_);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find_first_not_of(' ');
    EXPECT_FALSE(first != std::string::npos && (line[first] == '=' || line[first] == '~')) << line;
  }
  // The GIFT file's own option lines: "=right" and "~wrong".
  std::istringstream written(WriteGift(gift_));
  int rights = 0;
  for (std::string line; std::getline(written, line);) {
    if (line.empty() || (line[0] != '=' && line[0] != '~')) {
      continue;
    }
    const std::string text = line.substr(1);
    rights += line[0] == '=';
    EXPECT_EQ(bytes_.find("=" + text), std::string::npos) << text;
    EXPECT_EQ(bytes_.find("~" + text), std::string::npos) << text;
    EXPECT_NE(bytes_.find("\r\n#" + text + "\r\n"), std::string::npos) << text;
  }
  EXPECT_EQ(rights, gift_.TaskCount() * static_cast<int>(gift_.variants.size()));
}

// With every task's right option moved to another, the file differs in its keys and its check
// alone: nothing else in it tells which option is right.
TEST_P(Published, TellsTheRightOptionInTheKeysAlone) {
  GiftTest moved = gift_;
  for (GiftVariant& variant : moved.variants) {
    for (GiftTask& task : variant.tasks) {
      const std::size_t right = static_cast<std::size_t>(task.RightOption() - 1);
      task.options[right].right = false;
      task.options[(right + 1) % task.options.size()].right = true;
    }
  }
  const std::string other = WritePublishedTest(moved, kSalt);
  ASSERT_TRUE(ReadPublishedTest(other).ok());
  EXPECT_NE(PlanOf(ReadPublishedTest(other).test).keys, PlanOf(gift_).keys);
  std::istringstream a(bytes_);
  std::istringstream b(other);
  int keys = 0;
  for (std::string x, y; std::getline(a, x) && std::getline(b, y);) {
    if (x.starts_with("// ключ ") || x.starts_with("// проверка: ")) {
      keys += x != y;
      ASSERT_EQ(x.substr(0, x.rfind(' ')), y.substr(0, y.rfind(' ')));
      ASSERT_EQ(x.size(), y.size());
      continue;
    }
    EXPECT_EQ(x, y);
  }
  EXPECT_EQ(keys, gift_.TaskCount() * static_cast<int>(gift_.variants.size()) + 1);
  // Every key is a hash under the salt: 64 hex digits, each one another under another salt, so
  // that none can be looked up from another file.
  std::istringstream c(bytes_);
  std::istringstream d(WritePublishedTest(gift_, "ffeeddccbbaa99887766554433221100"));
  for (std::string x, y; std::getline(c, x) && std::getline(d, y);) {
    if (x.starts_with("// ключ ")) {
      const std::string key = x.substr(x.rfind(' ') + 1);
      EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), 64u) << x;
      EXPECT_EQ(key.size(), 65u) << x;  // and the CR
      EXPECT_NE(key, y.substr(y.rfind(' ') + 1)) << x;
    }
  }
}

// Any one byte changed, or one taken away or added, is refused, as changed.
TEST_P(Published, RefusesEveryChangedByte) {
  for (std::size_t at = 0; at < bytes_.size(); ++at) {
    std::string changed = bytes_;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    const GiftRead read = ReadPublishedTest(changed);
    ASSERT_FALSE(read.ok()) << "byte " << at;
    ASSERT_EQ(read.errors.size(), 1u) << "byte " << at;
    ASSERT_EQ(read.errors[0].line, 1) << "byte " << at;
    // The version's digit changed reads as another version, by its name.
    const std::string& reason = read.errors[0].reason;
    ASSERT_TRUE(reason.find(kPublishedChanged) != std::string::npos ||
                reason.starts_with("тест опубликован в формате mathtest-test/"))
        << "byte " << at << ": " << reason;
  }
  for (const std::size_t at : {std::size_t{0}, bytes_.size() / 2, bytes_.size() - 1}) {
    EXPECT_FALSE(ReadPublishedTest(std::string(bytes_).erase(at, 1)).ok()) << at;
    EXPECT_FALSE(ReadPublishedTest(std::string(bytes_).insert(at, " ")).ok()) << at;
  }
  EXPECT_FALSE(ReadPublishedTest(bytes_ + "\r\n").ok());
  EXPECT_FALSE(ReadPublishedTest(bytes_.substr(0, bytes_.rfind("// проверка"))).ok());
}

INSTANTIATE_TEST_SUITE_P(Tests, Published, ::testing::ValuesIn(Sources()),
                         [](const auto& info) { return std::string(info.param.name); });

// Changed where a pupil would change it: the right option's mark, the salt, a question, an
// option, a key, the check; and not a published file at all.
struct Change {
  const char* name;
  std::string from;
  std::string to;
};

void PrintTo(const Change& c, std::ostream* os) {
  *os << c.name;
}

class PublishedChange : public ::testing::TestWithParam<Change> {};

TEST_P(PublishedChange, IsRefusedByTheReaderAndTheCheck) {
  const std::string bytes = WritePublishedTest(ReadGiftTest(kFixture).test, kSalt);
  std::string changed = bytes;
  const std::size_t at = changed.find(GetParam().from);
  ASSERT_NE(at, std::string::npos) << GetParam().from;
  changed.replace(at, GetParam().from.size(), GetParam().to);
  const GiftRead read = ReadPublishedTest(changed);
  ASSERT_EQ(read.errors.size(), 1u);
  EXPECT_NE(read.errors[0].reason.find(kPublishedChanged), std::string::npos)
      << read.errors[0].reason;

  support::TempDir dir;
  const std::string path = support::Utf8Of(dir.path() / support::PathOf("проба.mtest"));
  support::WriteFile(support::PathOf(path), changed);
  const GiftCheck check = CheckGiftFile(path);
  EXPECT_EQ(check.code, 1);
  EXPECT_EQ(check.out, path + ":1:1: " + read.errors[0].reason + "\n1 ошибка\n");
  support::WriteFile(support::PathOf(path), bytes);
  EXPECT_EQ(CheckGiftFile(path).out, "2 варианта по 3 задания, ошибок нет\n");
}

INSTANTIATE_TEST_SUITE_P(Changes, PublishedChange,
                         ::testing::Values(Change{"Salt", "соль 0011", "соль 1011"},
                                           Change{"Header", "mathtest-test/1", "mathtest-tesT/1"},
                                           Change{"Question", "Что значит", "Что значат"},
                                           Change{"Option", "#Да, верно", "#Да, неверно"},
                                           Change{"MarkAsGift", "#Да, верно", "=Да, верно"},
                                           Change{"Key", "// ключ 1.1: ", "// ключ 1.1: 0"},
                                           Change{"Check", "// проверка: ", "// проверка: 0"},
                                           Change{"Lf", "\r\n", "\n"},
                                           Change{"NoMark", "\xEF\xBB\xBF", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PublishedFile, AnotherVersionIsRefusedByName) {
  std::string bytes = WritePublishedTest(ReadGiftTest(kFixture).test, kSalt);
  bytes.replace(bytes.find("mathtest-test/1"), 15, "mathtest-test/2");
  const GiftRead read = ReadPublishedTest(bytes);
  ASSERT_EQ(read.errors.size(), 1u);
  EXPECT_NE(read.errors[0].reason.find("mathtest-test/2"), std::string::npos)
      << read.errors[0].reason;
  EXPECT_TRUE(LooksPublished(bytes));
  EXPECT_FALSE(LooksPublished(kFixture));
}

// A right option written as another of its task is, which no key could tell apart.
TEST(PublishedFile, ARightOptionTwiceCannotBePublished) {
  const GiftRead read =
      ReadGiftTest("Первый {=да ~нет}\n\nВторой {~\\( 1 \\) =\\( 2 \\) ~\\( 2 \\)}\n");
  ASSERT_TRUE(read.ok());
  const std::vector<GiftError> problems = PublishProblems(read.test);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 3);
  EXPECT_NE(problems[0].reason.find("вариант 3"), std::string::npos) << problems[0].reason;
  // Two wrong options alike tell nothing of the right one.
  EXPECT_TRUE(PublishProblems(ReadGiftTest("Вопрос {=да ~нет ~нет}\n").test).empty());
}

// Beside the program: X.mtest stands for X.gift, whatever the case of either's extension; the
// others are all found, and each reads as what it is.
TEST(PublishedFile, StandsForItsGiftFileBesideTheProgram) {
  support::TempDir dir;
  const auto path = [&](const std::string& name) {
    return support::Utf8Of(dir.path() / support::PathOf(name));
  };
  const std::string published = WritePublishedTest(ReadGiftTest(kFixture).test, kSalt);
  for (const char* name : {"Алгебра.gift", "геометрия.gift", "Степени.GIFT", "записки.txt"}) {
    support::WriteFile(support::PathOf(path(name)), kFixture);
  }
  for (const char* name : {"Алгебра.mtest", "Степени.Mtest"}) {
    support::WriteFile(support::PathOf(path(name)), published);
  }
  std::filesystem::create_directory(dir.path() / support::PathOf("папка.mtest"));
  EXPECT_EQ(TestFilesIn(dir.dir()),
            (std::vector<std::string>{path("Алгебра.mtest"), path("Степени.Mtest"),
                                      path("геометрия.gift")}));
  for (const std::string& found : TestFilesIn(dir.dir())) {
    const TestFile file = LoadTestFile(found);
    EXPECT_TRUE(file.Runnable()) << found << ": " << file.Problem();
    EXPECT_EQ(PlanOf(file.read.test).keys, PlanOf(ReadGiftTest(kFixture).test).keys) << found;
  }
  // The name without its extension, when the test has no title.
  GiftTest untitled = ReadGiftTest(kFixture).test;
  untitled.title.clear();
  support::WriteFile(support::PathOf(path("Без названия.mtest")),
                     WritePublishedTest(untitled, kSalt));
  EXPECT_EQ(LoadTestFile(path("Без названия.mtest")).Title(), "Без названия");
  // A published file renamed to .gift still reads as published.
  EXPECT_TRUE(ReadTestBytes("копия.gift", published).ok());
}

// The session core run over the published test gives, for every option clicked in every task
// of every variant, the verdict the GIFT file gives, and the same figures and grade.
TEST(PublishedFile, RunsWithTheGiftFilesVerdicts) {
  for (const Source& source : Sources()) {
    SCOPED_TRACE(source.name);
    const GiftTest gift = ReadGiftTest(source.gift).test;
    const GiftRead published = ReadPublishedTest(WritePublishedTest(gift, NewSalt()));
    ASSERT_TRUE(published.ok());
    const session::TestPlan plans[2] = {PlanOf(gift), PlanOf(published.test)};
    for (const int variant : plans[0].Variants()) {
      for (int choice = 1; choice <= kGiftMaxOptions; ++choice) {
        std::vector<std::string> verdicts[2];
        int grades[2] = {};
        for (int p = 0; p < 2; ++p) {
          session::testing::RecordingHost host;
          session::SessionCore core(host, session::Clock::System(), plans[p]);
          core.OnRegistrationLoad();
          host.ShowWindow(session::WindowId::Form1());
          host.Type(session::Field::T1, "Аааа");
          host.Type(session::Field::Combo1, std::to_string(variant));
          core.OnVariantClick();
          core.OnStartClick();
          for (int task = 1; task <= plans[p].taskCount; ++task) {
            const int chosen = std::min(choice, plans[p].OptionCount(task, variant));
            core.OnOptionClick(task, variant, chosen);
            verdicts[p].push_back(host.Look(session::WindowId::Task(task, variant)).verdictText);
            const bool right = chosen == gift.variants[static_cast<std::size_t>(variant - 1)]
                                             .tasks[static_cast<std::size_t>(task - 1)]
                                             .RightOption();
            EXPECT_EQ(verdicts[p].back(), right ? "ПРАВИЛЬНО" : "НЕПРАВИЛЬНО");
            core.OnNextClick(task, variant);
          }
          grades[p] = core.ResultFigures().Grade.Number();
        }
        EXPECT_EQ(verdicts[0], verdicts[1]) << "variant " << variant << ", option " << choice;
        EXPECT_EQ(grades[0], grades[1]) << "variant " << variant << ", option " << choice;
      }
    }
  }
}

}  // namespace
}  // namespace content
