/*
 * Checks how a test file's name becomes the stem of its results files, and how results, record and
 * details files are told apart by name. ResultsStemOf derives a stem and IsResultsStem judges one;
 * the path and name builders are held against the functions that read such names back. Two suites
 * run tables of rows through one body each, and plain tests cover the single facts. The rows share
 * kId as the id in a record's own file name.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "record/Folder.h"

namespace record {
namespace {

// An id in the accepted form: 32 lower-case hex digits. IsOwnFileName refuses the same digits in
// capitals, while ResultsStemOf adds its suffix to a stem ending in either.
const std::string kId = "0123456789abcdef0123456789abcdef";

std::string Repeat(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += part;
  }
  return text;
}

struct StemCase {
  const char* name;
  std::string testFile;
  std::string stem;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// StemCase. The suite is given no name generator, so its tests are numbered and this output is
// what names the failing row.
void PrintTo(const StemCase& c, std::ostream* os) {
  *os << c.name;
}

// The instantiation's prefix makes this suite Cases/Stems, so the plain TEST(Stems, ...) below,
// with its different fixture, forms a suite of its own.
class Stems : public ::testing::TestWithParam<StemCase> {};

// The stem is the one expected, and one the writer takes as it is.
TEST_P(Stems, AreSafeFileNamesApartFromTheBuiltInTests) {
  const StemCase& c = GetParam();
  const std::string stem = ResultsStemOf(c.testFile);
  EXPECT_EQ(stem, c.stem);
  EXPECT_TRUE(IsResultsStem(stem)) << stem;
  EXPECT_EQ(stem.find_first_of("/\\"), std::string::npos);
  // Its results are never the built-in test's, nor any stem's own files.
  for (const std::string& name : {stem + ".txt", stem + ".jsonl"}) {
    EXPECT_FALSE(IsOwnFileName(name)) << name;
    EXPECT_FALSE(IsOwnDetailsFileName(name)) << name;
    // This comparison minds case, so it would let REZ.txt through; a stem of REZ is caught by the
    // IsResultsStem check above.
    EXPECT_NE(name, "rez.txt");
  }
}

// The control-character row passes its length, 17, since the literal holds a NUL, and is split so
// that the hex escapes do not swallow the letters after them. The 50 four-byte characters are
// within the character limit, so bytes decide: 37 take 148 and a 38th would make 152. In
// CutLeavesAnId the cut keeps 27 + 1 + 32 = 60 characters and so brings an id to the end, which is
// why the suffix has to be decided after the cut.
INSTANTIATE_TEST_SUITE_P(
    Cases, Stems,
    ::testing::Values(
        StemCase{"WindowsPath", "D:\\Тесты\\Алгебра 7.gift", "Алгебра 7"},
        StemCase{"PosixPath", "/home/учитель/Тесты/Алгебра 7.gift", "Алгебра 7"},
        StemCase{"BareName", "Алгебра 7.gift", "Алгебра 7"},
        StemCase{"NoExtension", "Тесты/Алгебра 7", "Алгебра 7"},
        StemCase{"OnlyTheLastExtension", "Алгебра.вариант 2.gift", "Алгебра.вариант 2"},
        StemCase{"SpacesKeptInsideCutAtEnds", "  Геометрия  8 .gift", "Геометрия  8"},
        StemCase{"BuiltInName", "rez.gift", "rez (тест)"},
        StemCase{"BuiltInNameInCapitals", "C:\\REZ.GIFT", "REZ (тест)"},
        StemCase{"BuiltInNameMixedCase", "Rez.gift", "Rez (тест)"},
        StemCase{"BuiltInNameWithSpaces", " rez .gift", "rez (тест)"},
        StemCase{"DropBoxOwnFile", "rez-" + kId + ".gift", "rez-" + kId + " (тест)"},
        StemCase{"DropBoxOwnFileInCapitals", "REZ-0123456789ABCDEF0123456789ABCDEF.gift",
                 "REZ-0123456789ABCDEF0123456789ABCDEF (тест)"},
        StemCase{"AnotherStemsOwnFile", "Алгебра 7-" + kId + ".gift",
                 "Алгебра 7-" + kId + " (тест)"},
        StemCase{"ShortHexIsNoId", "rez-0123.gift", "rez-0123"},
        StemCase{"BuiltInNameWithMore", "rez.txt.gift", "rez.txt"},
        StemCase{"ReservedDevice", "CON.gift", "_CON"},
        StemCase{"ReservedLowerCase", "nul.gift", "_nul"},
        StemCase{"ReservedPort", "Com1.gift", "_Com1"},
        StemCase{"ReservedPrinterPort", "LPT9.gift", "_LPT9"},
        StemCase{"ReservedSuperscriptPort", "COM\xC2\xB9.gift", "_COM\xC2\xB9"},
        StemCase{"ReservedConsole", "conout$.gift", "_conout$"},
        StemCase{"ReservedBeforeADot", "AUX.алгебра.gift", "_AUX.алгебра"},
        StemCase{"ReservedWithSpaceBeforeDot", "PRN .x.gift", "_PRN .x"},
        StemCase{"NotReservedLonger", "CONSOLE.gift", "CONSOLE"},
        StemCase{"NotReservedPortTen", "COM10.gift", "COM10"},
        StemCase{"TrailingDots", "Тест...gift", "Тест"}, StemCase{"OnlyDots", "....gift", "тест"},
        StemCase{"OnlyExtension", ".gift", "тест"}, StemCase{"OnlySpaces", "   .gift", "тест"},
        StemCase{"LeadingDotHidden", ".скрытый.gift", "скрытый"},
        StemCase{"TemporaryLike", ".new-1-2-3.gift", "new-1-2-3"},
        StemCase{"ForbiddenByWindows", "a<b>c:d\"e|f?g*h.gift", "a_b_c_d_e_f_g_h"},
        StemCase{"ClimbingPath", "..\\..\\Windows\\злой.gift", "злой"},
        StemCase{"ControlCharacters",
                 std::string("a\tb\nc\0d\x7F"
                             "e\xC2\x85"
                             "f.gift",
                             17),
                 "a_b_c_d_e_f"},
        StemCase{"BidiOverride", "abc\xE2\x80\xAEtxt.gift", "abc_txt"},
        StemCase{"MalformedUtf8", "\xFF\xD0абв.gift", "__абв"},
        // Long names are cut to 60 characters and 150 bytes, at a character's start, and the
        // cut's end trimmed again; what is added after the cut still fits.
        StemCase{"LongCyrillic", Repeat("Я", 100) + ".gift", Repeat("Я", 60)},
        StemCase{"LongAscii", std::string(300, 'a') + ".gift", std::string(60, 'a')},
        StemCase{"LongFourByteCharacters", Repeat("\xF0\x9F\x98\x80", 50) + ".gift",
                 Repeat("\xF0\x9F\x98\x80", 37)},
        StemCase{"LongCutAtASpace", std::string(59, 'b') + " c" + std::string(20, 'd') + ".gift",
                 std::string(59, 'b')},
        StemCase{"CutLeavesAnId", std::string(27, 'x') + "-" + kId + "yyyyy.gift",
                 std::string(27, 'x') + "-" + kId + " (тест)"},
        StemCase{"IdNotAtTheEnd", "x-" + kId + "y.gift", "x-" + kId + "y"}));

// What a stem must never be, whoever gives it to the writer.
TEST(Stems, UnsafeOnesAreTold) {
  // The last two probe the length limits: 69 characters are one too many, while 41 four-byte
  // characters are few enough but take 164 bytes. The cut's 150 bytes plus 11 for the suffix make
  // 161.
  for (const std::string& stem : {std::string(),
                                  std::string("rez"),
                                  std::string("REZ"),
                                  std::string("a/b"),
                                  std::string("a\\b"),
                                  std::string(".."),
                                  std::string("."),
                                  std::string(" a"),
                                  std::string("a."),
                                  std::string("a "),
                                  std::string(".a"),
                                  std::string("CON"),
                                  std::string("lpt1.x"),
                                  std::string("rez-") + kId,
                                  std::string("Тест-") + kId,
                                  std::string("a\nb"),
                                  std::string("a:b"),
                                  std::string("\xD0"),
                                  std::string(69, 'a'),
                                  Repeat("\xF0\x9F\x98\x80", 41)}) {
    EXPECT_FALSE(IsResultsStem(stem)) << stem;
  }
  // Forms that ResultsStemOf itself produces have to pass, or its stems would be refused. A cut of
  // 60 characters plus the suffix's 7 gives 67, within the 68 accepted here.
  for (const std::string& stem : {std::string("Алгебра 7"), std::string("rez (тест)"),
                                  std::string("_CON"), std::string(68, 'a')}) {
    EXPECT_TRUE(IsResultsStem(stem)) << stem;
  }
}

TEST(Folder, BuiltInNamesAreTodays) {
  EXPECT_EQ(ResultFilePath("prog"), ResultFilePath("prog", "rez"));
  EXPECT_TRUE(ResultFilePath("prog").ends_with("rezultat/rez.txt") ||
              ResultFilePath("prog").ends_with("rezultat\\rez.txt"))
      << ResultFilePath("prog");
  EXPECT_EQ(OwnFileName(kId), "rez-" + kId + ".txt");
  EXPECT_EQ(OwnDetailsFileName(kId), "rez-" + kId + ".jsonl");
  EXPECT_EQ(OwnFileName(kId, "rez"), OwnFileName(kId));
  EXPECT_EQ(StemOfResultsFile("prog/rezultat/rez.txt"), "rez");
  EXPECT_EQ(StemOfResultsFile("D:\\rezultat\\Алгебра 7.txt"), "Алгебра 7");
  EXPECT_EQ(StemOfResultsFile("prog/rezultat/rez.csv"), "");
  EXPECT_EQ(StemOfResultsFile("prog/rezultat/.txt"), "");
  const std::string results = ResultFilePath("prog", "Алгебра 7");
  // The 7 characters taken off are "rez.txt", which leaves the folder and its separator; the 4
  // taken off below are ".txt".
  EXPECT_EQ(results,
            ResultFilePath("prog").substr(0, ResultFilePath("prog").size() - 7) + "Алгебра 7.txt");
  EXPECT_EQ(DetailsFilePath(results), results.substr(0, results.size() - 4) + ".jsonl");
}

// Each row asks both questions of one file name. No row expects yes to both, because the
// extension, .txt or .jsonl, separates the two kinds.
struct OwnNameCase {
  const char* name;
  std::string file;
  std::string stem;  // the results file's
  bool ownFile;      // a record's own file of that stem
  bool ownDetails;   // a details line's
};

void PrintTo(const OwnNameCase& c, std::ostream* os) {
  *os << c.name;
}

class OwnNames : public ::testing::TestWithParam<OwnNameCase> {};

// A drop box's own files are told by their stem: those of another results file beside it
// are none of this one's.
TEST_P(OwnNames, AreThoseOfTheirStemAlone) {
  const OwnNameCase& c = GetParam();
  std::string id;
  EXPECT_EQ(IsOwnFileName(c.file, &id, c.stem), c.ownFile);
  EXPECT_EQ(id, c.ownFile ? kId : "");
  // Without this, the id from a matching record file would still be there when the details check,
  // which does not match that name, is judged.
  id.clear();
  EXPECT_EQ(IsOwnDetailsFileName(c.file, &id, c.stem), c.ownDetails);
  EXPECT_EQ(id, c.ownDetails ? kId : "");
}

// The dash and id must follow the whole stem directly: in ALongerStem the stem "Алгебра" is
// followed by " 7-", so the file is not its own. NoDash adds a 0 to make the name as long as a
// real one, 3 + 32 + 1 = 36 characters before the extension, so length alone cannot refuse it.
INSTANTIATE_TEST_SUITE_P(
    Cases, OwnNames,
    ::testing::Values(
        OwnNameCase{"BuiltIn", "rez-" + kId + ".txt", "", true, false},
        OwnNameCase{"BuiltInByName", "rez-" + kId + ".txt", "rez", true, false},
        OwnNameCase{"BuiltInDetails", "rez-" + kId + ".jsonl", "", false, true},
        OwnNameCase{"TestFiles", "Алгебра 7-" + kId + ".txt", "Алгебра 7", true, false},
        OwnNameCase{"TestFilesDetails", "Алгебра 7-" + kId + ".jsonl", "Алгебра 7", false, true},
        OwnNameCase{"TestFilesAreNotBuiltIn", "Алгебра 7-" + kId + ".txt", "", false, false},
        OwnNameCase{"BuiltInAreNotTestFiles", "rez-" + kId + ".txt", "Алгебра 7", false, false},
        OwnNameCase{"ALongerStem", "Алгебра 7-" + kId + ".txt", "Алгебра", false, false},
        OwnNameCase{"AShorterStem", "Алгебра-" + kId + ".txt", "Алгебра 7", false, false},
        OwnNameCase{"TheResultsFileItself", "Алгебра 7.txt", "Алгебра 7", false, false},
        OwnNameCase{"CapitalsInTheId", "rez-0123456789ABCDEF0123456789ABCDEF.txt", "", false,
                    false},
        OwnNameCase{"ShortId", "rez-0123456789abcdef.txt", "", false, false},
        OwnNameCase{"NoDash", "rez" + kId + "0.txt", "", false, false}));

}  // namespace
}  // namespace record
