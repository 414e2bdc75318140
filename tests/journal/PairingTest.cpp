#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "../support/TestSupport.h"
#include "journal/Details.h"
#include "journal/Pairing.h"
#include "record/Folder.h"
#include "record/Record.h"
#include "text/Cp1251.h"

namespace journal {
namespace {

using support::Figures;

std::string LineOf(const std::string& surname, const std::string& firstName, int variant, int right,
                   const std::string& id) {
  return record::BuildDetailsLine(Figures(surname, firstName, "7б", variant, right), {},
                                  {"PC-01", "pupil", "1.0"}, id, "2026-12-21T10:15:03.120+03:00",
                                  "2026-12-21T10:19:41.907+03:00");
}

std::string RecordOf(const std::string& surname, const std::string& firstName, int variant,
                     int right) {
  return record::BuildRecord(Figures(surname, firstName, "7б", variant, right));
}

struct NameCase {
  const char* name;
  std::string recorded;  // as typed for the record
  std::string detailed;  // as typed for the details line
  bool paired;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

// A record and an attempt are of one pupil when their names read the same in the results file.
class NamesPaired : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamesPaired, WhenTheResultsFileHoldsThemAlike) {
  const NameCase& c = GetParam();
  const Document document = Document::Parse(RecordOf(c.recorded, "Анна", 2, 4));
  const Pairing pairing = Pair(document, ParseDetails(LineOf(c.detailed, "Анна", 2, 4, "a1")));
  EXPECT_EQ(pairing.attemptOf[0], c.paired ? 0 : -1);
  EXPECT_EQ(pairing.unpaired.size(), c.paired ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NamesPaired,
    ::testing::Values(NameCase{"Same", "Белова", "Белова", true},
                      NameCase{"OneLetterOther", "Белова", "Белава", false},
                      NameCase{"YoIsNotYe", "Ёлкина", "Елкина", false},
                      NameCase{"CaseCounts", "белова", "Белова", false},
                      NameCase{"LettersTheCodePageLacksAreAlike", "Łukasz", "Šukasz", true},
                      NameCase{"ControlCharacterIsASpace", "Бел ова", "Бел\tова", true},
                      NameCase{"AsciiAfterCyrillic", "Ли-2", "Ли-3", false},
                      NameCase{"LongerNameIsAnother", "Ли", "Лии", false},
                      NameCase{"Latin", "Smith", "Smith", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The names' boundaries count: "Ан" and "на" are not "А" and "нна".
TEST(Pairing, NamesDoNotRunIntoEachOther) {
  const Document document = Document::Parse(RecordOf("Ан", "на", 2, 4));
  EXPECT_EQ(Pair(document, ParseDetails(LineOf("А", "нна", 2, 4, "a1"))).attemptOf[0], -1);
  EXPECT_EQ(Pair(document, ParseDetails(LineOf("Ан", "на", 2, 4, "a1"))).attemptOf[0], 0);
}

// Many pupils, some with several attempts, the files in different orders: each record takes
// the first attempt still free with its names and figures, as one looked up by their text.
TEST(Pairing, AsTheFirstFreeAttemptOfTheSameText) {
  const char* surnames[] = {"Ким", "Ли", "Ёлкина", "Smith", "Ли?"};
  std::string records;
  std::string lines;
  std::vector<std::string> keys;  // of each attempt, as the results file would hold it
  for (int i = 0; i < 400; ++i) {
    const int r = (i * 7) % 400;  // the records in another order than the attempts
    if (r % 13 != 0) {            // and some records
      records += RecordOf(surnames[r % 5], r % 3 == 0 ? "" : "Анна", 1 + r % 2, r % 4);
    }
    const std::string surname = surnames[i % 5];
    const std::string first = i % 3 == 0 ? "" : "Анна";
    if (i % 17 != 0) {  // some attempts lost
      lines += LineOf(surname, first, 1 + i % 2, i % 4, "id" + std::to_string(i));
      keys.push_back(text::DecodeCp1251(text::EncodeCp1251(surname)) + '\n' + first + '\n' +
                     std::to_string(1 + i % 2) + '/' + std::to_string(i % 4));
    }
  }
  const Document document = Document::Parse(records);
  const Pairing pairing = Pair(document, ParseDetails(lines));
  std::vector<bool> taken(keys.size(), false);
  for (std::size_t e = 0; e < document.entries().size(); ++e) {
    const Record& r = document.entries()[e].record;
    const std::string key = document.Text(r.surname) + '\n' + document.Text(r.firstName) + '\n' +
                            std::to_string(r.variant) + '/' + std::to_string(r.right);
    int expected = -1;
    for (std::size_t i = 0; i < keys.size() && expected < 0; ++i) {
      if (!taken[i] && keys[i] == key) {
        taken[i] = true;
        expected = static_cast<int>(i);
      }
    }
    EXPECT_EQ(pairing.attemptOf[e], expected) << e;
  }
  std::vector<std::size_t> unpaired;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!taken[i]) {
      unpaired.push_back(i);
    }
  }
  EXPECT_EQ(pairing.unpaired, unpaired);
  EXPECT_FALSE(unpaired.empty());
}

// A details file past the read limit is told, never skipped in silence; the attempts read
// from it before are put away, and a small file in its place is read again.
class TooLarge : public ::testing::Test {
 protected:
  support::TempDir dir;
  std::string results = support::Utf8Of(dir.path() / "rez.txt");
  std::string details = record::DetailsFilePath(results);

  void Write(const std::string& bytes) {
    std::ofstream(std::filesystem::u8path(details), std::ios::binary | std::ios::trunc) << bytes;
  }
  void GrowPastTheLimit() {  // sparse: no room taken on the disk
    std::filesystem::resize_file(std::filesystem::u8path(details), kMaxFileBytes + 1);
  }
};

TEST_F(TooLarge, IsToldWhenFollowed) {
  const std::string two = LineOf("Ким", "", 1, 3, "a1") + LineOf("Ли", "", 1, 3, "a2");
  Write(two);
  DetailsFile file;
  EXPECT_EQ(file.Refresh(details), DetailsFile::Change::Grew);
  EXPECT_EQ(file.attempts().size(), 2u);
  EXPECT_EQ(file.tooLarge(), 0u);

  GrowPastTheLimit();
  EXPECT_EQ(file.Refresh(details), DetailsFile::Change::Replaced);
  EXPECT_TRUE(file.attempts().empty());
  EXPECT_EQ(file.tooLarge(), kMaxFileBytes + 1);
  EXPECT_EQ(file.Refresh(details), DetailsFile::Change::None);

  Write(two);
  EXPECT_EQ(file.Refresh(details), DetailsFile::Change::Replaced);
  EXPECT_EQ(file.attempts().size(), 2u);
  EXPECT_EQ(file.tooLarge(), 0u);
  EXPECT_EQ(file.bytesRead(), two.size());
}

TEST_F(TooLarge, IsToldWhenReadBeside) {
  Write(LineOf("Ким", "", 1, 3, "a1"));
  GrowPastTheLimit();
  std::uint64_t tooLarge = 0;
  EXPECT_TRUE(ReadDetailsBeside(results, nullptr, &tooLarge).empty());
  EXPECT_EQ(tooLarge, kMaxFileBytes + 1);
  const std::string told = DescribeDetailsTooLarge("rez.jsonl", tooLarge);
  EXPECT_NE(told.find("rez.jsonl"), std::string::npos);
  EXPECT_NE(told.find("256 МБ"), std::string::npos);
  Write(LineOf("Ким", "", 1, 3, "a1"));
  EXPECT_EQ(ReadDetailsBeside(results, nullptr, &tooLarge).size(), 1u);
  EXPECT_EQ(tooLarge, 0u);
}

}  // namespace
}  // namespace journal
