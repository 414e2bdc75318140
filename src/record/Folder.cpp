/*
 * Makes the names of result files and tells them from others by their text alone. Each maker has a
 * matching check, so a changed prefix, ending or id length must be changed in both.
 */
#include "Folder.h"

#include "platform/File.h"

namespace record {

bool IsTestId(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string DetailsFilePath(const std::string& resultFile) {
  const std::size_t name = resultFile.find_last_of("/\\") + 1;  // npos + 1 is 0
  const std::size_t dot = resultFile.rfind('.');
  // A dot before the name belongs to a folder: "a.b/rez" becomes "a.b/rez.jsonl", not "a.jsonl".
  return (dot == std::string::npos || dot < name ? resultFile : resultFile.substr(0, dot)) +
         ".jsonl";
}

std::string ResultFilePath(const std::string& programDir) {
  return platform::Join(platform::Join(programDir, "rezultat"), "rez.txt");
}

std::string OwnFileName(const std::string& id) {
  return "rez-" + id + ".txt";
}

bool IsOwnFileName(std::string_view name, std::string* id) {
  // 4 + 32 + 4 characters make 40. `id` is written only on a match.
  if (name.size() != 40 || !name.starts_with("rez-") || !name.ends_with(".txt") ||
      !IsTestId(name.substr(4, 32))) {
    return false;
  }
  if (id != nullptr) {
    *id = std::string(name.substr(4, 32));
  }
  return true;
}

std::string OwnDetailsFileName(const std::string& id) {
  return "rez-" + id + ".jsonl";
}

bool IsOwnDetailsFileName(std::string_view name, std::string* id) {
  // The longer ending makes it 4 + 32 + 6, or 42.
  if (name.size() != 42 || !name.starts_with("rez-") || !name.ends_with(".jsonl") ||
      !IsTestId(name.substr(4, 32))) {
    return false;
  }
  if (id != nullptr) {
    *id = std::string(name.substr(4, 32));
  }
  return true;
}

}  // namespace record
