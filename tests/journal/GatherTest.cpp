// Gathering a drop box's tests, kept in files of their own, into rez.txt on the teacher's
// account.
#include <gtest/gtest.h>

#include "../log/AppendFixture.h"
#include "journal/Gather.h"

namespace resultlog {
namespace {

using journal::GatherOutcome;
using journal::GatherOwnFiles;

class Gather : public Append {
 protected:
  // A test saved into the drop box, finished at `finished`.
  void SaveOwn(const session::ResultFigures& figures, const std::string& id,
               const std::string& finished) {
    MakeDropBox();
    const AppendOutcome outcome =
        SaveTest(dir.dir(), {id, BuildRecord(figures), Line(id, finished)}, options);
    ASSERT_TRUE(outcome.Saved() && outcome.ownFile) << outcome.DescribeInRussian();
    faults::ClearFaults();
  }
  static std::string Line(const std::string& id, const std::string& finished) {
    return "{\"format\":\"mathtest-attempt/1\",\"id\":\"" + id + "\",\"finished\":\"" + finished +
           "\"}\n";
  }
  GatherOutcome GatherNow() { return GatherOwnFiles(support::Utf8Of(dir.file())); }
  const session::ResultFigures a = Figures("Аааа", "", "7б", 1, 1);
  const session::ResultFigures b = Figures("Бббб", "", "7б", 1, 2);
  const session::ResultFigures c = Figures("Вввв", "", "7б", 1, 3);
};

TEST_F(Gather, AppendsEachTestOnceInTheOrderFinishedAndRemovesItsFile) {
  ASSERT_TRUE(Save(kExample, Id(1)).Saved());
  WriteFile(dir.file(), ReadFile(dir.file()) + "note");  // a tail without its line end
  SaveOwn(a, Id(2), "2026-12-21T10:07:00.000+03:00");
  SaveOwn(b, Id(3), "2026-12-21T10:02:00.000+03:00");
  SaveOwn(c, Id(4), "2026-12-21T10:05:00.000+03:00");
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.gathered, 3);
  EXPECT_EQ(outcome.left, 0);
  EXPECT_NE(outcome.DescribeInRussian().find("дописано результатов: 3"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + "note\r\n" + BuildRecord(b) + BuildRecord(c) + BuildRecord(a));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(1)) +
                                         Line(Id(3), "2026-12-21T10:02:00.000+03:00") +
                                         Line(Id(4), "2026-12-21T10:05:00.000+03:00") +
                                         Line(Id(2), "2026-12-21T10:07:00.000+03:00"));
  EXPECT_TRUE(OwnFiles().empty());
  const GatherOutcome again = GatherNow();
  EXPECT_TRUE(again.Done());
  EXPECT_EQ(again.gathered, 0);
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + "note\r\n" + BuildRecord(b) + BuildRecord(c) + BuildRecord(a));
}

// A gathering cut off after its appends, before its files went: the next takes each test
// rez.jsonl holds as gathered, and only removes its file.
TEST_F(Gather, TestWhoseDetailsTheFileHoldsIsOnlyRemoved) {
  SaveOwn(a, Id(2), "2026-12-21T10:07:00.000+03:00");
  WriteFile(dir.file(), BuildRecord(a));
  WriteFile(DetailsFile(), Line(Id(2), "2026-12-21T10:07:00.000+03:00"));
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.Done());
  EXPECT_EQ(outcome.gathered, 0);
  EXPECT_EQ(outcome.alreadyIn, 1);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a));
  EXPECT_TRUE(OwnFiles().empty());
}

// A gathering that fails leaves rez.txt, rez.jsonl and the files as they were, and the next
// gathers all.
struct FailCase {
  const char* name;
  Fault fault;
};

void PrintTo(const FailCase& c, std::ostream* os) {
  *os << c.name;
}

class GatherFails : public Gather, public ::testing::WithParamInterface<FailCase> {};

TEST_P(GatherFails, ChangesNothingAndTheNextGathersAll) {
  ASSERT_TRUE(Save(kExample, Id(1)).Saved());
  SaveOwn(a, Id(2), "2026-12-21T10:01:00.000+03:00");
  SaveOwn(b, Id(3), "2026-12-21T10:02:00.000+03:00");
  const std::string records = ReadFile(dir.file());
  const std::string details = ReadFile(DetailsFile());
  faults::Inject(GetParam().fault);
  const GatherOutcome failed = GatherNow();
  faults::ClearFaults();
  EXPECT_FALSE(failed.Done());
  EXPECT_EQ(failed.gathered, 0);
  EXPECT_NE(failed.DescribeInRussian().find("не собраны"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file()), records);
  EXPECT_EQ(ReadFile(DetailsFile()), details);
  EXPECT_EQ(OwnFiles().size(), 2u);
  ASSERT_TRUE(GatherNow().Done());
  EXPECT_EQ(ReadFile(dir.file()), records + BuildRecord(a) + BuildRecord(b));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GatherFails,
    ::testing::Values(
        // Its details line is written first: it goes again with the record.
        FailCase{"RecordNotWritten", {Call::Write, "rez.txt", faults::SystemCode("no-space")}},
        FailCase{"RecordsNotFlushed", {Call::Flush, "rez.txt", faults::SystemCode("io")}},
        FailCase{"DetailsNotFlushed", {Call::Flush, "rez.jsonl", faults::SystemCode("io")}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Gather, TemporaryFilesOfWritersStoppedLongAgoGo) {
  SaveOwn(a, Id(2), "2026-12-21T10:01:00.000+03:00");
  const fs::path stale = Folder() / ".new-77-0-1";
  const fs::path fresh = Folder() / ".new-78-0-1";
  WriteFile(stale, "part");
  WriteFile(fresh, "being written");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(2));
  ASSERT_TRUE(GatherNow().Done());
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
}

}  // namespace
}  // namespace resultlog
