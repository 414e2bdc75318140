// A teacher's test file's results file read and gathered like rez.txt, with the own files of
// its stem and none of another's.
#include <gtest/gtest.h>

#include "../log/AppendFixture.h"
#include "journal/Details.h"
#include "journal/Gather.h"
#include "journal/Journal.h"
#include "record/Details.h"

namespace resultlog {
namespace {

// This stem names all the files of the teacher's test in the results folder: stem.txt with the
// records, stem.jsonl with the details lines, and a stem-id.txt for a test kept as an own file.
// The built-in test is saved under an empty stem, and its own files begin with "rez-".
const std::string kStem = "Алгебра 7";
const record::TestSource kSource{
    "Алгебра, 7 класс", "Алгебра 7.gift",
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"};

class TestFileResults : public Append {
 protected:
  // A test saved into the results folder under `stem`, finished at `finished`.
  AppendOutcome SaveAs(const std::string& stem, const session::ResultFigures& figures,
                       const std::string& id, const std::string& finished) {
    return SaveTest(dir.dir(), {id, BuildRecord(figures), Line(stem, figures, id, finished), stem},
                    options);
  }
  // Saves with the drop box in place and checks that the test went into an own file and not into
  // the shared results file. The faults are cleared at the end, so the reading and gathering that
  // follow run without them, and each call sets the drop box up again.
  void SaveIntoDropBox(const std::string& stem, const session::ResultFigures& figures,
                       const std::string& id, const std::string& finished) {
    MakeDropBox();
    const AppendOutcome outcome = SaveAs(stem, figures, id, finished);
    ASSERT_TRUE(outcome.Saved() && outcome.ownFile) << outcome.DescribeInRussian();
    faults::ClearFaults();
  }
  // The details line as the program writes it: a test file's names its source.
  static std::string Line(const std::string& stem, const session::ResultFigures& figures,
                          const std::string& id, const std::string& finished) {
    session::Sitting sitting;
    // The second answer is for task 30, so a test can tell that the answers come back in order
    // with their own task numbers.
    sitting.answers = {{1, 2, true, 3.0}, {30, 4, false, 5.0}};
    // An empty stem passes no source, which is what makes FromTestFile() false when the line is
    // read back.
    return record::BuildDetailsLine(figures, sitting, {"PC-01", "pupil", "1.0"}, id, finished,
                                    finished, stem.empty() ? nullptr : &kSource);
  }
  fs::path InFolder(const std::string& name) const { return Folder() / support::PathOf(name); }
  std::string TestResults() const { return support::Utf8Of(InFolder(kStem + ".txt")); }
  // Ids in the order the details are read, so a comparison checks order as well as membership.
  std::vector<std::string> Ids(const std::string& resultsPath) {
    std::vector<std::string> ids;
    for (const journal::Details& d : journal::ReadDetailsBeside(resultsPath)) {
      ids.push_back(d.id);
    }
    return ids;
  }
  // Five different surnames make five different records, so joined BuildRecord strings show both
  // which tests were read and in what order.
  const session::ResultFigures a = Figures("Аааа", "", "7б", 1, 1);
  const session::ResultFigures b = Figures("Бббб", "", "7б", 2, 2);
  const session::ResultFigures c = Figures("Вввв", "", "7б", 3, 3);
  const session::ResultFigures d = Figures("Гггг", "", "7б", 4, 4);
  const session::ResultFigures e = Figures("Дддд", "", "7б", 1, 5);
};

TEST_F(TestFileResults, AreReadAndGatheredWithTheOwnFilesOfTheirStemAlone) {
  // After these five saves a is in the built-in results file and b in the teacher's, while c, d
  // and e lie in own files under three different stems. The last stem is the beginning of kStem,
  // so a loose match of names would mix them up.
  ASSERT_TRUE(SaveAs("", a, Id(1), "2026-12-21T10:01:00.000+03:00").Saved());
  ASSERT_TRUE(SaveAs(kStem, b, Id(2), "2026-12-21T10:02:00.000+03:00").Saved());
  SaveIntoDropBox(kStem, c, Id(3), "2026-12-21T10:03:00.000+03:00");
  SaveIntoDropBox("", d, Id(4), "2026-12-21T10:04:00.000+03:00");
  SaveIntoDropBox("Алгебра", e, Id(5), "2026-12-21T10:05:00.000+03:00");  // another test

  // Reading joins the results file and the own files in memory, the file's records first: b, then
  // c. Only c counts as an own test.
  const journal::ReadOutcome test = journal::ReadResultsFile(TestResults());
  ASSERT_TRUE(test.ok) << test.message;
  EXPECT_EQ(test.ownTests, 1u);
  EXPECT_EQ(test.ownInvalid, 0u);
  EXPECT_EQ(test.document.bytes(), BuildRecord(b) + BuildRecord(c));
  EXPECT_EQ(Ids(TestResults()), (std::vector<std::string>{Id(2), Id(3)}));
  const std::vector<journal::Details> details = journal::ReadDetailsBeside(TestResults());
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(details[1].source, kSource);
  ASSERT_EQ(details[1].answers.size(), 2u);
  EXPECT_EQ(details[1].answers[1].task, 30);

  const std::string builtIn = support::Utf8Of(dir.file());
  const journal::ReadOutcome rez = journal::ReadResultsFile(builtIn);
  ASSERT_TRUE(rez.ok) << rez.message;
  EXPECT_EQ(rez.ownTests, 1u);
  EXPECT_EQ(rez.document.bytes(), BuildRecord(a) + BuildRecord(d));
  EXPECT_EQ(Ids(builtIn), (std::vector<std::string>{Id(1), Id(4)}));
  EXPECT_FALSE(journal::ReadDetailsBeside(builtIn)[0].FromTestFile());

  // Gathering does on disk what reading did in memory: c's record and details line are appended to
  // the shared files and its own file goes away.
  const journal::GatherOutcome gathered = journal::GatherOwnFiles(TestResults());
  ASSERT_TRUE(gathered.All()) << gathered.DescribeInRussian();
  EXPECT_EQ(gathered.gathered, 1);
  EXPECT_EQ(gathered.invalid, 0);
  EXPECT_NE(gathered.DescribeInRussian().find(kStem + ".txt"), std::string::npos);
  EXPECT_EQ(ReadFile(InFolder(kStem + ".txt")), BuildRecord(b) + BuildRecord(c));
  EXPECT_EQ(ReadFile(InFolder(kStem + ".jsonl")),
            Line(kStem, b, Id(2), "2026-12-21T10:02:00.000+03:00") +
                Line(kStem, c, Id(3), "2026-12-21T10:03:00.000+03:00"));
  EXPECT_FALSE(fs::exists(InFolder(kStem + "-" + Id(3) + ".txt")));
  // The built-in test's and the other test's own files are where they were.
  EXPECT_TRUE(fs::exists(InFolder("rez-" + Id(4) + ".txt")));
  EXPECT_TRUE(fs::exists(InFolder("Алгебра-" + Id(5) + ".txt")));
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a));
  // With c gathered no own file of this stem is left, which gives the empty signature. The
  // built-in test still has d outside its file, so its signature is not empty.
  EXPECT_EQ(journal::OwnTestsSignature(TestResults()), "");
  EXPECT_NE(journal::OwnTestsSignature(builtIn), "");
}

// A drop box before its first gathering: the test's results file is not there yet, and what
// stands in its place hides none of its tests; the warning names the test's file.
TEST_F(TestFileResults, OwnFilesAloneAreReadAndAFolderInThePlaceIsNamed) {
  SaveIntoDropBox(kStem, b, Id(2), "2026-12-21T10:02:00.000+03:00");
  const journal::ReadOutcome alone = journal::ReadResultsFile(TestResults());
  ASSERT_TRUE(alone.ok) << alone.message;
  EXPECT_EQ(alone.document.bytes(), BuildRecord(b));
  // A folder of that name means no results file can be read or written there. Reading still
  // succeeds from the own file and reports the trouble as a warning.
  fs::create_directory(InFolder(kStem + ".txt"));
  const journal::ReadOutcome hidden = journal::ReadResultsFile(TestResults());
  ASSERT_TRUE(hidden.ok) << hidden.message;
  EXPECT_EQ(hidden.document.bytes(), BuildRecord(b));
  EXPECT_NE(hidden.warning.find("собрать результаты в " + kStem + ".txt"), std::string::npos)
      << hidden.warning;
}

}  // namespace
}  // namespace resultlog
