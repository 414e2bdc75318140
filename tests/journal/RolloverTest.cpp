// The new school year: rez.txt and rez.jsonl renamed together to the last year's archive while
// pupils may be writing, never over a file, nothing lost or split between the two.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "../log/AppendFixture.h"
#include "journal/Details.h"
#include "journal/Journal.h"
#include "journal/Pairing.h"
#include "journal/Rollover.h"
#include "record/Details.h"

namespace resultlog {
namespace {

using journal::ArchiveName;
using journal::NameArchive;
using journal::Rollover;
using journal::RolloverOutcome;

// The details line of a test started (and finished) at `at`, as the program writes it.
std::string Line(const session::ResultFigures& figures, const std::string& id,
                 const std::string& at) {
  return record::BuildDetailsLine(figures, {}, {"PC-01", "pupil", "1.0"}, id, at, at);
}

std::string IdOf(int n) {
  char id[33];
  std::snprintf(id, sizeof id, "%032x", n);
  return id;
}

// 12:00 UTC of a day, in seconds since 1970: the same day in every time zone a school is in.
std::time_t Noon(int year, int month, int day) {
  // Days from 1970 by the civil calendar.
  const int y = month <= 2 ? year - 1 : year;
  const int era = y / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::time_t>(era * 146097 + doe - 719468) * 86400 + 12 * 3600;
}

struct NamingCase {
  const char* name;
  std::vector<std::string> attempts;  // when each pupil's test started, a record each
  std::string unpaired;               // an attempt with no record, when given
  std::time_t lastWritten;
  std::set<std::string> taken;
  bool records;
  int firstYear;
  bool fromDates;
  const char* stem;
};

void PrintTo(const NamingCase& c, std::ostream* os) {
  *os << c.name;
}

class Naming : public ::testing::TestWithParam<NamingCase> {};

TEST_P(Naming, TheArchiveIsNamedAfterTheSchoolYearOfTheLatestAttempt) {
  const NamingCase& c = GetParam();
  std::string results;
  std::string details;
  int n = 0;
  for (const std::string& at : c.attempts) {
    const auto figures = Figures("Ученик" + std::to_string(n), "", "7б", 1, n % 6);
    results += BuildRecord(figures);
    details += Line(figures, IdOf(n), at);
    ++n;
  }
  if (!c.unpaired.empty()) {
    details += Line(Figures("Никто", "", "7б", 1, 0), IdOf(99), c.unpaired);
  }
  const ArchiveName name = NameArchive(results, details, c.lastWritten, [&c](const std::string& f) {
    return c.taken.count(f) != 0;
  });
  EXPECT_EQ(name.records, c.records);
  if (!c.records) {
    return;
  }
  EXPECT_EQ(name.firstYear, c.firstYear);
  EXPECT_EQ(name.fromDates, c.fromDates);
  EXPECT_EQ(name.stem, c.stem);
}

const std::time_t kWinter = Noon(2027, 1, 10);

INSTANTIATE_TEST_SUITE_P(
    Cases, Naming,
    ::testing::Values(NamingCase{"LastDayOfAugust",
                                 {"2025-09-01T08:30:00.000+03:00", "2026-08-31T23:59:00.000+03:00"},
                                 "",
                                 kWinter,
                                 {},
                                 true,
                                 2025,
                                 true,
                                 "rez-2025-2026"},
                      NamingCase{"FirstOfSeptember",
                                 {"2026-05-20T10:00:00.000+03:00", "2026-09-01T00:01:00.000+03:00"},
                                 "",
                                 kWinter,
                                 {},
                                 true,
                                 2026,
                                 true,
                                 "rez-2026-2027"},
                      NamingCase{"LatestNotLastInTheFile",
                                 {"2026-03-02T10:00:00.000+03:00", "2025-11-11T10:00:00.000+03:00"},
                                 "",
                                 kWinter,
                                 {},
                                 true,
                                 2025,
                                 true,
                                 "rez-2025-2026"},
                      // Local time as the pupil's computer wrote it, whatever its offset from UTC.
                      NamingCase{"LocalDateDecides",
                                 {"2026-09-01T01:00:00.000+05:00"},
                                 "",
                                 kWinter,
                                 {},
                                 true,
                                 2026,
                                 true,
                                 "rez-2026-2027"},
                      // An attempt with no record is not shown, and its date does not count.
                      NamingCase{"UnpairedAttemptIgnored",
                                 {"2026-04-01T10:00:00.000+03:00"},
                                 "2026-09-15T10:00:00.000+03:00",
                                 kWinter,
                                 {},
                                 true,
                                 2025,
                                 true,
                                 "rez-2025-2026"},
                      NamingCase{"NoRecords", {}, "", kWinter, {}, false, 0, false, ""},
                      NamingCase{"DetailsAloneAreNoRecords",
                                 {},
                                 "2026-04-01T10:00:00.000+03:00",
                                 kWinter,
                                 {},
                                 false,
                                 0,
                                 false,
                                 ""},
                      NamingCase{"ArchiveTaken",
                                 {"2026-04-01T10:00:00.000+03:00"},
                                 "",
                                 kWinter,
                                 {"rez-2025-2026.txt"},
                                 true,
                                 2025,
                                 true,
                                 "rez-2025-2026 (2)"},
                      NamingCase{"ArchiveDetailsAloneTaken",
                                 {"2026-04-01T10:00:00.000+03:00"},
                                 "",
                                 kWinter,
                                 {"rez-2025-2026.jsonl"},
                                 true,
                                 2025,
                                 true,
                                 "rez-2025-2026 (2)"},
                      NamingCase{
                          "TwoArchivesTaken",
                          {"2026-04-01T10:00:00.000+03:00"},
                          "",
                          kWinter,
                          {"rez-2025-2026.txt", "rez-2025-2026.jsonl", "rez-2025-2026 (2).jsonl"},
                          true,
                          2025,
                          true,
                          "rez-2025-2026 (3)"}),
    [](const auto& info) { return std::string(info.param.name); });

// Records written by an earlier version, with no attempts beside them: the year is that of the
// file's last write.
struct FileTimeCase {
  const char* name;
  std::time_t lastWritten;
  int firstYear;
};

class NamingByFileTime : public ::testing::TestWithParam<FileTimeCase> {};

TEST_P(NamingByFileTime, RecordsWithoutAttemptsTakeTheYearOfTheLastWrite) {
  const ArchiveName name =
      NameArchive(BuildRecord(Figures("Аааа", "", "7б", 1, 1)), "", GetParam().lastWritten,
                  [](const std::string&) { return false; });
  ASSERT_TRUE(name.records);
  EXPECT_FALSE(name.fromDates);
  EXPECT_EQ(name.firstYear, GetParam().firstYear);
}

INSTANTIATE_TEST_SUITE_P(Cases, NamingByFileTime,
                         ::testing::Values(FileTimeCase{"August31", Noon(2026, 8, 31), 2025},
                                           FileTimeCase{"September1", Noon(2026, 9, 1), 2026},
                                           FileTimeCase{"February29", Noon(2028, 2, 29), 2027},
                                           FileTimeCase{"December31", Noon(2026, 12, 31), 2026}),
                         [](const auto& info) { return std::string(info.param.name); });

// The writer program the log's tests run, built beside them.
std::string WriterPath() {
#ifdef _WIN32
  return support::Utf8Of(support::PathOf(HelperPath()).parent_path().parent_path() / "log" /
                         "append_helper.exe");
#else
  return HelperPath();
#endif
}

class NewYear : public Append {
 protected:
  fs::path Archive(const std::string& stem = "rez-2025-2026") const {
    return Folder() / support::PathOf(stem + ".txt");
  }
  fs::path ArchiveDetails(const std::string& stem = "rez-2025-2026") const {
    return Folder() / support::PathOf(stem + ".jsonl");
  }
  // rez.txt and rez.jsonl of two tests of the school year 2025-2026.
  void LastYear() {
    fs::create_directories(Folder());
    WriteFile(dir.file(), BuildRecord(a) + BuildRecord(b));
    WriteFile(DetailsFile(), Line(a, IdOf(1), "2026-05-20T10:00:00.000+03:00") +
                                 Line(b, IdOf(2), "2026-05-20T10:20:00.000+03:00"));
  }
  RolloverOutcome RollNow() { return Rollover(support::Utf8Of(dir.file())); }
  static bool Writable(const fs::path& file) {
    return (fs::status(file).permissions() & fs::perms::owner_write) != fs::perms::none;
  }
  const session::ResultFigures a = Figures("Аааа", "", "7б", 1, 1);
  const session::ResultFigures b = Figures("Бббб", "", "7б", 1, 2);
};

// Both files go together under the year's names, read-only, with their analysis: every record
// still pairs with its attempt. The next save starts a new rez.txt and rez.jsonl of its own.
TEST_F(NewYear, RenamesBothFilesTogetherAndTheNextSaveStartsNewOnes) {
  LastYear();
  const std::string records = ReadFile(dir.file());
  const std::string lines = ReadFile(DetailsFile());
  const RolloverOutcome outcome = RollNow();
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.archive, support::Utf8Of(Archive()));
  EXPECT_EQ(outcome.archiveDetails, support::Utf8Of(ArchiveDetails()));
  EXPECT_NE(outcome.DescribeInRussian().find("rez-2025-2026.txt"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file()));
  EXPECT_FALSE(fs::exists(DetailsFile()));
  EXPECT_EQ(ReadFile(Archive()), records);
  EXPECT_EQ(ReadFile(ArchiveDetails()), lines);
  EXPECT_FALSE(Writable(Archive()));
  EXPECT_FALSE(Writable(ArchiveDetails()));

