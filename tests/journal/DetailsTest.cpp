/*
 * Checks how pupils' attempts are read back from details lines, matched with the records of the
 * results file, grouped into lessons and summed by task. LineOf and RecordOf stand for the two
 * files: given the same surname, class, variant and answers they count the right ones alike, so
 * the line and the record agree in their figures and can be paired. The bytes they give go through
 * ParseDetails or, for a file on disk, DetailsFile and ReadDetailsBeside. The attempts that come
 * out feed Pair, Pairer, Lessons and AnalyseTasks, which refer to an attempt by its place in the
 * list, so the order in which a test writes its lines decides the numbers it expects.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>

#include "../support/TestSupport.h"
#include "journal/Analysis.h"
#include "journal/Csv.h"
#include "journal/Details.h"
#include "journal/Lessons.h"
#include "journal/Pairing.h"
#include "log/DetailsLine.h"
#include "record/Record.h"
#include "session/AnswerKey.h"

namespace journal {
namespace {

using record::BuildRecord;
using support::Figures;

// The details line the test program writes for a pupil's sitting, answering `chosen`.
std::string LineOf(const std::string& surname, const std::string& klass, int variant,
                   std::array<int, 5> chosen, const std::string& computer = "PC-01",
                   const std::string& started = "2026-12-21T10:15:03.120+03:00",
                   const std::string& finished = "2026-12-21T10:19:41.907+03:00") {
  session::Sitting d;
  int right = 0;
  for (int task = 1; task <= 5; ++task) {
    // Tasks are numbered from 1 and the array from 0, so task 3 is chosen[2].
    const int c = chosen[static_cast<std::size_t>(task - 1)];
    const bool ok = c == session::AnswerKey(task, variant);
    right += ok ? 1 : 0;
    // Task 1 takes 10 seconds and task 5 takes 50. The medians expected in
    // TasksAreSummedPerVariantAndTask rest on these times.
    d.answers.push_back({task, c, ok, 10.0 * task});
  }
  // A new id goes into the line at every call, so two calls with the same arguments give two
  // attempts. A test that needs the same attempt twice must write the same string twice.
  return record::BuildDetailsLine(Figures(surname, "Анна", klass, variant, right), d,
                                  {computer, "pupil", "1.0"}, record::NewTestId(), started,
                                  finished);
}

// The record the same sitting leaves in the results file.
std::string RecordOf(const std::string& surname, const std::string& klass, int variant,
                     std::array<int, 5> chosen) {
  int right = 0;
  for (int task = 1; task <= 5; ++task) {
    // Counted by the same rule as in LineOf. If the two counts parted, the record and its details
    // would no longer carry the same figures and the pairing tests would fail.
    right += chosen[static_cast<std::size_t>(task - 1)] == session::AnswerKey(task, variant);
  }
  return BuildRecord(Figures(surname, "Анна", klass, variant, right));
}

// The right answer to each task of the variant: a sitting that answers Key(2) in variant 2 has 5
// right.
std::array<int, 5> Key(int variant) {
  std::array<int, 5> key{};
  for (int task = 1; task <= 5; ++task) {
    key[static_cast<std::size_t>(task - 1)] = session::AnswerKey(task, variant);
  }
  return key;
}

TEST(Details, ReadsEachAttemptOnceAndSkipsWhatIsNone) {
  const std::string a = LineOf("Белова", "7б", 2, Key(2));
  const std::string b = LineOf("Ким", "7б", 2, {1, 1, 1, 1, 1}, "PC-02",
                               "2026-12-21T10:16:00.000+03:00", "2026-12-21T10:17:30.500+03:00");
  // One attempt is written twice, with a line cut short between the copies; then come JSON that is
  // no object, an empty line, plain text and an object of another format. The last character of b
  // gives way to CR LF, so a line ending in the Windows manner must be read too. Two attempts are
  // left of it all.
  const std::string bytes = a + "{\"format\":\"mathtest-att\n" + a + "[1,2]\n\nзаметка\n" +
                            "{\"format\":\"other/1\"}\n" + b.substr(0, b.size() - 1) + "\r\n";
  const std::vector<Details> read = ParseDetails(bytes);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].surname, "Белова");
  EXPECT_EQ(read[0].right, 5);
  EXPECT_EQ(read[0].answers.size(), 5u);
  EXPECT_EQ(read[0].Date(), "21.12.2026");
  EXPECT_EQ(read[0].StartTime(), "10:15");
  // From 10:15:03.120 to 10:19:41.907 is 4 minutes 38.787 seconds, that is 278.787.
  EXPECT_NEAR(read[0].Seconds(), 278.787, 1e-6);
  EXPECT_EQ(read[1].computer, "PC-02");
  EXPECT_NEAR(read[1].Seconds(), 90.5, 1e-6);
  EXPECT_EQ(read[1].answers[2].chosen, 1);
  // A Details filled by hand: Seconds needs just the two times. Across midnight and the new year
  // the difference must stay 2 minutes, so the dates count as well as the clock.
  Details overMidnight;
  overMidnight.started = "2026-12-31T23:59:00.000+03:00";
  overMidnight.finished = "2027-01-01T00:01:00.000+03:00";
  EXPECT_NEAR(overMidnight.Seconds(), 120, 1e-6);
  overMidnight.finished = "2026-12-31T21:01:00.000+00:00";  // the same time, written in UTC
  EXPECT_NEAR(overMidnight.Seconds(), 120, 1e-6);
}

// The attempts file followed while tests finish: only whole lines count, each attempt once.
TEST(Details, FollowingReadsWholeLinesOnly) {
  support::TempDir dir;
  const auto path = dir.path() / "rez.jsonl";
  const std::string file = support::Utf8Of(path);
  DetailsFile details;
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::None);  // not there yet
  const std::string a = LineOf("Аа", "7б", 2, Key(2));
  const std::string b = LineOf("Бб", "7б", 2, Key(2));
  // The first 40 bytes of b have no line end yet, so the attempt of a is the one to be found.
  support::WriteFile(path, a + b.substr(0, 40));
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Grew);
  ASSERT_EQ(details.attempts().size(), 1u);
  support::WriteFile(path, a + b);
  // The rest of b has arrived. Its beginning, seen at the last Refresh, must be read again
  // together with the rest, or the attempt would be lost.
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Grew);
  ASSERT_EQ(details.attempts().size(), 2u);
  EXPECT_EQ(details.attempts()[1].surname, "Бб");
  support::WriteFile(path, a + b + b);  // a save cut off, written again
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::None);
  EXPECT_EQ(details.attempts().size(), 2u);
  // The file is now shorter and begins with another line, so what was read before no longer holds:
  // the list starts anew instead of being added to.
  support::WriteFile(path, b);
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Replaced);
  ASSERT_EQ(details.attempts().size(), 1u);
  EXPECT_EQ(details.attempts()[0].surname, "Бб");
}

// The same line in another version of the format.
std::string InVersion2(std::string line) {
  // The quotes belong to the text searched for, so the whole value is matched. The line must hold
  // it: with nothing found, replace would be given npos and throw std::out_of_range.
  const std::string own = "\"mathtest-attempt/1\"";
  return line.replace(line.find(own), own.size(), "\"mathtest-attempt/2\"");
}

// Keeps the order of the attempts, so a comparison checks their order as well as who is there.
std::vector<std::string> Surnames(const std::vector<Details>& attempts) {
  std::vector<std::string> names;
  for (const Details& a : attempts) {
    names.push_back(a.surname);
  }
  return names;
}

// Followed as it grows, the file's lines that are not read are told by their numbers in the
// file, once each; a line still being written is none until it is whole.
TEST(Details, FollowingTellsTheLinesNotReadByTheirNumbers) {
  support::TempDir dir;
  const auto path = dir.path() / "rez.jsonl";
  const std::string file = support::Utf8Of(path);
  const std::string a = LineOf("Аа", "7б", 2, Key(2));
  const std::string b = LineOf("Бб", "7б", 2, Key(2));
  const std::string c = LineOf("Вв", "7б", 2, Key(2));
  const std::string d = InVersion2(LineOf("Гг", "7б", 2, Key(2)));
  DetailsFile details;
  // The piece of b has no line end, so it is neither an attempt nor a problem yet.
  support::WriteFile(path, a + b.substr(0, 70));
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Grew);
  EXPECT_TRUE(details.problems().empty());
  // The next save ends the line cut short before its own, as the test program does.
  support::WriteFile(path, a + b.substr(0, 70) + "\n" + c);
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Grew);
  EXPECT_EQ(Surnames(details.attempts()), (std::vector<std::string>{"Аа", "Вв"}));
  EXPECT_EQ(details.problems(), (std::vector<DetailsProblem>{{2, ""}}));
  // A line of another version alone is a change: the teacher is told of it.
  support::WriteFile(path, a + b.substr(0, 70) + "\n" + c + "\n" + d);
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Grew);
  EXPECT_EQ(details.attempts().size(), 2u);
  EXPECT_EQ(details.problems(), (std::vector<DetailsProblem>{{2, ""}, {5, "mathtest-attempt/2"}}));
  // Nothing new in the file: the problems already told are kept and not added a second time.
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::None);
  EXPECT_EQ(details.problems().size(), 2u);
  // After a replacement the problems start anew along with the attempts, and lines are numbered
  // from 1 again.
  support::WriteFile(path, d + c);
  EXPECT_EQ(details.Refresh(file), DetailsFile::Change::Replaced);
  EXPECT_EQ(Surnames(details.attempts()), std::vector<std::string>{"Вв"});
  EXPECT_EQ(details.problems(), (std::vector<DetailsProblem>{{1, "mathtest-attempt/2"}}));
}

// Read whole beside its results file, a last line cut short is told as well.
TEST(Details, ReadBesideTellsTheLinesNotRead) {
  support::TempDir dir;
  const std::string a = LineOf("Аа", "7б", 2, Key(2));
  const std::string b = LineOf("Бб", "7б", 2, Key(2));
  support::WriteFile(dir.path() / "rez.txt", RecordOf("Аа", "7б", 2, Key(2)));
  support::WriteFile(dir.path() / "rez.jsonl", InVersion2(b) + a + b.substr(0, 50));
  std::vector<DetailsProblem> problems;
  const std::vector<Details> read =
      ReadDetailsBeside(support::Utf8Of(dir.path() / "rez.txt"), &problems);
  EXPECT_EQ(Surnames(read), std::vector<std::string>{"Аа"});
  EXPECT_EQ(problems, (std::vector<DetailsProblem>{{1, "mathtest-attempt/2"}, {3, ""}}));
}

// Lines not read and the sentences the teacher gets for them, one string a sentence.
struct ToldCase {
  const char* name;
  std::vector<DetailsProblem> problems;
  std::vector<std::string> told;
};

// GoogleTest finds this by the type's namespace and prints the case's name in its messages instead
// of the bytes of the struct.
void PrintTo(const ToldCase& c, std::ostream* out) {
  *out << c.name;
}

class ProblemsTold : public ::testing::TestWithParam<ToldCase> {};

TEST_P(ProblemsTold, InRussianByLineAndVersion) {
  EXPECT_EQ(DescribeDetailsProblems(GetParam().problems, "rez.jsonl"), GetParam().told);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ProblemsTold,
    ::testing::Values(
        ToldCase{"none", {}, {}},
        ToldCase{"one damaged",
                 {{7, ""}},
                 {"В файле rez.jsonl строка 7 повреждена (оборвана или не читается): эта попытка "
                  "не учтена."}},
        ToldCase{"three damaged",
                 {{7, ""}, {12, ""}, {40, ""}},
                 {"В файле rez.jsonl повреждены (оборваны или не читаются) строки 7, 12 и 40: эти "
                  "попытки не учтены."}},
        ToldCase{"more than ten",
                 {{1, ""},
                  {2, ""},
                  {3, ""},
                  {4, ""},
                  {5, ""},
                  {6, ""},
                  {7, ""},
                  {8, ""},
                  {9, ""},
                  {10, ""},
                  {11, ""},
                  {12, ""}},
                 {"В файле rez.jsonl повреждены (оборваны или не читаются) строки 1, 2, 3, 4, 5, "
                  "6, 7, 8, 9, 10 и ещё 2: эти попытки не учтены."}},
        ToldCase{"versions by name, after the damaged",
                 {{3, "mathtest-attempt/3"},
                  {5, ""},
                  {8, "mathtest-attempt/2"},
                  {9, "mathtest-attempt/3"}},
                 {"В файле rez.jsonl строка 5 повреждена (оборвана или не читается): эта попытка "
                  "не учтена.",
                  "В файле rez.jsonl строка 8 записана в формате mathtest-attempt/2, который эта "
                  "версия журнала не читает: эта попытка не учтена.",
                  "В файле rez.jsonl строки 3 и 9 записаны в формате mathtest-attempt/3, который "
                  "эта версия журнала не читает: эти попытки не учтены."}}),
    [](const auto& info) {
      // GoogleTest takes letters, digits and underscores in a test's name, and these names have
      // spaces and commas. They must stay different from one another after the change.
      std::string name;
      for (const char ch : std::string(info.param.name)) {
        // The cast is needed because std::isalnum is undefined for a negative char.
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      }
      return name;
    });

// Pairs kept up as either file grows come out as the pairs of both files read at once.
TEST(Details, PairsKeptUpAsTheFilesGrow) {
  const std::string records = RecordOf("Аа", "7б", 2, Key(2)) + RecordOf("Бб", "7б", 2, Key(2)) +
                              RecordOf("Вв", "7б", 2, Key(2));
  const std::vector<Details> attempts =
      ParseDetails(LineOf("Бб", "7б", 2, Key(2)) + LineOf("Аа", "7б", 2, Key(2)));
  // The three records differ just in a surname of two letters, so a third of the bytes is the
  // first record.
  Document document = Document::Parse(records.substr(0, records.size() / 3));
  Pairer pairer;
  pairer.AddRecords(document, 0);
  // The attempt of Бб comes before its record does, so the pairer has to keep it waiting.
  pairer.AddAttempts({attempts[0]});
  // Read before Append, while the document is still as the pairer last saw it: the second
  // AddRecords goes on from here.
  const std::size_t from = document.settled();
  document.Append(records.substr(records.size() / 3));
  pairer.AddRecords(document, from);
  // The whole list is passed again, not just what is new, so the numbers the pairer gives are
  // places in the full list.
  pairer.AddAttempts(attempts);
  const Pairing once = Pair(document, attempts);
  for (std::size_t e = 0; e < document.entries().size(); ++e) {
    EXPECT_EQ(pairer.attemptOf(e), once.attemptOf[e]) << e;
  }
  // Аа is the first record but the second attempt. This guards against both ways agreeing on a
  // wrong answer.
  EXPECT_EQ(pairer.attemptOf(0), 1);
  EXPECT_EQ(pairer.Unpaired(), once.unpaired);
}

TEST(Details, LessonsAreSittingsWithoutALongBreak) {
  const auto at = [](const char* started) {
    Details a;
    a.started = started;
    return a;
  };
  // Put in order of time, the first day has breaks of 20, 20 and 40 minutes. The break allowed by
  // default lies between these, so 10:20 starts a lesson of its own. In file order 09:00 and 09:40
  // would look 40 minutes apart, so sorting must come first. The start that is no time belongs to
  // no lesson.
  const std::vector<Details> attempts = {
      at("2026-12-21T09:00:00.000+03:00"),
      at("2026-12-21T09:40:00.000+03:00"),
      at("2026-12-21T09:20:00.000+03:00"),  // taken on another computer, written later
      at("2026-12-21T10:20:00.000+03:00"),
      at("2026-12-22T06:25:00.000+00:00"),  // 09:25 MSK
      at("not a time")};
  const std::vector<Lesson> lessons = Lessons(attempts);
  ASSERT_EQ(lessons.size(), 3u);  // latest first
  // The title shows the clock time as written in the line, not turned into another time zone. A
  // lesson with a single start has one time instead of a range.
  EXPECT_EQ(lessons[0].title, "22.12.2026, 06:25");
  EXPECT_EQ(lessons[1].title, "21.12.2026, 10:20");
  EXPECT_EQ(lessons[2].title, "21.12.2026, 09:00–09:40");
  // Places in the list passed in, ordered by start: 09:00, 09:20, 09:40.
  EXPECT_EQ(lessons[2].attempts, (std::vector<std::size_t>{0, 2, 1}));
  EXPECT_EQ(lessons[2].date, "21.12.2026");
  EXPECT_EQ(Lessons(attempts, 90).size(), 2u);  // a longer break allowed: 9:00 to 10:20 is one
}

struct PairCase {
  const char* name;
  std::vector<std::string> records;  // surnames, in file order
  std::vector<std::string> details;  // surnames, in file order
  std::vector<int> paired;           // by record: the place of its details, or -1
  // Places of the details that no record took, in file order.
  std::vector<std::size_t> unpaired;
};

void PrintTo(const PairCase& c, std::ostream* os) {
  *os << c.name;
}

class Pairs : public ::testing::TestWithParam<PairCase> {};

TEST_P(Pairs, CostOnlyTheirOwnPairWhenALineIsMissing) {
  const PairCase& c = GetParam();
  std::string results;
  for (const std::string& s : c.records) {
    // Ким answers 1 throughout and the others answer by the key. The details below follow the same
    // rule, so a pupil's record and line agree.
    results += RecordOf(s, "7б", 2, s == "Ким" ? std::array<int, 5>{1, 1, 1, 1, 1} : Key(2));
  }
  std::string details;
  for (const std::string& s : c.details) {
    details += LineOf(s, "7б", 2, s == "Ким" ? std::array<int, 5>{1, 1, 1, 1, 1} : Key(2));
  }
  const Document document = Document::Parse(results);
  const Pairing pairing = Pair(document, ParseDetails(details));
  std::vector<int> paired;
  // Goes over every entry of the document, so a record lost or added in parsing shows up as a list
  // of another length.
  for (std::size_t e = 0; e < document.entries().size(); ++e) {
    paired.push_back(pairing.attemptOf[e]);
  }
  EXPECT_EQ(paired, c.paired);
  EXPECT_EQ(pairing.unpaired, c.unpaired);
}

// With details in the order Бб, Вв, Аа, the records Аа, Бб, Вв get 2, 0 and 1: the order of the
// files does not matter between pupils. For the same pupil twice it does: the first record takes
// the first details, at 0, and the second takes those at 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, Pairs,
    ::testing::Values(
        PairCase{"SameOrder", {"Аа", "Бб", "Вв"}, {"Аа", "Бб", "Вв"}, {0, 1, 2}, {}},
        PairCase{"DetailsMissing", {"Аа", "Бб", "Вв"}, {"Аа", "Вв"}, {0, -1, 1}, {}},
        PairCase{"RecordMissing", {"Аа", "Вв"}, {"Аа", "Бб", "Вв"}, {0, 2}, {1}},
        PairCase{"ComputersInAnotherOrder", {"Аа", "Бб", "Вв"}, {"Бб", "Вв", "Аа"}, {2, 0, 1}, {}},
        PairCase{"SamePupilTwiceInOrder", {"Аа", "Аа", "Бб"}, {"Аа", "Бб", "Аа"}, {0, 2, 1}, {}},
        PairCase{"OtherFiguresAreAnotherTest", {"Ким", "Аа"}, {"Аа"}, {-1, 0}, {}},
        // A letter Windows-1251 has not is '?' in the results file, as typed in the details.
        PairCase{"LetterTheResultsFileCannotHold",
                 {"Ли\xF0\x9F\x98\x80"},
                 {"Ли\xF0\x9F\x98\x80"},
                 {0},
                 {}},
        // Malformed text typed in: a '?' per byte in the record, a U+FFFD per byte in the details.
        PairCase{"MalformedText", {"Ли\xE2\x82", "\xD0"}, {"Ли\xE2\x82", "\xD0"}, {0, 1}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Details, TasksAreSummedPerVariantAndTask) {
  std::string details = LineOf("Аа", "7б", 2, Key(2)) + LineOf("Бб", "7б", 2, {1, 1, 1, 1, 1}) +
                        LineOf("Вв", "7б", 2, {1, 1, 1, 1, 1}) + LineOf("Гг", "7а", 3, Key(3));
  const std::vector<Details> attempts = ParseDetails(details);
  // The numbers choose which attempts are summed, by their places in the list.
  const std::vector<TaskSums> tasks = AnalyseTasks(attempts, {0, 1, 2, 3});
  ASSERT_EQ(tasks.size(), 10u);  // variants 2 and 3, five tasks each
  const TaskSums& first = tasks[0];
  EXPECT_EQ(first.variant, 2);
  EXPECT_EQ(first.task, 1);
  EXPECT_EQ(first.answered, 3);
  EXPECT_EQ(first.rightOption, session::AnswerKey(1, 2));
  const int rightOption = first.rightOption;
  // Two of the three pupils answered 1 throughout. If 1 is the right option all three are right,
  // otherwise just the one who followed the key; the count for option 1 below is worked out the
  // same way.
  EXPECT_EQ(first.right, rightOption == 1 ? 3 : 1);
  EXPECT_EQ(first.chosen[0], rightOption == 1 ? 3 : 2);
  EXPECT_DOUBLE_EQ(first.medianSeconds, 10);
  EXPECT_DOUBLE_EQ(tasks[9].medianSeconds, 50);
  // The sums run by variant and then by task, so the five tasks of variant 3 begin at place 5.
  EXPECT_EQ(tasks[5].variant, 3);
  EXPECT_EQ(tasks[5].right, 1);
  // Only some of the rows: one pupil of variant 2.
  const std::vector<TaskSums> one = AnalyseTasks(attempts, {1});
  ASSERT_EQ(one.size(), 5u);
  EXPECT_EQ(one[0].answered, 1);
  // The hardest: the lowest share right among tasks answered.
  const int hardest = HardestTask(tasks);
  ASSERT_GE(hardest, 0);
  for (const TaskSums& t : tasks) {
    EXPECT_GE(t.PercentRight(), tasks[static_cast<std::size_t>(hardest)].PercentRight());
  }
  EXPECT_EQ(HardestTask({}), -1);
}

// A teacher's test file's attempts, with tasks past five and options up to four, and answers
// no test has (a task 0 or 31, an option 9) change nothing of the built-in test's analysis.
TEST(Details, TasksOfATestFileAndUnplacedAnswersAreNotSummed) {
  const std::string builtIn =
      LineOf("Аа", "7б", 2, Key(2)) + LineOf("Бб", "7б", 3, {1, 2, 3, 4, 1});
  session::Sitting thirty;
  for (int task = 1; task <= 30; ++task) {
    // Options run from 1 to 4 and the even tasks are right, which makes 15 of 30, the figure given
    // to the line below.
    thirty.answers.push_back({task, 1 + task % 4, task % 2 == 0, 4.0});
  }
  const record::TestSource source{"Алгебра", "Алгебра 7.gift", std::string(64, 'a')};
  const std::string fileTest = record::BuildDetailsLine(
      Figures("Вв", "Анна", "7б", 2, 15), thirty, {"PC-01", "pupil", "1.0"}, record::NewTestId(),
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00", &source);
  session::Sitting odd;
  // Three of these are marked right, to agree with the 3 in the figures. No test source is passed,
  // so this attempt counts as one of the built-in test and its answers do reach the analysis.
  odd.answers = {{0, 1, true, 1.0}, {31, 1, true, 1.0}, {2, 9, true, 1.0}, {-4, -1, false, 1.0}};
  const std::string unplaced = record::BuildDetailsLine(
      Figures("Гг", "Анна", "7б", 2, 3), odd, {"PC-01", "pupil", "1.0"}, record::NewTestId(),
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  const std::vector<Details> alone = ParseDetails(builtIn);
  const std::vector<Details> all = ParseDetails(builtIn + fileTest + unplaced);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(all[2].FromTestFile());
  EXPECT_EQ(all[2].answers.size(), 30u);
  // The sums of the two ordinary attempts alone are the measure for the sums with the other two
  // added.
  const std::vector<TaskSums> expected = AnalyseTasks(alone, {0, 1});
  const std::vector<TaskSums> tasks = AnalyseTasks(all, {0, 1, 2, 3});
  ASSERT_EQ(tasks.size(), expected.size());
  ASSERT_EQ(tasks.size(), 10u);
  for (std::size_t k = 0; k < tasks.size(); ++k) {
    EXPECT_EQ(tasks[k].variant, expected[k].variant) << k;
    EXPECT_EQ(tasks[k].task, expected[k].task) << k;
    // The unplaced attempt's answer to task 2 counts as answered, its option 9 in no column.
    const int extra = tasks[k].variant == 2 && tasks[k].task == 2 ? 1 : 0;
    EXPECT_EQ(tasks[k].answered, expected[k].answered + extra) << k;
    // The answer is marked right in the line, and that mark is what counts here, though option 9
    // cannot be the key's.
    EXPECT_EQ(tasks[k].right, expected[k].right + extra) << k;
    EXPECT_EQ(tasks[k].chosen, expected[k].chosen) << k;
  }
  // Only the test file's attempt: nothing to sum.
  EXPECT_TRUE(AnalyseTasks(all, {2}).empty());
}

TEST(Details, TasksCsvForARussianSpreadsheet) {
  TaskSums t;
  t.variant = 2;
  t.task = 3;
  t.answered = 3;
  t.right = 2;
  t.chosen = {0, 2, 1, 0};
  t.rightOption = 2;
  t.medianSeconds = 12.26;
  // A task nobody answered: its share right and its median must come out as empty cells, since a 0
  // would read as a result.
  TaskSums none;
  none.variant = 2;
  none.task = 4;
  none.rightOption = 4;
  // 2 of 3 is 66,7 percent and 12.26 seconds becomes 12,3. Numbers have a decimal comma, so the
  // cells are parted by semicolons, and the UTF-8 mark in front lets a spreadsheet recognise the
  // encoding of the Russian headings.
  EXPECT_EQ(TasksCsv({t, none}),
            "\xEF\xBB\xBFВариант;Задание;Ответили;Правильно, %;Ответ 1;Ответ 2;Ответ 3;Ответ 4;"
            "Правильный ответ;Медиана, с\r\n"
            "2;3;3;66,7;0;2;1;0;2;12,3\r\n"
            "2;4;0;;0;0;0;0;4;\r\n");
}

}  // namespace
}  // namespace journal
