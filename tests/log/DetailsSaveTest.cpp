#include <gtest/gtest.h>

#include "AppendFixture.h"
#include "log/DetailsLine.h"

namespace resultlog {
namespace {

using namespace std::chrono;

const system_clock::time_point kStarted =
    system_clock::from_time_t(1797837303) + milliseconds(120);  // 21.12.2026 07:15:03.120 UTC

const record::Seat kSeat{"PC-07", "pupil", "1.0"};

class Attempts : public Append {
 protected:
  std::string Line(const char* surname, const std::string& id) {
    return record::BuildDetailsLine(
        Figures(surname, "", "7б", 1, 2), session::Sitting{kStarted, kStarted + seconds(278), {}},
        kSeat, id, "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  }
  AppendOutcome SaveLine(const char* surname, const std::string& id, const std::string& details) {
    return SaveTest(dir.dir(), {id, BuildRecord(Figures(surname, "", "7б", 1, 2)), details},
                    options);
  }
  std::string Records(std::initializer_list<const char*> surnames) {
    std::string bytes;
    for (const char* s : surnames) {
      bytes += BuildRecord(Figures(s, "", "7б", 1, 2));
    }
    return bytes;
  }
};

TEST_F(Attempts, RecordAndDetailsLandTogetherAndTheRecordIsAsBefore) {
  const std::string a = Line("Аааа", Id(1));
  const AppendOutcome outcome = SaveLine("Аааа", Id(1), a);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_TRUE(outcome.detailsWritten);
  EXPECT_FALSE(outcome.DetailsMissing());
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа"}));  // the results file's bytes unchanged
  EXPECT_EQ(ReadFile(DetailsFile()), a);
  // A details file whose last line a crash cut short: the next line starts on a line of its own.
  WriteFile(DetailsFile(), a + "{\"format\":\"mathtest-att");
  const std::string b = Line("Бббб", Id(2));
  ASSERT_TRUE(SaveLine("Бббб", Id(2), b).Saved());
  EXPECT_EQ(ReadFile(DetailsFile()), a + "{\"format\":\"mathtest-att\n" + b);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
}

// A details file this account may add to but not read: a torn line there could never be
// healed, so the details go into a file of their own and the record into rez.txt.
TEST_F(Attempts, DetailsFileThatCannotBeReadIsNotAppendedTo) {
  const std::string a = Line("Аааа", Id(1));
  ASSERT_TRUE(SaveLine("Аааа", Id(1), a).Saved());
  faults::Inject({Call::OpenToRead, "rez.jsonl", faults::SystemCode("denied")});
  const std::string b = Line("Бббб", Id(2));
  const AppendOutcome outcome = SaveLine("Бббб", Id(2), b);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_TRUE(outcome.detailsWritten);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
  EXPECT_EQ(ReadFile(DetailsFile()), a);
  EXPECT_TRUE(OwnFiles().empty());
  EXPECT_EQ(ReadFile(Folder() / record::OwnDetailsFileName(Id(2))), b);
}

// A details line whose write fails is cut back, so the next one is not glued to it.
TEST_F(Attempts, FailedDetailsWriteLeavesNoTornLine) {
  const std::string a = Line("Аааа", Id(1));
  ASSERT_TRUE(SaveLine("Аааа", Id(1), a).Saved());
  faults::Inject({Call::Write, "rez.jsonl", faults::SystemCode("no-space")});
  const AppendOutcome outcome = SaveLine("Бббб", Id(2), Line("Бббб", Id(2)));
  faults::ClearFaults();
  ASSERT_TRUE(outcome.Saved());
  EXPECT_EQ(outcome.detailsError, AppendError::DiskFull);
  EXPECT_TRUE(outcome.detailsSpooled);
  // The pupil is told the answers are not written, and where they wait.
  const std::string told = outcome.DescribeInRussian();
  EXPECT_NE(told.find("Ответы по заданиям не записаны"), std::string::npos) << told;
  EXPECT_NE(told.find("на диске нет места"), std::string::npos) << told;
  const std::string c = Line("Вввв", Id(3));
  ASSERT_TRUE(SaveLine("Вввв", Id(3), c).Saved());
  EXPECT_EQ(ReadFile(DetailsFile()), a + Line("Бббб", Id(2)) + c);
  EXPECT_EQ(SpooledWith(".jsonl"), "");
}

TEST_F(Attempts, ARecordThatCannotBeAppendedIsSpooledWithItsDetailsAndTheyMoveTogether) {
  const std::string a = Line("Аааа", Id(1));
  fs::create_directories(Folder());
  {
    HeldLock held(dir.file());
    ASSERT_TRUE(held.locked());
    options.lockWait = milliseconds(50);
    const AppendOutcome outcome = SaveLine("Аааа", Id(1), a);
    EXPECT_FALSE(outcome.Saved());
    EXPECT_TRUE(outcome.spooled);
    EXPECT_TRUE(outcome.detailsSpooled);
    options.lockWait = milliseconds(10000);
  }
  EXPECT_FALSE(fs::exists(DetailsFile()));
  const std::string b = Line("Бббб", Id(2));
  const AppendOutcome next = SaveLine("Бббб", Id(2), b);
  ASSERT_TRUE(next.Saved());
  EXPECT_EQ(next.movedFromSpool, 1);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
  EXPECT_EQ(ReadFile(DetailsFile()), a + b);
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledWith(".jsonl"), "");
}

// Spooled by an earlier version: numbered names alone, and its one note. Moved as before.
TEST_F(Attempts, AnEarlierVersionsSpoolIsMoved) {
  fs::create_directories(SpoolDir());
  const std::string a = Line("Аааа", Id(1));
  WriteFile(SpoolDir() / "00000000000000000001.jsonl", a);
  WriteFile(SpoolDir() / "00000000000000000001.rec", Records({"Аааа"}));
  WriteFile(SpoolDir() / "00000000000000000002.rec", Records({"Бббб"}));
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}) + BuildRecord(kExample));
  EXPECT_EQ(ReadFile(DetailsFile()), a);
  EXPECT_EQ(Spooled(), "");
  // Into a drop box the same go into files of their own, by the details' id where known.
  WriteFile(SpoolDir() / "00000000000000000003.jsonl", a);
  WriteFile(SpoolDir() / "00000000000000000003.rec", Records({"Аааа"}));
  MakeDropBox();
  ASSERT_TRUE(AppendExample().Saved());
  EXPECT_EQ(OwnFiles().count(OwnFileName(Id(1))), 1u);
  EXPECT_EQ(OwnFiles().at(OwnFileName(Id(1))), Records({"Аааа"}) + a);
}

}  // namespace
}  // namespace resultlog
