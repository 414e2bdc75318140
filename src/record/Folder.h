#pragma once

// The files of a results folder "rezultat" beside the test program, by name. The built-in
// test's results are "rez.txt"; a teacher's test file's are "<stem>.txt" beside it, the stem
// made from the test file's name by ResultsStemOf. Every other name follows from the stem:
// "<stem>.jsonl" its details, "<stem>-ID.txt" and "<stem>-ID.jsonl" the drop box's own files.
// An empty stem names the built-in test's files.

#include <string>
#include <string_view>

namespace record {

inline constexpr std::string_view kBuiltInStem = "rez";

// The stem of the results file of the test file at `testFilePath` (either separator): its
// name without the extension, made a safe single file name on Windows and POSIX alike:
// - malformed UTF-8, control characters (C0, DEL, C1), the line and paragraph separators,
//   bidirectional controls and what Windows forbids in a name (< > : " / \ | ? *) become '_';
// - spaces and dots at either end go (a leading dot would hide the file on POSIX, or make it
//   look like a writer's temporary ".new-…" that gathering removes; Windows drops trailing
//   ones), so the stem is never "." or "..";
// - it is cut to 60 characters and 150 bytes, so that "<stem>-ID.jsonl" stays within a
//   name's 255 bytes and a path well within Windows' usual 260 characters;
// - an empty stem becomes "тест";
// - a name Windows keeps for a device (CON, PRN, AUX, NUL, COM0-9, LPT0-9, COM¹²³, LPT¹²³,
//   CONIN$, CONOUT$, CLOCK$, in any case, before the first dot) gets a leading '_';
// - a stem that is the built-in test's ("rez", in any case) or ends like a drop box's own
//   file ("-" and 32 hex digits, so "rez-ID" too) gets the suffix " (тест)": the built-in
//   test's files, and the own files of every stem, are never a test file's results file.
// Two test files of one name in different folders share a stem; their details tell them apart
// by the file's hash.
std::string ResultsStemOf(const std::string& testFilePath);
// Whether `stem` is one ResultsStemOf may give: every rule above holds (the built-in "rez"
// does not pass).
bool IsResultsStem(std::string_view stem);

// The results file's path: the program's directory, the folder "rezultat", the file
// "<stem>.txt" ("rez.txt" for the built-in test).
std::string ResultFilePath(const std::string& programDir, std::string_view stem = {});

// The stem of a results file by its path: its name without ".txt"; empty when the name does
// not end with ".txt" (a file the test program never writes, which has no own files).
std::string StemOfResultsFile(const std::string& resultsPath);

// The details file beside a results file: "rez.jsonl" beside "rez.txt".
std::string DetailsFilePath(const std::string& resultFile);

// The file a finished test goes into when the results file cannot take it safely:
// "<stem>-ID.txt" beside it, holding its record and its details line.
std::string OwnFileName(const std::string& id, std::string_view stem = {});
// Whether a file name is such a file's of that stem, and its id.
bool IsOwnFileName(std::string_view name, std::string* id = nullptr, std::string_view stem = {});
// The file a finished test's details line goes into alone, when its record went into the
// results file but the details file cannot take the line safely: "<stem>-ID.jsonl".
std::string OwnDetailsFileName(const std::string& id, std::string_view stem = {});
bool IsOwnDetailsFileName(std::string_view name, std::string* id = nullptr,
                          std::string_view stem = {});
// Whether `text` is an id: 32 lowercase hex digits.
bool IsTestId(std::string_view text);

}  // namespace record
