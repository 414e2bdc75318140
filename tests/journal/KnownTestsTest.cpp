// A results file's test found by the hash its details name, and its tasks analysed by its own
// plan, or by what the answers say without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "../support/TestSupport.h"
#include "content/GiftTest.h"
#include "content/QuestionBank.h"
#include "journal/Analysis.h"
#include "journal/KnownTests.h"
#include "journal/Summary.h"
#include "journal/Table.h"
#include "record/Details.h"
#include "record/Record.h"
#include "text/Sha256.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace journal {
namespace {

namespace fs = std::filesystem;
using support::Figures;

// Two variants of three tasks of two, three and four options.
const std::string kFractions =
    "// Название: Дроби\n"
    "$CATEGORY: Вариант 1\n"
    "::А:: Сколько будет $$ \\frac{1}{2}+\\frac{1}{2} $$ {=\\( 1 \\) ~\\( 2 \\)}\n\n"
    "::Б:: Чему равно \\( 2^{3} \\)? {~\\( 6 \\) ~\\( 9 \\) =\\( 8 \\)}\n\n"
    "::В:: Корень уравнения $$ x+2=4 $$ {~\\( 1 \\) ~\\( 3 \\) ~\\( 0 \\) =\\( 2 \\)}\n"
    "$CATEGORY: Вариант 2\n"
    "::А:: Сколько будет $$ \\frac{1}{3}+\\frac{2}{3} $$ {~\\( 2 \\) =\\( 1 \\)}\n\n"
    "::Б:: Чему равно \\( 3^{2} \\)? {=\\( 9 \\) ~\\( 6 \\) ~\\( 8 \\)}\n\n"
    "::В:: Корень уравнения $$ x+1=4 $$ {=\\( 3 \\) ~\\( 1 \\) ~\\( 0 \\) ~\\( 2 \\)}\n";
// The same test edited: another question in the first task.
const std::string kFractionsEdited = [] {
  std::string edited = kFractions;
  edited.replace(edited.find("\\frac{1}{2}+"), 12, "\\frac{1}{4}+\\frac{3}{4}+");
  return edited;
}();

record::TestSource SourceOf(const std::string& bytes, const std::string& file = "Дроби.gift") {
  return {"Дроби", file, text::Sha256Hex(bytes)};
}

// An attempt at a test file: `chosen` by task, judged by `key`.
std::string Attempt(const std::string& surname, int variant, const std::vector<int>& chosen,
                    const std::vector<int>& key, const record::TestSource* source) {
  session::Sitting sitting;
  int right = 0;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const bool ok = chosen[k] == key[k];
    right += ok ? 1 : 0;
    sitting.answers.push_back({static_cast<int>(k) + 1, chosen[k], ok, 5.0 + k});
  }
  session::ResultFigures figures = Figures(surname, "Анна", "7б", variant, right);
  figures.IncorrectCount =
      session::SessionValue::Integer(static_cast<std::int16_t>(chosen.size() - right));
  figures.AnsweredCount = session::SessionValue::Integer(static_cast<std::int16_t>(chosen.size()));
  return record::BuildDetailsLine(figures, sitting, {"PC-01", "pupil", "1.0"}, record::NewTestId(),
                                  "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00",
                                  source);
}

// The folders of a class: the pupil's program's, its rezultat, and the journal's elsewhere.
class Folders : public ::testing::Test {
 protected:
  fs::path Above() const { return dir_.path() / "program"; }
  fs::path Beside() const { return Above() / "rezultat"; }
  fs::path Journal() const { return dir_.path() / "journal"; }
  std::string Results() const { return support::Utf8Of(Beside() / "Дроби.txt"); }
  void SetUp() override {
    fs::create_directories(Beside());
    fs::create_directories(Journal());
  }
  fs::path In(const std::string& where) const {
    return where == "beside" ? Beside() : where == "above" ? Above() : Journal();
  }
  TestFinder Finder() const {
    return TestFinder(TestFolders(Results(), support::Utf8Of(Journal())));
  }
  support::TempDir dir_;
};