  const journal::ReadOutcome read = journal::ReadResultsFile(support::Utf8Of(Archive()));
  ASSERT_TRUE(read.ok) << read.message;
  const auto attempts = journal::ReadDetailsBeside(support::Utf8Of(Archive()));
  const journal::Pairing pairs = journal::Pair(read.document, attempts);
  EXPECT_EQ(std::count(pairs.attemptOf.begin(), pairs.attemptOf.end(), -1), 0);
  EXPECT_EQ(attempts.size(), 2u);

  const auto c = Figures("Вввв", "", "7а", 2, 3);
  ASSERT_TRUE(Save(c, Id(3)).Saved());
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(c));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(3)));
  EXPECT_EQ(ReadFile(Archive()), records);
}

TEST_F(NewYear, NeverRenamesOverAnArchiveOfThatYear) {
  LastYear();
  WriteFile(Archive(), "the teacher's own copy");
  const RolloverOutcome outcome = RollNow();
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();
  EXPECT_EQ(outcome.archive, support::Utf8Of(Archive("rez-2025-2026 (2)")));
  EXPECT_EQ(ReadFile(Archive()), "the teacher's own copy");
  EXPECT_FALSE(fs::exists(ArchiveDetails()));
  EXPECT_EQ(ReadFile(Archive("rez-2025-2026 (2)")), BuildRecord(a) + BuildRecord(b));
  EXPECT_TRUE(fs::exists(ArchiveDetails("rez-2025-2026 (2)")));
}

