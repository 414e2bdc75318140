/*
 * Checks that saves handed to a RecordSaver run in the background, keep their order and end within
 * the lock wait. The tests queue records for a results folder inside a temporary one, two of them
 * while the results file is locked and one while opening it is stuck. They then wait through
 * Finish() or the destructor and check the outcome or the files' bytes. Callbacks write into the
 * test's own locals, which are read without a lock only after Finish() has returned.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "../platform/Faults.h"
#include "../support/TestSupport.h"
#include "log/DetailsLine.h"
#include "log/RecordSaver.h"
#include "record/Record.h"

namespace resultlog {

using record::BuildRecord;
namespace {

using support::Figures;
using support::HeldLock;
using support::ReadFile;
using support::TempDir;

class Saver : public ::testing::Test {
 protected:
  // The spool lies inside the temporary folder, so records left by one test reach no other. The
  // results folder must exist early because two tests lock a file in it before anything is saved.
  Saver() {
    options.spoolRoot = support::Utf8Of(dir.path() / "spool");
    std::filesystem::create_directories(dir.path() / "rezultat");
  }
  // The number goes into both the surname and the last figure, so records differ and their joined
  // bytes also show the order.
  std::string Record(int n) {
    return BuildRecord(Figures("Ученик" + std::to_string(n), "", "5а", 1, n));
  }
  TempDir dir;
  AppendOptions options;
};

TEST_F(Saver, ReturnsAtOnceWhileTheFileIsBusyAndSavesWhenItIsFree) {
  HeldLock held(dir.file());
  ASSERT_TRUE(held.locked());
  RecordSaver saver;
  std::mutex mutex;
  std::vector<AppendOutcome> outcomes;
  saver.Save(dir.dir(), {record::NewTestId(), Record(1), ""}, options,
             [&](const AppendOutcome& outcome) {
               std::lock_guard<std::mutex> lock(mutex);
               outcomes.push_back(outcome);
             });
  EXPECT_TRUE(saver.Busy());
  {
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_TRUE(outcomes.empty());
  }
  // Must come before Finish(), which would otherwise wait on a lock that only this thread can
  // free.
  held.Release();
  saver.Finish();
  EXPECT_FALSE(saver.Busy());
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].Saved());
  EXPECT_EQ(ReadFile(dir.file()), Record(1));
}

TEST_F(Saver, KeepsTheOrderGivenAndFinishesEverythingWhenDestroyed) {
  {
    HeldLock held(dir.file());
    RecordSaver saver;
    for (int n = 0; n < 4; ++n) {
      saver.Save(dir.dir(), {record::NewTestId(), Record(n), ""}, options, {});
    }
    // The lock is freed explicitly because held, declared before saver, is destroyed only after
    // the saver's destructor has done its waiting.
    std::thread release([&held] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      held.Release();
    });
    release.join();
  }  // the saver's destructor waits for all four
  EXPECT_EQ(ReadFile(dir.file()), Record(0) + Record(1) + Record(2) + Record(3));
}

// A save stuck in the file system holds up neither the next pupil nor the program's end past
// the wait: the saver finishes with the record spooled while the call is still stuck.
TEST_F(Saver, FinishesAtTheDeadlineWhileASystemCallIsStuck) {
  faults::Scope faults;
  faults::Inject({faults::Call::Open, "rez.txt", 0, 0, true});
  options.lockWait = std::chrono::milliseconds(200);
  RecordSaver saver;
  AppendOutcome outcome;
  saver.Save(dir.dir(), {record::NewTestId(), Record(1), ""}, options,
             [&outcome](const AppendOutcome& o) { outcome = o; });
  // Needed before the test ends: outcome is declared after saver, so it is destroyed first, and
  // the callback writes into it.
  saver.Finish();
  EXPECT_EQ(faults::StuckCalls(), 1) << "the call is still stuck";
  EXPECT_FALSE(outcome.Saved());
  EXPECT_TRUE(outcome.spooled);
  faults::ReleaseStuck();
}

// What the results window does for a test file: the stem from the file's path, the details
// naming the file by its hash, saved on the saver's thread into the test's results file.
TEST_F(Saver, TakesATestFilesResultToItsOwnResultsFile) {
  const std::string testFile = "D:\\Тесты\\Алгебра 7.gift";
  const record::TestSource source = record::TestSourceOf("Алгебра", testFile, "abc");
  const std::string id = record::NewTestId();
  session::Sitting sitting;
  sitting.answers = {{12, 3, true, 2.5}};
  const std::string line = DetailsLine(Figures("Ученик", "", "5а", 2, 4), sitting, id, &source);
  RecordSaver saver;
  AppendOutcome saved;
  saver.Save(dir.dir(), {id, Record(1), line, record::ResultsStemOf(testFile)}, options,
             [&](const AppendOutcome& outcome) { saved = outcome; });
  saver.Finish();
  ASSERT_TRUE(saved.Saved()) << saved.DescribeInRussian();
  const std::filesystem::path folder = dir.path() / "rezultat";
  EXPECT_EQ(ReadFile(folder / support::PathOf("Алгебра 7.txt")), Record(1));
  EXPECT_FALSE(std::filesystem::exists(dir.file()));
  const std::vector<record::Details> read =
      record::ParseDetails(ReadFile(folder / support::PathOf("Алгебра 7.jsonl")));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].id, id);
  // The source keeps the file name without its folders, and the content "abc" appears as its
  // SHA-256 in hex.
  EXPECT_EQ(
      read[0].source,
      (record::TestSource{"Алгебра", "Алгебра 7.gift",
                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}));
  ASSERT_EQ(read[0].answers.size(), 1u);
  EXPECT_EQ(read[0].answers[0].task, 12);
}

}  // namespace
}  // namespace resultlog
