// Publishing a teacher's test for the class: written whole beside it, read back by the pupil's
// program as the same test; refused for a test with errors and wherever it would write over
// something that is not a published test.
#include "journal/Publish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "../support/TestSupport.h"
#include "content/PublishedTest.h"
#include "content/TestFile.h"
#include "record/Record.h"

namespace journal {
namespace {

namespace fs = std::filesystem;
using support::ReadFile;
using support::Utf8Of;
using support::WriteFile;

const std::string kTest =
    "// Название: Степени\n"
    "Чему равно \\( 2^{-1} \\)? {~\\( -2 \\) =\\( \\frac{1}{2} \\)}\n\n"
    "Чему равно \\( 2^{0} \\)? {=1 ~0 ~2}\n";

class PublishTestFile : public ::testing::Test {
 protected:
  void SetUp() override { WriteFile(File("Степени.gift"), kTest); }
  fs::path File(const std::string& name) const { return dir_.path() / fs::u8path(name); }
  std::string Path(const std::string& name) const { return Utf8Of(File(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      names.push_back(Utf8Of(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  support::TempDir dir_;
};

TEST_F(PublishTestFile, WritesTheSameTestBesideItAndAgainOverItself) {
  const std::string out = PublishedPathOf(Path("Степени.gift"));
  EXPECT_EQ(out, Path("Степени.mtest"));
  const PublishOutcome first = PublishTest(out, Path("Степени.gift"));
  ASSERT_TRUE(first.ok) << first.message;
  EXPECT_EQ(first.message.rfind("Тест опубликован в " + out + ": 1 вариант по 2 задания.", 0), 0u)
      << first.message;
  const content::TestFile read = content::LoadTestFile(out);
  ASSERT_TRUE(read.Runnable()) << read.Problem();
  EXPECT_EQ(read.read.test.title, "Степени");
  EXPECT_EQ(content::PlanOf(read.read.test).keys[0], (std::vector<int>{2, 1}));
  // Published again: a new salt, the old published file replaced, nothing else left.
  const std::string before = ReadFile(File("Степени.mtest"));
  ASSERT_TRUE(PublishTest(out, Path("Степени.gift")).ok);
  EXPECT_NE(ReadFile(File("Степени.mtest")), before);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Степени.gift", "Степени.mtest"}));
  EXPECT_EQ(ReadFile(File("Степени.gift")), kTest);
}

TEST_F(PublishTestFile, RefusesATestWithErrorsAsTheCheckTellsThem) {
  WriteFile(File("плохой.gift"), "Вопрос {~а ~б}\n\nВопрос {=а =б ~в}\n");
  const PublishOutcome outcome = PublishTest(Path("плохой.mtest"), Path("плохой.gift"));
  EXPECT_FALSE(outcome.ok);
  const std::string gift = Path("плохой.gift");
  EXPECT_EQ(outcome.message,
            gift + ":1:8: нет верного варианта ответа: отметьте верный знаком =\n" + gift +
                ":3:12: второй верный вариант ответа: верным может быть только "
                "один, остальные отметьте знаком ~\n"
                "Тест не опубликован: в файле " +
                gift +
                " 2 ошибки. Исправьте файл (его проверка: mathtest --check "
                "ФАЙЛ) и опубликуйте снова.");
  // A right option no key could tell from another is refused too.
  WriteFile(File("двойной.gift"), "Вопрос {=да ~да ~нет}\n");
  EXPECT_FALSE(PublishTest(Path("двойной.mtest"), Path("двойной.gift")).ok);
  EXPECT_FALSE(PublishTest(Path("нет.mtest"), Path("нет.gift")).ok);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Степени.gift", "двойной.gift", "плохой.gift"}));
}

// Neither the test, nor a results file, nor anything else that is not a published test is
// written over; the name must end in .mtest for the pupil's program to find it.
TEST_F(PublishTestFile, WritesOverNothingButAPublishedTest) {
  const std::string results = record::BuildRecord(support::Figures("Белова", "Анна", "7б", 2, 5));
  WriteFile(File("rez.mtest"), results);
  WriteFile(File("заметки.mtest"), "мои заметки\n");
  for (const std::string& out : {Path("Степени.gift"), Path("rez.txt"), Path("Степени.MTEST.txt"),
                                 Path("rez.mtest"), Path("заметки.mtest")}) {
    const PublishOutcome outcome = PublishTest(out, Path("Степени.gift"));
    EXPECT_FALSE(outcome.ok) << out;
    EXPECT_EQ(outcome.message.rfind("Тест не опубликован: ", 0), 0u) << outcome.message;
  }
  EXPECT_EQ(ReadFile(File("Степени.gift")), kTest);
  EXPECT_EQ(ReadFile(File("rez.mtest")), results);
  EXPECT_EQ(ReadFile(File("заметки.mtest")), "мои заметки\n");
  EXPECT_FALSE(PublishTest(Path("нет-папки/Степени.mtest"), Path("Степени.gift")).ok);
  EXPECT_EQ(Names(), (std::vector<std::string>{"rez.mtest", "Степени.gift", "заметки.mtest"}));
}

}  // namespace
}  // namespace journal
