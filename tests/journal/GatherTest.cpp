// Gathering a drop box's tests, kept in files of their own, into rez.txt on the teacher's
// account.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "../log/AppendFixture.h"
#include "journal/Gather.h"
#include "journal/Journal.h"
#include "record/Details.h"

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
        SaveTest(dir.dir(), {id, BuildRecord(figures), Line(figures, id, finished)}, options);
    ASSERT_TRUE(outcome.Saved() && outcome.ownFile) << outcome.DescribeInRussian();
    faults::ClearFaults();
  }
  // The details line of a test, as the program writes it.
  static std::string Line(const session::ResultFigures& figures, const std::string& id,
                          const std::string& finished) {
    return record::BuildDetailsLine(figures, {}, {"PC-01", "pupil", "1.0"}, id, finished, finished);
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
                                         Line(b, Id(3), "2026-12-21T10:02:00.000+03:00") +
                                         Line(c, Id(4), "2026-12-21T10:05:00.000+03:00") +
                                         Line(a, Id(2), "2026-12-21T10:07:00.000+03:00"));
  EXPECT_TRUE(OwnFiles().empty());
  const GatherOutcome again = GatherNow();
  EXPECT_TRUE(again.Done());
  EXPECT_EQ(again.gathered, 0);
  EXPECT_EQ(ReadFile(dir.file()),
            BuildRecord(kExample) + "note\r\n" + BuildRecord(b) + BuildRecord(c) + BuildRecord(a));
}

// A gathering cut off after its appends, before its files went: the next takes each test
// whose details line rez.jsonl holds, paired with its record in rez.txt, as gathered, and only
// removes its file. A details line alone is no proof of the record: that record is appended.
TEST_F(Gather, TestTheFilesHoldAlreadyIsOnlyRemoved) {
  const std::string at = "2026-12-21T10:07:00.000+03:00";
  SaveOwn(a, Id(2), at);
  SaveOwn(b, Id(3), at);
  WriteFile(dir.file(), BuildRecord(a));
  WriteFile(DetailsFile(), Line(a, Id(2), at) + Line(b, Id(3), at));
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.Done());
  EXPECT_EQ(outcome.gathered, 1);
  EXPECT_EQ(outcome.alreadyIn, 1);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a) + BuildRecord(b));
  EXPECT_EQ(ReadFile(DetailsFile()), Line(a, Id(2), at) + Line(b, Id(3), at));
  EXPECT_TRUE(OwnFiles().empty());
}

// A test whose details reached rez.jsonl before its record failed, and which then went into a
// file of its own (the folder made a drop box, or the locks gone): its record is gathered once,
// never taken as gathered by its details alone.
struct AheadCase {
  const char* name;
  std::vector<Fault> faults;  // while the test is first saved
};

void PrintTo(const AheadCase& c, std::ostream* os) {
  *os << c.name;
}

class DetailsAhead : public Gather, public ::testing::WithParamInterface<AheadCase> {};

TEST_P(DetailsAhead, TheRecordIsGatheredOnce) {
  const std::string at = "2026-12-21T10:07:00.000+03:00";
  ASSERT_TRUE(SaveTest(dir.dir(), {Id(1), BuildRecord(a), Line(a, Id(1), at)}, options).Saved());
  for (const Fault& f : GetParam().faults) {
    faults::Inject(f);
  }
  const AppendOutcome failed =
      SaveTest(dir.dir(), {Id(2), BuildRecord(b), Line(b, Id(2), at)}, options);
  faults::ClearFaults();
  ASSERT_FALSE(failed.Saved());
  ASSERT_TRUE(failed.spooled);
  SaveOwn(c, Id(3), at);  // moves the spooled test into a file of its own too
  EXPECT_TRUE(Spooled().empty());
  EXPECT_EQ(journal::ReadResultsFile(support::Utf8Of(dir.file())).document.recordCount(), 3u);
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.All()) << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a) + BuildRecord(b) + BuildRecord(c));
  const std::string lines = ReadFile(DetailsFile());
  for (const std::string& id : {Id(1), Id(2), Id(3)}) {
    const std::size_t first = lines.find(id);
    EXPECT_NE(first, std::string::npos) << id;
  }
  EXPECT_TRUE(OwnFiles().empty());
  EXPECT_EQ(GatherNow().gathered, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetailsAhead,
    ::testing::Values(
        // The record's write fails and cannot be cut back: it may stand in rez.txt, and does not.
        AheadCase{"RecordWriteFailed",
                  {{Call::Write, "rez.txt", faults::SystemCode("io")},
                   {Call::Truncate, "rez.txt", faults::SystemCode("io")}}},
        // rez.jsonl may be added to, not read: the details go into a file of their own.
        AheadCase{"DetailsInAFileOfTheirOwn",
                  {{Call::OpenToRead, "rez.jsonl", faults::SystemCode("denied")},
                   {Call::Write, "rez.txt", faults::SystemCode("no-space")}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A pupil's file of the drop box named as a test but holding none, too large, or naming
// another test is neither appended nor removed, and said so.
TEST_F(Gather, FilesHoldingNoTestAreLeftAndCounted) {
  SaveOwn(a, Id(2), "2026-12-21T10:07:00.000+03:00");
  WriteFile(Folder() / OwnFileName(Id(5)), "garbage\r\n");
  WriteFile(Folder() / OwnFileName(Id(6)), std::string(1 << 20, 'x'));
  WriteFile(Folder() / OwnFileName(Id(7)),
            BuildRecord(b) + Line(b, Id(8), "2026-12-21T10:07:00.000+03:00"));
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.Done());
  EXPECT_EQ(outcome.gathered, 1);
  EXPECT_EQ(outcome.invalid, 3);
  EXPECT_NE(outcome.DescribeInRussian().find("в которых нет результата теста: 3"),
            std::string::npos);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a));
  EXPECT_EQ(OwnFiles().size(), 3u);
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

#ifndef _WIN32
// In a drop box a rez.txt a pupil made (or left open to all from a readable share) is replaced
// by the teacher's own copy before anything is gathered into it.
TEST_F(Gather, ResultsFileAPupilOwnsIsReplacedByTheTeachersOwn) {
  SaveOwn(a, Id(2), "2026-12-21T10:07:00.000+03:00");
  WriteFile(dir.file(), BuildRecord(b));
  ASSERT_EQ(::chown(dir.file().c_str(), 12345, 12345), 0);
  fs::permissions(dir.file(), fs::perms(0666));
  fs::permissions(Folder(), fs::perms(0733));  // pupils may add files, not look in
  const GatherOutcome outcome = GatherNow();
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();
  struct stat info {};
  ASSERT_EQ(::stat(dir.file().c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(b) + BuildRecord(a));
}
#endif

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