struct FindCase {
  const char* name;
  // Each file: its folder ("beside", "above", "journal"), its name and its bytes.
  std::vector<std::tuple<std::string, std::string, std::string>> files;
  std::string wantedBytes;  // the bytes whose hash the attempts name
  int found;                // the file found, by its place in `files`; -1 for none
};

class Finds : public Folders, public ::testing::WithParamInterface<FindCase> {};

TEST_P(Finds, TheFileWhoseBytesTheAttemptsHash) {
  const FindCase& c = GetParam();
  for (const auto& [where, name, bytes] : c.files) {
    support::WriteFile(In(where) / support::PathOf(name), bytes);
  }
  TestFinder finder = Finder();
  const std::shared_ptr<const content::GiftTest> test = finder.Find(SourceOf(c.wantedBytes));
  if (c.found < 0) {
    EXPECT_EQ(test, nullptr);
    return;
  }
  ASSERT_NE(test, nullptr);
  const std::string& bytes = std::get<2>(c.files[static_cast<std::size_t>(c.found)]);
  const content::GiftRead expected = content::ReadGiftTest(bytes);
  ASSERT_EQ(test->variants.size(), expected.test.variants.size());
  EXPECT_EQ(content::PlanOf(*test).keys, content::PlanOf(expected.test).keys);
  EXPECT_EQ(test->variants[0].tasks[0].prompt[1].text,
            expected.test.variants[0].tasks[0].prompt[1].text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Finds,
    ::testing::Values(
        FindCase{"BesideTheResults", {{"beside", "Дроби.gift", kFractions}}, kFractions, 0},
        FindCase{"InTheProgramsFolderAbove", {{"above", "Дроби.gift", kFractions}}, kFractions, 0},
        FindCase{"BesideTheJournal", {{"journal", "Дроби.gift", kFractions}}, kFractions, 0},
        // Any name, any case of ".gift": the bytes decide.
        FindCase{"UnderAnotherName", {{"above", "копия.GIFT", kFractions}}, kFractions, 0},
        FindCase{"SameNameOtherBytesIsNotTaken",
                 {{"beside", "Дроби.gift", kFractionsEdited}},
                 kFractions,
                 -1},
        FindCase{"NoFileAtAll", {}, kFractions, -1},
        // The teacher's own file beside the one published from it: pupils are offered only the
        // published one, but attempts taken from the teacher's own are still found by it.
        FindCase{
            "TheGiftBesideItsPublishedTest",
            {{"above", "Дроби.gift", kFractions}, {"above", "Дроби.mtest", "// mathtest-test/1\n"}},
            kFractions,
            0},
        FindCase{"NotAGiftFile", {{"beside", "Дроби.txt.bak", kFractions}}, kFractions, -1},
        // Two versions: each attempt finds its own.
        FindCase{"TheOldVersionAmongTwo",
                 {{"above", "Дроби.gift", kFractionsEdited}, {"journal", "Дроби.gift", kFractions}},
                 kFractions,
                 1},
        FindCase{"TheNewVersionAmongTwo",
                 {{"above", "Дроби.gift", kFractionsEdited}, {"journal", "Дроби.gift", kFractions}},
                 kFractionsEdited,
                 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Folders, EachFolderOnceInOrder) {
  EXPECT_EQ(TestFolders(Results(), support::Utf8Of(Journal())),
            (std::vector<std::string>{support::Utf8Of(Beside()), support::Utf8Of(Above()),
                                      support::Utf8Of(Journal())}));
  // The journal in the pupil's program's folder: that folder once.
  EXPECT_EQ(TestFolders(Results(), support::Utf8Of(Above())),
            (std::vector<std::string>{support::Utf8Of(Beside()), support::Utf8Of(Above())}));
}

// A file read once is kept: found again after it went; an edit that keeps the name is read
// again when the attempts name a hash not seen yet.
TEST_F(Folders, ReadsOnceAndAgainWhenEdited) {
  const fs::path file = Above() / support::PathOf("Дроби.gift");
  support::WriteFile(file, kFractions);
  TestFinder finder = Finder();
  ASSERT_NE(finder.Find(SourceOf(kFractions)), nullptr);
  fs::remove(file);
  EXPECT_NE(finder.Find(SourceOf(kFractions)), nullptr);
  support::WriteFile(file, kFractionsEdited);
  EXPECT_NE(finder.Find(SourceOf(kFractionsEdited)), nullptr);
  EXPECT_EQ(finder.Find(SourceOf("другие байты")), nullptr);
}

#ifndef _WIN32
// A pipe, a link to a device or a file with errors named as a test: passed over, never waited on.
TEST_F(Folders, PlantedFilesAreNotTakenNorWaitedOn) {
  ASSERT_EQ(::mkfifo(support::Utf8Of(Beside() / "труба.gift").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", Beside() / "ноль.gift");
  fs::create_directory(Beside() / "папка.gift");
  const std::string broken = "::А:: Вопрос {=да}\n";
  support::WriteFile(Beside() / "ошибки.gift", broken);
  support::WriteFile(Above() / support::PathOf("Дроби.gift"), kFractions);
  TestFinder finder = Finder();
  EXPECT_EQ(finder.Find(SourceOf(broken)), nullptr);
  EXPECT_NE(finder.Find(SourceOf(kFractions)), nullptr);
}
#endif

const std::vector<int> kKey1 = {1, 3, 4};
const std::vector<int> kKey2 = {2, 1, 1};

TEST_F(Folders, TheAnalysedVersionAndWhatIsTold) {
  const record::TestSource now = SourceOf(kFractions);
  const record::TestSource before = SourceOf(kFractionsEdited);
  const std::vector<Details> attempts = ParseDetails(
      Attempt("Аа", 1, {1, 3, 4}, kKey1, &now) + Attempt("Бб", 1, {1, 3, 4}, kKey1, &before) +
      Attempt("Вв", 2, {2, 2, 1}, kKey2, &before) + Attempt("Гг", 2, {2, 1, 1}, kKey2, &now));
  ASSERT_EQ(attempts.size(), 4u);

  // Neither version found: the latest attempt's, told, with the other's attempts.
  {
    TestFinder finder = Finder();
    const TestsOfAttempts tests = IdentifyTests(attempts, finder);
    ASSERT_EQ(tests.versions.size(), 2u);
    ASSERT_NE(tests.Analysed(), nullptr);
    EXPECT_EQ(tests.Analysed()->source, now);
    EXPECT_EQ(tests.ForAnalysis().plan, nullptr);
    EXPECT_EQ(tests.TestOf(0), nullptr);
    EXPECT_EQ(tests.Title(), "Дроби");
    EXPECT_EQ(tests.Notices(),
              (std::vector<std::string>{
                  "Файл теста «Дроби» не найден рядом с результатами: разбор заданий без "
                  "формулировок.",
                  "2 попытки сделаны по другой редакции теста: в разборе заданий они не учтены."}));
  }
  // Only the older version found: it is the one analysed, with its questions.
  support::WriteFile(Above() / support::PathOf("Дроби.gift"), kFractionsEdited);
  {
    TestFinder finder = Finder();
    const TestsOfAttempts tests = IdentifyTests(attempts, finder);
    EXPECT_EQ(tests.Analysed()->source, before);
    EXPECT_NE(tests.ForAnalysis().plan, nullptr);
    EXPECT_EQ(tests.TestOf(0), nullptr);
    ASSERT_NE(tests.TestOf(1), nullptr);
    EXPECT_EQ(tests.Notices(),
              (std::vector<std::string>{
                  "2 попытки сделаны по другой редакции теста: в разборе заданий они не учтены."}));
  }
  // The built-in test's results: its own test, nothing told.
  {
    TestFinder finder = Finder();
    const TestsOfAttempts tests = IdentifyTests(
        ParseDetails(Attempt("Дд", 3, {1, 2, 3, 4, 1}, {1, 1, 1, 1, 1}, nullptr)), finder);
    ASSERT_NE(tests.Analysed(), nullptr);
    EXPECT_TRUE(tests.Analysed()->BuiltIn());
    EXPECT_EQ(tests.TestOf(0), &content::BuiltInTest());
    EXPECT_EQ(tests.ForAnalysis().plan, &tests.Analysed()->plan);
    EXPECT_TRUE(tests.Notices().empty());
    EXPECT_EQ(tests.Title(), "");
  }
}

// One row of the analysis expected.
struct Row {
  int variant, task, answered, right;
  std::array<int, 4> chosen;
  int options, rightOption;
};

void ExpectRows(const std::vector<TaskSums>& tasks, const std::vector<Row>& rows) {
  ASSERT_EQ(tasks.size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    SCOPED_TRACE("row " + std::to_string(k));
    EXPECT_EQ(tasks[k].variant, rows[k].variant);
    EXPECT_EQ(tasks[k].task, rows[k].task);
    EXPECT_EQ(tasks[k].answered, rows[k].answered);
    EXPECT_EQ(tasks[k].right, rows[k].right);
    EXPECT_EQ(tasks[k].chosen, rows[k].chosen);
    EXPECT_EQ(tasks[k].options, rows[k].options);
    EXPECT_EQ(tasks[k].rightOption, rows[k].rightOption);
  }
}

TEST(TestFileAnalysis, ByItsPlanOrByWhatTheAnswersSay) {
  const record::TestSource source = SourceOf(kFractions);
  const record::TestSource other = SourceOf(kFractionsEdited);
  const std::vector<Details> attempts = ParseDetails(
      Attempt("Аа", 1, {1, 3, 4}, kKey1, &source) + Attempt("Бб", 1, {2, 3, 1}, kKey1, &source) +
      Attempt("Вв", 1, {1, 1, 2}, kKey1, &source) + Attempt("Гг", 2, {1, 1, 3}, kKey2, &source) +
      // Another version's and the built-in test's: not summed with these.
      Attempt("Дд", 1, {2, 2, 2}, kKey1, &other) +
      Attempt("Ее", 1, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, nullptr));
  ASSERT_EQ(attempts.size(), 6u);
  const std::vector<std::size_t> all = {0, 1, 2, 3, 4, 5};
  const session::TestPlan plan = content::PlanOf(content::ReadGiftTest(kFractions).test);

  ExpectRows(AnalyseTasks(attempts, all, {source, &plan}), {{1, 1, 3, 2, {2, 1, 0, 0}, 2, 1},
                                                            {1, 2, 3, 2, {1, 0, 2, 0}, 3, 3},
                                                            {1, 3, 3, 1, {1, 1, 0, 1}, 4, 4},
                                                            {2, 1, 1, 0, {1, 0, 0, 0}, 2, 2},
                                                            {2, 2, 1, 1, {1, 0, 0, 0}, 3, 1},
                                                            {2, 3, 1, 0, {0, 0, 1, 0}, 4, 1}});
  // Without the file: the right option where a right answer chose it, as many options as chosen.
  ExpectRows(AnalyseTasks(attempts, all, {source, nullptr}), {{1, 1, 3, 2, {2, 1, 0, 0}, 2, 1},
                                                              {1, 2, 3, 2, {1, 0, 2, 0}, 3, 3},
                                                              {1, 3, 3, 1, {1, 1, 0, 1}, 4, 4},
                                                              {2, 1, 1, 0, {1, 0, 0, 0}, 2, 0},
                                                              {2, 2, 1, 1, {1, 0, 0, 0}, 3, 1},
                                                              {2, 3, 1, 0, {0, 0, 1, 0}, 4, 0}});
  // Who chose what, in the order given.
  const auto choosers = ChoosersOf(attempts, all, {source, &plan}, 1, 3);
  EXPECT_EQ(choosers[0], (std::vector<std::size_t>{1}));
  EXPECT_EQ(choosers[1], (std::vector<std::size_t>{2}));
  EXPECT_TRUE(choosers[2].empty());
  EXPECT_EQ(choosers[3], (std::vector<std::size_t>{0}));
  // The built-in test's analysis takes its own attempt alone.
  const std::vector<TaskSums> builtIn = AnalyseTasks(attempts, all);
  ASSERT_EQ(builtIn.size(), 5u);
  EXPECT_EQ(builtIn[0].answered, 1);
}

// Thirty tasks: each analysed, the spread of right answers summed up to 30.
TEST(TestFileAnalysis, ThirtyTasks) {
  std::string gift;
  std::vector<int> key;
  for (int task = 1; task <= 30; ++task) {
    gift += "Задание " + std::to_string(task) + " {~нет =да}\n\n";
    key.push_back(2);
  }
  const content::GiftRead read = content::ReadGiftTest(gift);
  ASSERT_TRUE(read.ok());
  const record::TestSource source = SourceOf(gift);
  std::vector<int> allRight(30, 2);
  std::vector<int> someRight = allRight;
  for (int k = 0; k < 30; k += 3) {
    someRight[static_cast<std::size_t>(k)] = 1;  // 10 wrong, 20 right
  }
  const std::vector<Details> attempts = ParseDetails(Attempt("Аа", 1, allRight, key, &source) +
                                                     Attempt("Бб", 1, someRight, key, &source));
  const session::TestPlan plan = content::PlanOf(read.test);
  const std::vector<TaskSums> tasks = AnalyseTasks(attempts, {0, 1}, {source, &plan});
  ASSERT_EQ(tasks.size(), 30u);
  for (const TaskSums& t : tasks) {
    EXPECT_EQ(t.answered, 2);
    EXPECT_EQ(t.right, (t.task - 1) % 3 == 0 ? 1 : 2) << t.task;
    EXPECT_EQ(t.options, 2);
  }
  EXPECT_EQ(AnalyseTasks(attempts, {0, 1}, {source, nullptr}).size(), 30u);

  std::string results;
  for (const int right : {30, 20, 27, 5}) {
    session::ResultFigures f = Figures("Вв", "", "7б", 1, right);
    f.IncorrectCount = session::SessionValue::Integer(static_cast<std::int16_t>(30 - right));
    f.AnsweredCount = session::SessionValue::Integer(30);
    f.Grade = session::SessionValue::Integer(static_cast<std::int16_t>(right >= 27 ? 5 : 2));
    results += record::BuildRecord(f);
  }
  const Document document = Document::Parse(results);
  const Summary summary = Summarize(document, {0, 1, 2, 3});
  EXPECT_EQ(summary.all.rightAnswers[30], 1);
  EXPECT_EQ(summary.all.rightAnswers[27], 1);
  EXPECT_EQ(summary.all.rightAnswers[20], 1);
  EXPECT_EQ(summary.all.rightAnswers[5], 1);
  EXPECT_EQ(std::accumulate(summary.all.rightAnswers.begin(), summary.all.rightAnswers.end(), 0),
            4);
  EXPECT_EQ(summary.all.SpreadEnd(), 30);
  // The window's table sums the same as it follows the file.
  Table table;
  table.Reset(Document::Parse(results));
  const Summary kept = table.summary();
  EXPECT_EQ(kept.all.rightAnswers, summary.all.rightAnswers);
  EXPECT_EQ(kept.all.tasks, 30);
  EXPECT_EQ(kept.byVariant.at(1).SpreadEnd(), 30);
}

}  // namespace
}  // namespace journal