// A rez.txt that cannot be renamed leaves rez.jsonl, renamed first, back in its place.
TEST_F(NewYear, FailedRenameLeavesBothFilesAsTheyWere) {
  LastYear();
  const std::string records = ReadFile(dir.file());
  const std::string lines = ReadFile(DetailsFile());
  faults::Inject({Call::Rename, "rez-2025-2026.txt", faults::SystemCode("io")});
  const RolloverOutcome outcome = RollNow();
  faults::ClearFaults();
  EXPECT_FALSE(outcome.Done());
  EXPECT_NE(outcome.DescribeInRussian().find("Файлы остались на месте"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.file()), records);
  EXPECT_EQ(ReadFile(DetailsFile()), lines);
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_FALSE(fs::exists(ArchiveDetails()));
}

// What has nothing to archive, or is not the file the test writes, is refused and left alone.
struct RefusalCase {
  const char* name;
  const char* file;      // in rezultat
  std::string contents;  // none: the file is missing
  const char* said;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class NewYearRefused : public NewYear, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(NewYearRefused, NothingIsRenamed) {
  const RefusalCase& c = GetParam();
  fs::create_directories(Folder());
  const fs::path file = Folder() / c.file;
  if (!c.contents.empty()) {
    WriteFile(file, c.contents);
  }
  const journal::RolloverPlan plan = journal::PlanRollover(support::Utf8Of(file));
  EXPECT_FALSE(plan.ok);
  EXPECT_NE(plan.message.find(c.said), std::string::npos) << plan.message;
  const RolloverOutcome outcome = Rollover(support::Utf8Of(file));
  EXPECT_FALSE(outcome.Done());
  EXPECT_NE(outcome.DescribeInRussian().find(c.said), std::string::npos)
      << outcome.DescribeInRussian();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(Folder())) {
    names.push_back(support::Utf8Of(entry.path().filename()));
  }
  EXPECT_EQ(names,
            c.contents.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.file});
}

