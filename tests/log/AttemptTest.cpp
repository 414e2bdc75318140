/*
 * Checks the JSON line that describes one attempt and how it is saved beside the pupil's record.
 * The first tests call BuildAttemptLine, TimestampAt and NewAttemptId directly and compare or
 * parse what they return. The Attempts tests hand a record and its line to AppendAttempt, force
 * failures through options.fault, a held lock or a folder in the file's place, and then look at
 * the results file, the details file and what is left in the spool. The last group runs writers as
 * separate processes, kills one at a chosen step and lets the next finish the work.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <set>

#include "AppendFixture.h"
#include "log/AttemptLine.h"

namespace resultlog {
namespace {

using namespace std::chrono;

#ifdef _WIN32
constexpr int kIoError = ERROR_UNEXP_NET_ERR;
#else
constexpr int kIoError = EIO;
#endif

const system_clock::time_point kStarted =
    system_clock::from_time_t(1797837303) + milliseconds(120);  // 21.12.2026 07:15:03.120 UTC

session::AttemptDetails Sitting() {
  session::AttemptDetails d;
  d.started = kStarted;
  // 278.787 seconds is 4:38.787, so the end is 07:19:41.907 UTC, the same moment as the
  // 10:19:41.907+03:00 passed as text below.
  d.finished = kStarted + milliseconds(278787);
  // Four right and one wrong, to agree with figures of 4 right. The seconds exercise rounding to
  // one decimal: 12.44 gives 12.4, 7.06 gives 7.1, and 100.25, which a double holds exactly, must
  // give 100.3, so a tie goes up and not to the even digit.
  d.answers = {{1, 3, true, 12.44},
               {2, 1, false, 40.0},
               {3, 2, true, 7.06},
               {4, 4, true, 100.25},
               {5, 1, true, 0.5}};
  return d;
}

const Seat kSeat{"PC-07", "pupil", "1.0"};

// The whole string is compared, so a change in key order, spacing, number format or the final
// newline fails here.
TEST(AttemptLine, HasEveryKeyInOrderOnOneLine) {
  const std::string line = BuildAttemptLine(
      Figures("Белова", "Анна", "7б", 2, 4), Sitting(), kSeat, "0123456789abcdef0123456789abcdef",
      "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  EXPECT_EQ(line,
            "{\"format\":\"mathtest-attempt/1\",\"id\":\"0123456789abcdef0123456789abcdef\","
            "\"surname\":\"Белова\",\"first_name\":\"Анна\",\"class\":\"7б\",\"variant\":2,"
            "\"started\":\"2026-12-21T10:15:03.120+03:00\","
            "\"finished\":\"2026-12-21T10:19:41.907+03:00\",\"computer\":\"PC-07\","
            "\"account\":\"pupil\",\"program\":\"1.0\",\"answers\":["
            "{\"task\":1,\"chosen\":3,\"right\":true,\"seconds\":12.4},"
            "{\"task\":2,\"chosen\":1,\"right\":false,\"seconds\":40.0},"
            "{\"task\":3,\"chosen\":2,\"right\":true,\"seconds\":7.1},"
            "{\"task\":4,\"chosen\":4,\"right\":true,\"seconds\":100.3},"
            "{\"task\":5,\"chosen\":1,\"right\":true,\"seconds\":0.5}],"
            "\"right\":4,\"wrong\":1,\"total\":5,\"grade\":4}\n");
}

struct TextCase {
  const char* name;
  std::string typed;
  // Equal to typed except in the MalformedUtf8 case, where the broken byte comes back as the
  // replacement character.
  std::string kept;  // what a reader finds
};

// GoogleTest finds this by the parameter's namespace and prints the short name in its messages,
// not the fields, one of which is a mebibyte long.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class AttemptTexts : public ::testing::TestWithParam<TextCase> {};

// Whatever a pupil types stays one line that reads back as typed.
TEST_P(AttemptTexts, ReadBackAsTyped) {
  const TextCase& c = GetParam();
  // The same text goes into all five free-text fields, so one case covers the escaping of each.
  const std::string line = BuildAttemptLine(
      Figures(c.typed, c.typed, c.typed, 1, 3), Sitting(), {c.typed, c.typed, "1.0"},
      NewAttemptId(), "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  // The first newline must also be the last byte. A raw line break from the typed text would split
  // the attempt in two for a reader that goes line by line.
  ASSERT_EQ(line.find('\n'), line.size() - 1);
  EXPECT_EQ(line.find('\r'), std::string::npos);
  const nlohmann::json read = nlohmann::json::parse(line);
  for (const char* key : {"surname", "first_name", "class", "computer", "account"}) {
    EXPECT_EQ(read.at(key).get<std::string>(), c.kept) << key;
  }
  EXPECT_EQ(read.at("answers").size(), 5u);
  EXPECT_EQ(read.at("right").get<int>(), 3);
  EXPECT_EQ(read.at("id").get<std::string>().size(), 32u);
}

// The control characters include a NUL, so that string is built with its length of 9; without it
// the text would end after the "c". In MalformedUtf8 the lone 0xD0 starts a two-byte character
// that never ends, and EF BF BD is U+FFFD in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Texts, AttemptTexts,
    ::testing::Values(TextCase{"Cyrillic", "Ёлкина-Щукина", "Ёлкина-Щукина"},
                      TextCase{"QuotesAndBackslashes", "\"О'Нил\" \\n \\", "\"О'Нил\" \\n \\"},
                      TextCase{"ControlCharacters", std::string("a\tb\r\nc\0d\x1b", 9),
                               std::string("a\tb\r\nc\0d\x1b", 9)},
                      TextCase{"Emoji", "Аня \xF0\x9F\x98\x80", "Аня \xF0\x9F\x98\x80"},
                      TextCase{"MalformedUtf8", "Ан\xD0", "Ан\xEF\xBF\xBD"},
                      TextCase{"Empty", "", ""},
                      TextCase{"OneMebibyte", std::string(1 << 20, 'z'),
                               std::string(1 << 20, 'z')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttemptLine, TimestampsAreLocalWithTheirOffset) {
  EXPECT_EQ(TimestampAt(kStarted, 180), "2026-12-21T10:15:03.120+03:00");
  EXPECT_EQ(TimestampAt(kStarted, 0), "2026-12-21T07:15:03.120+00:00");
  // With a negative offset the sign is written once and the minutes stay positive: -330 is -05:30,
  // and 07:15 less 5:30 is 01:45.
  EXPECT_EQ(TimestampAt(kStarted, -330), "2026-12-21T01:45:03.120-05:30");
  EXPECT_EQ(TimestampAt(kStarted, -480), "2026-12-20T23:15:03.120-08:00");  // the day before
  // A leap day in a century year, and a whole second that must still show its three zeros.
  EXPECT_EQ(TimestampAt(system_clock::from_time_t(951782400), 0), "2000-02-29T00:00:00.000+00:00");
  // The computer's own zone, whatever it is: its offset is the one written.
  const std::string local = LocalTimestamp(kStarted);
  // 29 characters put the sign at index 23, the offset's hours at 24 and its minutes at 27. The
  // test stops here on another length, since the substr calls below rely on these places.
  ASSERT_EQ(local.size(), 29u);
  const int sign = local[23] == '-' ? -1 : 1;
  // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
  const int offset = sign * (std::stoi(local.substr(24, 2)) * 60 + std::stoi(local.substr(27, 2)));
  EXPECT_EQ(local, TimestampAt(kStarted, offset));
}

TEST(AttemptLine, IdsDiffer) {
  const std::string a = NewAttemptId();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(a, NewAttemptId());
}

// Adds to the Append fixture the details file beside rez.txt and helpers that build matching
// records and lines. Save and Records build a record from the same figures, so Records gives the
// exact bytes expected after saves in that order.
class Attempts : public Append {
 protected:
  // Details lines waiting in the spool.
  int SpooledDetails() {
    const fs::path spool = testing::PathOf(SpoolFolder(testing::Utf8Of(dir.file()), options));
    int n = 0;
    // Iterating a folder that does not exist would throw; no spool folder counts as nothing
    // waiting.
    if (fs::exists(spool)) {
      for (const auto& entry : fs::directory_iterator(spool)) {
        n += entry.path().extension() == ".jsonl" ? 1 : 0;
      }
    }
    return n;
  }
  fs::path Details() const { return dir.path() / "rezultat" / "rez.jsonl"; }
  // Takes a new id on each call, so two calls with one surname differ. A test has to keep the
  // string it saved to compare it with the file.
  std::string Line(const char* surname) {
    return BuildAttemptLine(Figures(surname, "", "7б", 1, 2), Sitting(), kSeat, NewAttemptId(),
                            "2026-12-21T10:15:03.120+03:00", "2026-12-21T10:19:41.907+03:00");
  }
  // The surname goes into the record only; the caller passes details built for the same pupil.
  AppendOutcome Save(const char* surname, const std::string& details) {
    return AppendAttempt(dir.dir(), BuildRecord(Figures(surname, "", "7б", 1, 2)), details,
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
  const std::string a = Line("Аааа");
  const AppendOutcome outcome = Save("Аааа", a);
  ASSERT_TRUE(outcome.Saved()) << outcome.DescribeInRussian();
  EXPECT_TRUE(outcome.detailsWritten);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа"}));  // the results file's bytes unchanged
  EXPECT_EQ(ReadFile(Details()), a);
  // A details file whose last line a crash cut short: the next line starts on a line of its own.
  WriteFile(Details(), a + "{\"format\":\"mathtest-att");
  const std::string b = Line("Бббб");
  ASSERT_TRUE(Save("Бббб", b).Saved());
  // The torn piece is not removed. It only gets a newline after it, so a reader loses that one
  // line and not the next attempt as well.
  EXPECT_EQ(ReadFile(Details()), a + "{\"format\":\"mathtest-att\n" + b);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
}

// In a folder where pupils may only add to files, never read them, both still land.
TEST_F(Attempts, AFolderPupilsMayOnlyAppendToTakesBoth) {
  // The callback returns the error a step is to fail with, or 0 to let it go on. Only reads fail
  // here.
  options.fault = [](Fault f) { return f == Fault::Read ? kIoError : 0; };
  const std::string a = Line("Аааа");
  const std::string b = Line("Бббб");
  ASSERT_TRUE(Save("Аааа", a).detailsWritten);
  ASSERT_TRUE(Save("Бббб", b).detailsWritten);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
  // The end of the file cannot be read, yet no blank line may appear between the two whole lines.
  EXPECT_EQ(ReadFile(Details()), a + b);
}

TEST_F(Attempts, DetailsThatCannotBeWrittenWaitAndFollowWithoutTroublingThePupil) {
  const std::string a = Line("Аааа");
  options.fault = [](Fault f) { return f == Fault::Details ? kIoError : 0; };
  const AppendOutcome outcome = Save("Аааа", a);
  // Lifted so that the next save can write details again; that save must also deliver the line
  // left waiting.
  options.fault = nullptr;
  EXPECT_TRUE(outcome.Saved());  // the record is kept: nothing to tell the pupil
  EXPECT_FALSE(outcome.detailsWritten);
  EXPECT_TRUE(outcome.detailsSpooled);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа"}));
  const std::string b = Line("Бббб");
  ASSERT_TRUE(Save("Бббб", b).Saved());
  // The waiting line goes in before the new one, which keeps the details in the order of the
  // records.
  EXPECT_EQ(ReadFile(Details()), a + b);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledDetails(), 0);
}

TEST_F(Attempts, ARecordThatCannotBeAppendedIsSpooledWithItsDetailsAndTheyMoveTogether) {
  const std::string a = Line("Аааа");
  // HeldLock creates the file but not its folder, so the folder has to be there first.
  fs::create_directories(dir.path() / "rezultat");
  {
    HeldLock held(dir.file());
    ASSERT_TRUE(held.locked());
    // The lock is held for the whole block, so a short wait makes the save give up quickly. The
    // long wait is set back before the save that should succeed.
    options.lockWait = milliseconds(50);
    const AppendOutcome outcome = Save("Аааа", a);
    EXPECT_FALSE(outcome.Saved());
    EXPECT_TRUE(outcome.spooled);
    EXPECT_TRUE(outcome.detailsSpooled);
    options.lockWait = milliseconds(10000);
  }
  // Details must not run ahead of a record that is still in the spool.
  EXPECT_FALSE(fs::exists(Details()));
  const std::string b = Line("Бббб");
  const AppendOutcome next = Save("Бббб", b);
  ASSERT_TRUE(next.Saved());
  // Counts the record alone; the details that moved with it do not make it 2.
  EXPECT_EQ(next.movedFromSpool, 1);
  EXPECT_EQ(ReadFile(dir.file()), Records({"Аааа", "Бббб"}));
  EXPECT_EQ(ReadFile(Details()), a + b);
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledDetails(), 0);
}

// A writer killed at any step of a save with details loses no record and tears no line: every
// record in the results file has its details, and details with no record are only those of
// the writer that died before its record.
class AttemptKilled : public Attempts, public ::testing::WithParamInterface<MoveStep> {};

TEST_P(AttemptKilled, LeavesEveryRecordWithItsDetails) {
  // Two attempts spooled with their details while rez.txt was a folder.
  fs::create_directories(dir.file());
  // A folder stands where the file should be, so the append fails and both parts are spooled. It
  // is still empty afterwards, which lets fs::remove take it away.
  ASSERT_TRUE(Save("Первый", "{\"id\":\"first\"}\n").spooled);
  ASSERT_TRUE(Save("Второй", "{\"id\":\"second\"}\n").spooled);
  fs::remove(dir.file());
  EXPECT_EQ(RunWriter("killed", 1,
                      {"--details", "1", "--die-at", std::to_string(static_cast<int>(GetParam()))}),
            testing::kKilled)
      << "the writer was to be killed at this step";
  // Started with no fault, this writer has to finish whatever move the killed one left half done
  // and then save its own test.
  ASSERT_EQ(RunWriter("next", 1, {"--details", "1"}), 0);
  const std::string records = ReadFile(dir.file());
  // The two spooled records appear once each and in order. The killed writer's own record is
  // absent, as it dies at each of these steps before reaching it.
  EXPECT_EQ(records,
            Records({"Первый", "Второй"}) + BuildRecord(Figures("wnext", "0", "7б", 2, 0)));
  // A multiset because a details line may be written twice, when the writer dies after writing it
  // and the move is done again.
  std::multiset<std::string> ids;
  const std::string details = ReadFile(Details());
  std::size_t at = 0;
  // After the loop, at is one past the last newline, so it equals the size only if no unfinished
  // tail follows. A torn line in the middle would make the parse throw.
  for (std::size_t end; (end = details.find('\n', at)) != std::string::npos; at = end + 1) {
    const nlohmann::json line = nlohmann::json::parse(details.substr(at, end - at));
    ids.insert(line.at("id").get<std::string>());
  }
  EXPECT_EQ(at, details.size()) << "a line without its end";
  for (const char* id : {"first", "second", "wnext-0"}) {
    EXPECT_GE(ids.count(id), 1u) << id;  // written at least once; a reader drops a repeat
  }
  for (const std::string& id : ids) {
    // wkilled-0 is allowed but not required: its details may have been written before the writer
    // died, without a record to match.
    EXPECT_TRUE(id == "first" || id == "second" || id == "wnext-0" || id == "wkilled-0") << id;
  }
  EXPECT_EQ(Spooled(), "");
  EXPECT_EQ(SpooledDetails(), 0);
}

std::string KillStep(const ::testing::TestParamInfo<MoveStep>& info) {
  // Indexed by the step's numeric value, so the names must follow the order of the enum and not
  // that of the list below.
  static const char* const kNames[] = {"IntentWritten", "RecordWritten", "RecordSynced",
                                       "SpoolRemoved",  "IntentCleared", "DetailsWritten"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Steps, AttemptKilled,
                         ::testing::Values(MoveStep::DetailsWritten, MoveStep::IntentWritten,
                                           MoveStep::RecordWritten, MoveStep::RecordSynced,
                                           MoveStep::SpoolRemoved, MoveStep::IntentCleared),
                         KillStep);

}  // namespace
}  // namespace resultlog
