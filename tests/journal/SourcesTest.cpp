/*
 * Checks how results files from several computers are found, read, merged into one document,
 * followed while they grow, and exported with each row's file named. The merging tests write bytes
 * below a temporary folder and pass them through FindResultsFiles, ReadSource or ReadSources, and
 * Merge. The numbers in fileOf are positions in the list of sources, so that list must keep its
 * order from the search to the export. The follow test also keeps a Merger in step with the
 * growing document and holds every step against a merge from scratch.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../support/TestSupport.h"
#include "ZipRead.h"
#include "journal/Csv.h"
#include "journal/Selection.h"
#include "journal/Shown.h"
#include "journal/Sources.h"
#include "journal/Xlsx.h"
#include "record/Details.h"
#include "record/Folder.h"
#include "record/Record.h"

namespace journal {
namespace {

using support::Figures;

// The bytes of one record, five lines long: the line numbers expected of Merge further down count
// on that. Equal arguments have to give records that Merge takes for the same, since the export
// tests build one record in two files by two separate calls.
std::string Rec(const std::string& surname, int right) {
  return record::BuildRecord(Figures(surname, "Имя", "7б", 1, right));
}

// Built from the same Figures as Rec, so the line describes the record with the same surname and
// `right`. Computer, version and times are fixed, which leaves the figures and `id` as all that
// can tell two attempts apart here.
std::string Line(const std::string& surname, int right, const std::string& id) {
  return record::BuildDetailsLine(Figures(surname, "Имя", "7б", 1, right), {},
                                  {"PC-01", "pupil", "1.0"}, id, "2026-12-21T10:15:03.120+03:00",
                                  "2026-12-21T10:19:41.907+03:00");
}

// The count comes first in this constructor; with the arguments swapped it would still compile and
// give a different string. One letter per attempt is enough for a distinct id.
std::string Id(char c) {
  return std::string(32, c);
}

struct MergeCase {
  const char* name;
  std::map<std::string, std::string> files;  // by path below the folder
  std::vector<std::string> inputs;           // below the folder; "." the folder itself
  std::vector<std::string> surnames;         // of the merged records, in order
  // Positions in the list of files found: {0, 0, 1} means two rows from the first file and one
  // from the second.
  std::vector<std::uint32_t> fileOf;         // of each
  // Counted before merging, so a file whose rows are all dropped as copies still counts, while one
  // file named by two paths counts once.
  std::size_t filesFound;
};

// gtest picks this up by the argument's namespace and prints the case's name in a failure, in
// place of a dump of the struct's bytes. It has to stay in the namespace of MergeCase.
void PrintTo(const MergeCase& c, std::ostream* out) {
  *out << c.name;
}

class MergeTable : public ::testing::TestWithParam<MergeCase> {
 protected:
  support::TempDir dir;
};

// Lays out the case's files, searches the inputs, reads what was found in that order and merges
// it. Surnames and file numbers are then gathered entry by entry and compared as whole lists, so a
// wrong order fails as surely as a missing row.
TEST_P(MergeTable, ShowsEachAttemptOnceWithItsFile) {
  const MergeCase& c = GetParam();
  for (const auto& [name, bytes] : c.files) {
    const auto path = dir.path() / support::PathOf(name);
    std::filesystem::create_directories(path.parent_path());
    support::WriteFile(path, bytes);
  }
  std::vector<std::string> inputs;
  for (const std::string& input : c.inputs) {
    inputs.push_back(support::Utf8Of(dir.path() / support::PathOf(input)));
  }
  const FoundFiles found = FindResultsFiles(inputs);
  // Fatal, because the file numbers compared below mean nothing once a different set of files was
  // found.
  ASSERT_EQ(found.files.size(), c.filesFound);
  std::vector<SourceFile> sources;
  for (const std::string& file : found.files) {
    sources.push_back(ReadSource(file));
  }
  const Merged merged = Merge(sources);
  std::vector<std::string> surnames;
  std::vector<std::uint32_t> fileOf;
  for (std::size_t e = 0; e < merged.document.entries().size(); ++e) {
    const Entry& entry = merged.document.entries()[e];
    // Every case here expects records only; any other entry has no surname to read, so the test
    // stops and prints its text.
    ASSERT_TRUE(entry.isRecord) << merged.document.Text(entry.text);
    surnames.push_back(merged.document.Text(entry.record.surname));
    fileOf.push_back(merged.fileOf[e]);
  }
  EXPECT_EQ(surnames, c.surnames);
  EXPECT_EQ(fileOf, c.fileOf);
}

// Constants of one source file are initialised in the order they are written, so these must stay
// above kTwoComputers, which copies two of them.
const std::string kA = Rec("Аверин", 3);
const std::string kB = Rec("Белова", 4);
const std::string kC = Rec("Волков", 5);

// What makes two rows one test is the point of these cases. With no ids, equal records in
// different files are one, so CopyWithoutDetails shows two rows of four. With ids, the id decides:
// 'b' in both files is shown once, while equal figures under 'a' and 'd' give two rows. Repeats
// inside one file stay: kA twice in pc1 gives two rows, and the kA in pc2 adds none. In
// DropBoxOwnFilesOnly the two own files count as one found file, number 0. Files are known by
// content, so the shopping note is not found whatever its name.
INSTANTIATE_TEST_SUITE_P(
    Sources, MergeTable,
    ::testing::Values(
        MergeCase{"TwoComputers",
                  {{"pc1/rezultat/rez.txt", kA + kB}, {"pc2/rezultat/rez.txt", kC}},
                  {"."},
                  {"Аверин", "Белова", "Волков"},
                  {0, 0, 1},
                  2},
        MergeCase{"OneFileNamedTwice",
                  {{"rezultat/rez.txt", kA + kB}},
                  {"rezultat/rez.txt", "rezultat/../rezultat/rez.txt"},
                  {"Аверин", "Белова"},
                  {0, 0},
                  1},
        MergeCase{"CopyWithoutDetails",
                  {{"pc1/rez.txt", kA + kB}, {"pc2/rez.txt", kA + kB}},
                  {"pc1/rez.txt", "pc2/rez.txt"},
                  {"Аверин", "Белова"},
                  {0, 0},
                  2},
        MergeCase{"SameIdInTwoFiles",
                  {{"pc1/rez.txt", kA + kB},
                   {"pc1/rez.jsonl", Line("Аверин", 3, Id('a')) + Line("Белова", 4, Id('b'))},
                   {"pc2/rez.txt", kB + kC},
                   {"pc2/rez.jsonl", Line("Белова", 4, Id('b')) + Line("Волков", 5, Id('c'))}},
                  {"."},
                  {"Аверин", "Белова", "Волков"},
                  {0, 0, 1},
                  2},
        MergeCase{"SameFiguresOtherId",
                  {{"pc1/rez.txt", kA},
                   {"pc1/rez.jsonl", Line("Аверин", 3, Id('a'))},
                   {"pc2/rez.txt", kA},
                   {"pc2/rez.jsonl", Line("Аверин", 3, Id('d'))}},
                  {"."},
                  {"Аверин", "Аверин"},
                  {0, 1},
                  2},
        MergeCase{"RepeatsWithinOneFileKept",
                  {{"pc1/rez.txt", kA + kA}, {"pc2/rez.txt", kA + kC}},
                  {"."},
                  {"Аверин", "Аверин", "Волков"},
                  {0, 0, 1},
                  2},
        MergeCase{"DropBoxOwnFilesOnly",
                  {{"box/rez-" + Id('e') + ".txt", kA + Line("Аверин", 3, Id('e'))},
                   {"box/rez-" + Id('f') + ".txt", kB + Line("Белова", 4, Id('f'))},
                   {"pc2/rez.txt", kB},
                   {"pc2/rez.jsonl", Line("Белова", 4, Id('f'))}},
                  {"."},
                  {"Аверин", "Белова"},
                  {0, 0},
                  2},
        MergeCase{"CyrillicNames",
                  {{"Компьютер 1/rezultat/Алгебра 7.txt", kA},
                   {"Компьютер 2/итоги.txt", kB},
                   {"Компьютер 2/заметки.txt", "купить мел\r\n"}},
                  {"."},
                  {"Аверин", "Белова"},
                  {0, 1},
                  2}));

#ifndef _WIN32
// Links and pipes, as a pupil may plant them in a POSIX share.
TEST(FindResultsFiles, NeverFollowsALinkNorReadsAFifo) {
  // Everything planted below must be passed over, leaving one real file. Opening a FIFO to read
  // normally blocks until someone writes, so a search that tried it would hang here and not merely
  // fail.
  support::TempDir dir;
  std::filesystem::create_directories(dir.path() / "pc1" / "rezultat");
  support::WriteFile(dir.path() / "pc1" / "rezultat" / "rez.txt", kA);
  // A loop back to the top, a link out of the folder and a FIFO named as a results file.
  std::filesystem::create_directory_symlink(dir.path(), dir.path() / "pc1" / "loop");
  // A second temporary folder, so the links lead to a valid results file outside the searched one:
  // only the refusal to follow links can keep it from being found.
  support::TempDir outside;
  support::WriteFile(outside.path() / "rez.txt", kB);
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "out");
  std::filesystem::create_symlink(outside.path() / "rez.txt", dir.path() / "rez.txt");
  ASSERT_EQ(mkfifo(support::Utf8Of(dir.path() / "pc1" / "итоги.txt").c_str(), 0600), 0);
  // A drop box's own files beside a link out of the folder and a FIFO in their results file's
  // place: neither is taken for the results file the own files belong to.
  for (const char* box : {"box1", "box2"}) {
    std::filesystem::create_directories(dir.path() / box);
    support::WriteFile(dir.path() / box / record::OwnFileName(Id('e')),
                       kA + Line("Аверин", 3, Id('e')));
  }
  std::filesystem::create_symlink(outside.path() / "rez.txt", dir.path() / "box1" / "rez.txt");
  ASSERT_EQ(mkfifo(support::Utf8Of(dir.path() / "box2" / "rez.txt").c_str(), 0600), 0);
  const FoundFiles found = FindResultsFiles({dir.dir()});
  ASSERT_EQ(found.files.size(), 1u);
  EXPECT_EQ(found.files[0], support::Utf8Of(dir.path() / "pc1" / "rezultat" / "rez.txt"));
  // Passing over links and FIFOs does not count as stopping early; the flag is for a search that
  // left folders unsearched, as at the depth limit.
  EXPECT_FALSE(found.cutShort);
  // Put in a file's place after the search looked: the look at its first bytes never waits on
  // it, nor on a link to one.
  EXPECT_FALSE(LooksLikeResultsFile(support::Utf8Of(dir.path() / "pc1" / "итоги.txt")));
  // A link made after the search, so the look itself has to cope with it. The real file checked
  // last shows that the two refusals are not simply the answer for everything.
  std::filesystem::create_symlink(dir.path() / "pc1" / "итоги.txt", dir.path() / "к трубе.txt");
  EXPECT_FALSE(LooksLikeResultsFile(support::Utf8Of(dir.path() / "к трубе.txt")));
  EXPECT_TRUE(LooksLikeResultsFile(support::Utf8Of(dir.path() / "pc1" / "rezultat" / "rez.txt")));
}
#endif

TEST(FindResultsFiles, StopsAtItsDepth) {
  support::TempDir dir;
  std::filesystem::path deep = dir.path();
  // Makes kMaxFindDepth + 2 nested folders, since d runs from 0 through kMaxFindDepth + 1. Were
  // the limit 3, d would take 0 to 4 and the file would lie five folders down, past the limit
  // whether or not the top folder is counted.
  for (int d = 0; d <= kMaxFindDepth + 1; ++d) {
    deep /= "п";
  }
  std::filesystem::create_directories(deep);
  support::WriteFile(deep / "rez.txt", kA);
  support::WriteFile(dir.path() / "rez.txt", kB);
  const FoundFiles found = FindResultsFiles({dir.dir()});
  ASSERT_EQ(found.files.size(), 1u);
  // The file at the top is still returned; the flag is how the caller learns that the list may be
  // incomplete.
  EXPECT_TRUE(found.cutShort);
}

TEST(FindResultsFiles, AnEmptyFolderIsSaid) {
  support::TempDir dir;
  const FoundFiles found = FindResultsFiles({dir.dir()});
  EXPECT_TRUE(found.files.empty());
  // Only this phrase is looked for, so the rest of the message, such as a folder's name, may
  // change freely.
  EXPECT_NE(found.message.find("нет ни одного файла результатов"), std::string::npos);
}

TEST(Merge, OneFileIsShownAsRead) {
  support::TempDir dir;
  const std::string bytes = kA + "мусор\r\n" + kB;
  support::WriteFile(dir.path() / "rez.txt", bytes);
  const std::vector<SourceFile> one = {ReadSource(support::Utf8Of(dir.path() / "rez.txt"))};
  const Merged merged = Merge(one);
  EXPECT_EQ(merged.document.bytes(), bytes);
  EXPECT_EQ(merged.document.entries().size(), 3u);
  EXPECT_EQ(merged.lineOf, (std::vector<std::uint32_t>{1, 6, 7}));
}

TEST(Merge, ALineThatIsNoRecordKeepsItsOwnFilesLineNumber) {
  support::TempDir dir;
  support::WriteFile(dir.path() / "a.txt", kA + kB);
  support::WriteFile(dir.path() / "b.txt", kA + "мусор\r\n" + kC);
  const std::vector<SourceFile> two = {ReadSource(support::Utf8Of(dir.path() / "a.txt")),
                                       ReadSource(support::Utf8Of(dir.path() / "b.txt"))};
  const Merged merged = Merge(two);
  ASSERT_EQ(merged.document.entries().size(), 4u);  // b's copy of Аверин is dropped
  EXPECT_EQ(merged.dropped, 1u);
  EXPECT_FALSE(merged.document.entries()[2].isRecord);
  EXPECT_EQ(merged.fileOf, (std::vector<std::uint32_t>{0, 0, 1, 1}));
  EXPECT_EQ(merged.lineOf, (std::vector<std::uint32_t>{1, 6, 6, 7}));
}

// A merged class followed: what a file adds, read on and merged after the rest, makes the
// class a fresh merge of the files would; what would change rows merged before is merged
// afresh instead.
struct Growth {
  std::string file;   // below the folder
  std::string bytes;  // appended to it
  // What ReadOn is expected to return. When false, the source must be read again from the start.
  bool readOn;        // only more was written, read on
  // Can be true only together with readOn: the test asks Merger::Add for an addition only after
  // reading on succeeded.
  bool mergedOn;      // and merged on after the rest; else merged afresh
  bool anew = false;  // the file written anew with the bytes instead
};
// The growths are applied in turn to the same files, sources and Merger, so each starts from what
// the one before it left.
struct FollowCase {
  const char* name;
  std::map<std::string, std::string> files;
  std::vector<Growth> growths;
};

void PrintTo(const FollowCase& c, std::ostream* out) {
  *out << c.name;
}

// Sorted because merging on puts new entries at the end, where a fresh merge puts them with their
// own file. With pc1 holding Аверин and pc2 Белова, a Зуев added to pc1 comes last in one and
// second in the other. The "~" keeps the text of an entry that is no record from passing for a
// surname.
std::vector<std::string> Surnames(const Document& d) {
  std::vector<std::string> names;
  for (const Entry& e : d.entries()) {
    names.push_back(e.isRecord ? d.Text(e.record.surname) : "~" + d.Text(e.text));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Sorted for the same reason as the surnames: attempts added later stand after those of the other
// files.
std::vector<std::string> Ids(const std::vector<Details>& attempts) {
  std::vector<std::string> ids;
  for (const Details& a : attempts) {
    ids.push_back(a.id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

class FollowTable : public ::testing::TestWithParam<FollowCase> {
 protected:
  support::TempDir dir;
};

// Plays the part of a program following the files. For each growth it writes the bytes, tries
// ReadOn and then Merger::Add, and falls back to a whole merge when either declines. Rows, attempt
// ids and the dropped count must then equal those of a merge that reads everything from disk
// again.
TEST_P(FollowTable, MergesOnAsAfresh) {
  const FollowCase& c = GetParam();
  for (const auto& [name, bytes] : c.files) {
    const auto path = dir.path() / support::PathOf(name);
    std::filesystem::create_directories(path.parent_path());
    support::WriteFile(path, bytes);
  }
  const FoundFiles found = FindResultsFiles({dir.dir()});
  std::vector<SourceFile> sources = ReadSources(found.files);
  Merger merger;
  Merged merged = merger.Merge(sources);
  // Kept apart from the merged value, because an addition brings its own attempts and they are
  // joined to this list only.
  std::vector<Details> attempts = merged.attempts;
  for (const Growth& g : c.growths) {
    const auto path = dir.path() / support::PathOf(g.file);
    support::WriteFile(path, g.anew ? g.bytes : support::ReadFile(path) + g.bytes);
    // A growth may go to rez.jsonl, but a source is listed under its results file, so the rez.txt
    // beside it is what finds the index.
    const std::string results = support::Utf8Of(path.parent_path() / "rez.txt");
    const auto at = std::find(found.files.begin(), found.files.end(), results);
    ASSERT_NE(at, found.files.end()) << g.file;
    const auto i = static_cast<std::size_t>(at - found.files.begin());
    // Both counts have to be taken before ReadOn, which extends the source in place: they tell Add
    // where the new entries and the new attempts begin.
    const std::size_t entries = sources[i].read.document.entries().size();
    const std::size_t had = sources[i].attempts().size();
    ASSERT_EQ(ReadOn(sources[i]), g.readOn) << g.file;
    if (!g.readOn) {
      sources[i] = ReadSource(results);
    }
    std::optional<Merger::More> more;
    if (g.readOn) {
      // Add gets the merged bytes as they stand, so the addition must be appended before the next
      // growth is handled.
      more = merger.Add(sources[i], i, entries, had, merged.document.bytes());
    }
    ASSERT_EQ(more.has_value(), g.mergedOn) << g.file;
    if (more) {
      merged.document.Append(more->bytes);
      // fileOf still has its old length here, so the difference is the number of entries just
      // appended. Resizing it first would make the difference zero.
      ASSERT_EQ(more->lineOf.size(), merged.document.entries().size() - merged.fileOf.size());
      // Fills only the new places, all with the file that grew; the numbers of earlier entries
      // stay as they were.
      merged.fileOf.resize(merged.document.entries().size(), static_cast<std::uint32_t>(i));
      attempts.insert(attempts.end(), more->attempts.begin(), more->attempts.end());
    } else {
      // Going through the same Merger, and not the free function, renews its own state too, so
      // later growths are judged against this merge.
      merged = merger.Merge(sources);
      attempts = merged.attempts;
    }
    const Merged afresh = Merge(ReadSources(found.files));
    EXPECT_EQ(Surnames(merged.document), Surnames(afresh.document)) << g.file;
    EXPECT_EQ(Ids(attempts), Ids(afresh.attempts)) << g.file;
    EXPECT_EQ(merger.dropped(), afresh.dropped) << g.file;
  }
}

// Two computers, each with a test and its attempt.
const std::map<std::string, std::string> kTwoComputers = {
    {"pc1/rez.txt", kA},
    {"pc1/rez.jsonl", Line("Аверин", 3, Id('a'))},
    {"pc2/rez.txt", kB},
    {"pc2/rez.jsonl", Line("Белова", 4, Id('b'))}};
// A test that none of the files in kTwoComputers holds, so that its first arrival is always a new
// row. Its record and its attempt are separate, as the two files may grow in either order.
const std::string kZ = Rec("Зуев", 5);
const std::string kZLine = Line("Зуев", 5, Id('z'));

// The two flags in each growth say which path it must take. In ARecordShownTurnsOutATwin, pc2
// gains a Зуев with 4 right where pc1 has one with 5, so the record is first shown as another
// test. Its attempt then carries id 'z', which pc1 already has, and a row shown before has to go:
// reading on works, merging on does not. The function at the end names the tests after the cases,
// so those names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Sources, FollowTable,
    ::testing::Values(
        FollowCase{"RecordThenItsAttempt",
                   kTwoComputers,
                   {{"pc2/rez.txt", kZ, true, true}, {"pc2/rez.jsonl", kZLine, true, true}}},
        FollowCase{"AttemptThenItsRecord",
                   kTwoComputers,
                   {{"pc1/rez.jsonl", kZLine, true, true}, {"pc1/rez.txt", kZ, true, true}}},
        // The same test moved into both files (a spooled record, a copy kept up): once.
        FollowCase{"OneTestArrivesInBoth",
                   kTwoComputers,
                   {{"pc1/rez.txt", kZ, true, true},
                    {"pc1/rez.jsonl", kZLine, true, true},
                    {"pc2/rez.jsonl", kZLine, true, true},
                    {"pc2/rez.txt", kZ, true, true}}},
        // Its record first, which stands for the one shown already until its attempt says.
        FollowCase{"ItsTwinsRecordFirst",
                   kTwoComputers,
                   {{"pc1/rez.txt", kZ, true, true},
                    {"pc1/rez.jsonl", kZLine, true, true},
                    {"pc2/rez.txt", kZ, true, true},
                    {"pc2/rez.jsonl", kZLine, true, true}}},
        // The same figures again on the other computer, another test by its id: the record
        // left out as a twin is shown after all, merged afresh.
        FollowCase{"SameFiguresAnotherTest",
                   kTwoComputers,
                   {{"pc1/rez.txt", kZ, true, true},
                    {"pc1/rez.jsonl", kZLine, true, true},
                    {"pc2/rez.txt", kZ, true, true},
                    {"pc2/rez.jsonl", Line("Зуев", 5, Id('y')), true, false}}},
        // A record shown, then its attempt names one shown from the other file: merged afresh.
        FollowCase{"ARecordShownTurnsOutATwin",
                   {{"pc1/rez.txt", kA + kZ},
                    {"pc1/rez.jsonl", Line("Аверин", 3, Id('a')) + kZLine},
                    {"pc2/rez.txt", kB},
                    {"pc2/rez.jsonl", Line("Белова", 4, Id('b'))}},
                   {{"pc2/rez.txt", Rec("Зуев", 4), true, true},
                    {"pc2/rez.jsonl", Line("Зуев", 4, Id('z')), true, false}}},
        FollowCase{"NoAttemptsFiles",
                   {{"pc1/rez.txt", kA}, {"pc2/rez.txt", kB}},
                   {{"pc1/rez.txt", kZ, true, true},
                    {"pc2/rez.txt", kZ, true, true},
                    {"pc2/rez.txt", kZ + "проверено\r\n", true, true}}},
        // A record cut short, then finished: the file is read whole and merged afresh.
        FollowCase{"ARecordFinished",
                   {{"pc1/rez.txt", kA}, {"pc2/rez.txt", kB}},
                   {{"pc1/rez.txt", kZ.substr(0, 30), true, true},
                    {"pc1/rez.txt", kZ.substr(30), false, false}}},
        FollowCase{"AFileReplaced",
                   {{"pc1/rez.txt", kA}, {"pc2/rez.txt", kB}},
                   {{"pc1/rez.txt", kZ, true, true}, {"pc1/rez.txt", kC, false, false, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A file's name beside its rows is its path below the folder the files share, however each was
// written; a folder whose name starts another's is no folder of it.
struct NamesCase {
  const char* name;
  std::vector<std::string> paths;  // below the temporary folder, '/' between folders
  std::vector<std::string> names;  // '/' between folders, the system's separator in the names
};

void PrintTo(const NamesCase& c, std::ostream* out) {
  *out << c.name;
}

class FileNamesTable : public ::testing::TestWithParam<NamesCase> {};

// None of the files is ever created: the names must come from the paths alone. The expected names
// go through make_preferred, which turns '/' into '\' on Windows and changes nothing elsewhere.
TEST_P(FileNamesTable, ArePathsBelowTheFolderTheyShare) {
  support::TempDir dir;
  std::vector<std::string> paths;
  for (const std::string& path : GetParam().paths) {
    paths.push_back(support::Utf8Of(dir.path() / support::PathOf(path)));
  }
  std::vector<std::string> expected;
  for (const std::string& name : GetParam().names) {
    expected.push_back(support::Utf8Of(support::PathOf(name).make_preferred()));
  }
  EXPECT_EQ(FileNames(paths), expected);
}

// In AFolderNameStartsAnother the paths agree as text up to "стик/pc1", yet the folder they share
// is стик; comparing characters and not whole folder names would cut pc10 down to a stray "0". In
// WrittenRoundAbout the "..", "." and doubled slash must be gone before the paths are compared.
INSTANTIATE_TEST_SUITE_P(
    Sources, FileNamesTable,
    ::testing::Values(NamesCase{"FolderPerComputer",
                                {"стик/ПК 1/rezultat/rez.txt", "стик/ПК 2/rezultat/rez.txt"},
                                {"ПК 1/rezultat/rez.txt", "ПК 2/rezultat/rez.txt"}},
                      NamesCase{"OneFolder", {"стик/a.txt", "стик/b.txt"}, {"a.txt", "b.txt"}},
                      NamesCase{"OneBelowTheOther",
                                {"стик/rez.txt", "стик/ПК 2/rez.txt", "стик/ПК 2/старое/rez.txt"},
                                {"rez.txt", "ПК 2/rez.txt", "ПК 2/старое/rez.txt"}},
                      NamesCase{"AFolderNameStartsAnother",
                                {"стик/pc1/rez.txt", "стик/pc10/rez.txt"},
                                {"pc1/rez.txt", "pc10/rez.txt"}},
                      NamesCase{"WrittenRoundAbout",
                                {"стик/pc1/../pc1/./rez.txt", "стик/pc2//rez.txt"},
                                {"pc1/rez.txt", "pc2/rez.txt"}}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return std::string(info.param.name); });

// Two computers' files merged: every export that lists rows names each row's file last, as the
// window's column does; with the attempts file after the attempts' columns.
class MergedExports : public ::testing::TestWithParam<bool> {
 protected:
  // Merges two files into the entries Аверин, Белова, Волков and a note, with the second file's
  // Аверин dropped as a copy. With the parameter true, only the first Аверин has an attempt, so
  // rows with and without one stand side by side in the same export.
  void SetUp() override {
    const bool details = GetParam();
    const auto write = [&](const std::string& name, const std::string& bytes) {
      const auto path = dir.path() / support::PathOf(name);
      std::filesystem::create_directories(path.parent_path());
      support::WriteFile(path, bytes);
    };
    write("стик/ПК 1/rezultat/rez.txt", kPc1);
    write("стик/ПК 2/rezultat/rez.txt", kPc2);
    if (details) {
      write("стик/ПК 1/rezultat/rez.jsonl", Line("Аверин", 3, Id('a')));
    }
    const FoundFiles found =
        FindResultsFiles({support::Utf8Of(dir.path() / support::PathOf("стик"))});
    ASSERT_EQ(found.files.size(), 2u);
    merged = Merge(ReadSources(found.files));
    shown = ShownOf(merged.document, &merged.attempts);
    // Makes sure the parameter took effect; otherwise both runs could check the same set of
    // columns.
    ASSERT_EQ(shown.HasDetails(), details);
    shown.files = FileNames(found.files);
    // One number for each entry of the merged document, the note included, and each a position in
    // shown.files. The two must come from the same list of found files.
    shown.fileOf = merged.fileOf;
    rows = Select(merged.document, {});
  }

  const std::string kPc1 = Rec("Аверин", 3) + Rec("Белова", 4);
  const std::string kPc2 = Rec("Волков", 5) + "заметка\r\n" + Rec("Аверин", 3);
  support::TempDir dir;
  Merged merged;
  Shown shown;
  std::vector<std::size_t> rows;
};

std::string Native(const std::string& name) {
  return support::Utf8Of(support::PathOf(name).make_preferred());
}

TEST_P(MergedExports, CsvNamesEachRowsFileLast) {
  const std::string csv = ToCsv(merged.document, rows, &shown);
  std::vector<std::string> lines;
  // Takes only text that ends in "\r\n", so a last row without its line end would be missing from
  // the count below.
  for (std::size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(csv.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << csv;  // the header and three records: ПК 2's Аверин is ПК 1's
  EXPECT_TRUE(lines[0].ends_with(GetParam() ? ";Компьютер;Файл" : ";Оценка;Файл")) << lines[0];
  const std::string pc1 = Native("ПК 1/rezultat/rez.txt");
  const std::string pc2 = Native("ПК 2/rezultat/rez.txt");
  EXPECT_TRUE(lines[1].starts_with("1;Аверин;") && lines[1].ends_with(";" + pc1)) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("2;Белова;") && lines[2].ends_with(";" + pc1)) << lines[2];
  EXPECT_TRUE(lines[3].starts_with("3;Волков;") && lines[3].ends_with(";" + pc2)) << lines[3];
  // As many fields as the header on every row.
  for (const std::string& line : lines) {
    EXPECT_EQ(std::count(line.begin(), line.end(), ';'),
              std::count(lines[0].begin(), lines[0].end(), ';'))
        << line;
  }
}

TEST_P(MergedExports, WorkbookNamesEachRowsFileLast) {
  std::string error;
  const std::string bytes = ToXlsx(merged.document, rows, error, nullptr, &shown);
  ASSERT_FALSE(bytes.empty()) << error;
  const auto cells = testing::Cells(testing::Unzip(bytes), "xl/worksheets/sheet1.xml");
  // A missing cell reads as "(none)", so an absent column gives a readable failure where map::at
  // would throw.
  const auto at = [&](const std::string& cell) {
    return cells.count(cell) ? cells.at(cell) : std::string("(none)");
  };
  // After "Попытка" (J), and with the attempts after "Компьютер" (N).
  const std::string column = GetParam() ? "O" : "K";
  EXPECT_EQ(at(column + "1"), "s:Файл");
  EXPECT_EQ(at("B2"), "s:Аверин");
  EXPECT_EQ(at(column + "2"), "s:" + Native("ПК 1/rezultat/rez.txt"));
  EXPECT_EQ(at(column + "3"), "s:" + Native("ПК 1/rezultat/rez.txt"));
  EXPECT_EQ(at("B4"), "s:Волков");
  EXPECT_EQ(at(column + "4"), "s:" + Native("ПК 2/rezultat/rez.txt"));
  EXPECT_EQ(at(column + "5"), "(none)");  // the note is no row
  // The letter after the file's column, L for K or P for O: its empty heading shows that the file
  // comes last. Adding one to the character works for single letters before Z.
  const std::string after(1, static_cast<char>(column[0] + 1));
  EXPECT_EQ(at(after + "1"), "(none)");
}

INSTANTIATE_TEST_SUITE_P(Sources, MergedExports, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithAttempts" : "RecordsOnly";
                         });

// One file, even named in `shown`, exports exactly as it always did: no column of its file.
TEST(MergedExports, OneFileKeepsItsBytes) {
  const Document document = Document::Parse(kA + "заметка\r\n" + kB);
  const std::vector<std::size_t> rows = Select(document, {});
  Shown named = ShownOf(document, nullptr);
  named.files = {"rez.txt"};
  named.fileOf.assign(document.entries().size(), 0);
  EXPECT_EQ(ToCsv(document, rows, &named), ToCsv(document, rows));
  std::string error;
  const auto cells = testing::Cells(testing::Unzip(ToXlsx(document, rows, error, nullptr, &named)),
                                    "xl/worksheets/sheet1.xml");
  EXPECT_EQ(cells.at("J1"), "s:Попытка");
  EXPECT_EQ(cells.count("K1"), 0u);
}

// The noun follows the last digits. A final 1 takes "файл" and 2 to 4 take "файла", but 11 to 14
// take "файлов", hence 101 beside 112. After "of" Russian needs the genitive, where only a final 1
// other than 11 takes "файла": 21 does, while 2 and 111 take "файлов".
TEST(FilesCount, SaysHowManyFilesInRussian) {
  const std::vector<std::pair<std::size_t, std::string>> cases = {
      {1, "1 файл"},     {2, "2 файла"},    {4, "4 файла"},     {5, "5 файлов"},
      {11, "11 файлов"}, {14, "14 файлов"}, {21, "21 файл"},    {22, "22 файла"},
      {30, "30 файлов"}, {101, "101 файл"}, {112, "112 файлов"}};
  for (const auto& [count, said] : cases) {
    EXPECT_EQ(FilesCount(count), said) << count;
  }
  const std::vector<std::pair<std::size_t, std::string>> afterOf = {
      {1, "1 файла"},    {2, "2 файлов"},  {5, "5 файлов"},
      {11, "11 файлов"}, {21, "21 файла"}, {111, "111 файлов"}};
  for (const auto& [count, said] : afterOf) {
    EXPECT_EQ(FilesCountAfterOf(count), said) << count;
  }
}

}  // namespace
}  // namespace journal