INSTANTIATE_TEST_SUITE_P(Cases, NewYearRefused,
                         ::testing::Values(RefusalCase{"Missing", "rez.txt", "", "нет"},
                                           RefusalCase{"NoRecord", "rez.txt", "teacher's note\r\n",
                                                       "нет ни одной записи"},
                                           RefusalCase{"AnArchive", "rez-2024-2025.txt",
                                                       BuildRecord(Figures("Аааа", "", "7б", 1, 1)),
                                                       "открыт файл rez-2024-2025.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A drop box's tests in files of their own belong to the year that ends: gathered first, then
// archived with the rest.
TEST_F(NewYear, GathersTheDropBoxFirst) {
  LastYear();
  MakeDropBox();
  const auto c = Figures("Вввв", "", "7б", 1, 3);
  const std::string line = Line(c, IdOf(3), "2026-09-02T09:00:00.000+03:00");
  ASSERT_TRUE(SaveTest(dir.dir(), {IdOf(3), BuildRecord(c), line}, options).ownFile);
  faults::ClearFaults();
  const journal::RolloverPlan plan = journal::PlanRollover(support::Utf8Of(dir.file()));
  ASSERT_TRUE(plan.ok) << plan.message;
  EXPECT_EQ(plan.ownFiles, 1u);
  EXPECT_EQ(plan.name.stem, "rez-2026-2027");  // its date counts
  const RolloverOutcome outcome = RollNow();
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();
  EXPECT_TRUE(OwnFiles().empty());
  EXPECT_EQ(ReadFile(Archive("rez-2026-2027")), BuildRecord(a) + BuildRecord(b) + BuildRecord(c));
  EXPECT_NE(ReadFile(ArchiveDetails("rez-2026-2027")).find(line), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.file()));
}

// One that cannot be read would fall into the new year: nothing is renamed, and it is named.
TEST_F(NewYear, RefusesWhileATestBesideCannotBeGathered) {
  LastYear();
  MakeDropBox();
  const auto c = Figures("Вввв", "", "7б", 1, 3);
  ASSERT_TRUE(SaveTest(dir.dir(), {IdOf(3), BuildRecord(c), ""}, options).ownFile);
  faults::ClearFaults();
  const std::string own = record::OwnFileName(IdOf(3));
  faults::Inject({Call::OpenToRead, own, faults::SystemCode("denied")});
  const RolloverOutcome outcome = RollNow();
  faults::ClearFaults();
  EXPECT_FALSE(outcome.Done());
  EXPECT_NE(outcome.DescribeInRussian().find(own), std::string::npos)
      << outcome.DescribeInRussian();
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(a) + BuildRecord(b));
  EXPECT_FALSE(fs::exists(Archive()));
  EXPECT_EQ(OwnFiles().size(), 1u);
}

// A save that opened rez.txt before the rename and then waited for the lock writes to the new
// rez.txt, never to the archive.
TEST_F(NewYear, AWriterThatHeldTheOldFileWritesTheNewOne) {
  LastYear();
  const std::string records = ReadFile(dir.file());
  // The rollover stops holding the lock, before its first rename.
  faults::Inject({Call::Rename, "rez-2025-2026.jsonl", 0, 0, true});
  std::thread rollover([this] { EXPECT_TRUE(RollNow().Done()); });
  while (faults::StuckCalls() < 1) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The writer stops once it has opened rez.txt, just before it asks for the lock.
  faults::Inject({Call::Lock, "rez.txt", 0, 0, true});
  const auto c = Figures("Вввв", "", "7а", 2, 3);
  AppendOutcome saved;
  std::thread writer([&] { saved = Save(c, Id(3)); });
  while (faults::StuckCalls() < 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  faults::ClearFaults();  // both go on: the writer waits for the lock the rollover holds
  rollover.join();
  writer.join();
  ASSERT_TRUE(saved.Saved()) << saved.DescribeInRussian();
  EXPECT_EQ(ReadFile(Archive()), records);
  EXPECT_EQ(ReadFile(dir.file()), BuildRecord(c));
  EXPECT_EQ(ReadFile(DetailsFile()), DetailsLine(Id(3)));
}

// Writers append in a loop, each as a process of its own, while the year turns: every record
// lands whole in exactly one of the two files, with its details beside it in the matching
// .jsonl, the archive's before the new file's.
TEST_F(NewYear, WritersAppendingWhileTheYearTurnsLoseAndSplitNothing) {
  constexpr int kWriters = 3;
  constexpr int kRecords = 60;
  fs::create_directories(Folder());
  std::vector<support::Process> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back(std::vector<std::string>{WriterPath(), dir.dir(), std::to_string(w),
                                                  std::to_string(kRecords), "--details", "1"});
  }
  // Turned once the writers are well under way.
  const auto started = std::chrono::steady_clock::now();
  while (ParseRecords(ReadFile(dir.file())).records.size() < 20 &&
         std::chrono::steady_clock::now() - started < std::chrono::seconds(20)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const RolloverOutcome outcome = Rollover(support::Utf8Of(dir.file()), std::chrono::seconds(30));
  for (auto& writer : writers) {
    EXPECT_EQ(writer.Wait(), 0);
  }
  ASSERT_TRUE(outcome.Done()) << outcome.DescribeInRussian();

  // Each file: its records whole, and its details lines exactly those of its records.
  const std::vector<std::pair<fs::path, fs::path>> files = {
      {support::PathOf(outcome.archive), support::PathOf(outcome.archiveDetails)},
      {dir.file(), DetailsFile()}};
  std::string bytes[2];
  std::string details[2];
  std::size_t records = 0;
  for (int f = 0; f < 2; ++f) {
    bytes[f] = fs::exists(files[f].first) ? ReadFile(files[f].first) : "";
    details[f] = fs::exists(files[f].second) ? ReadFile(files[f].second) : "";
    const auto parsed = ParseRecords(bytes[f]);
    EXPECT_EQ(parsed.fault, "") << support::Utf8Of(files[f].first);
    records += parsed.records.size();
  }
  EXPECT_EQ(records, static_cast<std::size_t>(kWriters * kRecords)) << "a record lost or doubled";
  int inFile[2] = {0, 0};
  for (int w = 0; w < kWriters; ++w) {
    int previous = 0;
    for (int n = 0; n < kRecords; ++n) {
      const std::string record = HelperRecord(std::to_string(w), n);
      const std::string line =
          "\"writer\":\"w" + std::to_string(w) + "-" + std::to_string(n) + "\"";
      const bool in[2] = {bytes[0].find(record) != std::string::npos,
                          bytes[1].find(record) != std::string::npos};
      ASSERT_NE(in[0], in[1]) << "writer " << w << " record " << n << " in both files or neither";
      const int f = in[0] ? 0 : 1;
      ++inFile[f];
      EXPECT_NE(details[f].find(line), std::string::npos) << line << " not beside its record";
      EXPECT_EQ(details[1 - f].find(line), std::string::npos) << line << " in the other file";
      EXPECT_GE(f, previous) << "writer " << w << " record " << n << " went back to the archive";
      previous = f;
    }
  }
  EXPECT_GT(inFile[0], 0);
  EXPECT_GT(inFile[1], 0) << "the year turned after the writers had finished";
}

}  // namespace
}  // namespace resultlog
