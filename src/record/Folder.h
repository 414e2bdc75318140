#pragma once

// The files of a results folder "rezultat" beside the test program, by name.

#include <string>
#include <string_view>

namespace record {

// The results file's path: the program's directory, the folder "rezultat", the file "rez.txt".
std::string ResultFilePath(const std::string& programDir);

// The details file beside a results file: "rez.jsonl" beside "rez.txt".
std::string DetailsFilePath(const std::string& resultFile);

// The file a finished test goes into when rez.txt cannot take it safely: "rez-ID.txt" beside
// rez.txt, holding its record and its details line.
std::string OwnFileName(const std::string& id);
// Whether a file name is such a file's, and its id.
bool IsOwnFileName(std::string_view name, std::string* id = nullptr);
// The file a finished test's details line goes into alone, when its record went into rez.txt
// but rez.jsonl cannot take the line safely: "rez-ID.jsonl".
std::string OwnDetailsFileName(const std::string& id);
bool IsOwnDetailsFileName(std::string_view name, std::string* id = nullptr);
// Whether `text` is an id: 32 lowercase hex digits.
bool IsTestId(std::string_view text);

}  // namespace record
