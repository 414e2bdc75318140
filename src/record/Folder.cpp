/*
 * Turns a test file's path into a stem that can serve as a file name, and builds or recognises the
 * names derived from that stem. ResultsStemOf makes the stem in steps whose order matters: clean,
 * trim, cut, trim again, then alter what is reserved. IsResultsStem tests a given stem against the
 * same helpers, so a rule changed in a helper changes for both. The path and own-file functions
 * put an empty stem through StemOr, while the own-name checks share IsOwnName. Nothing here keeps
 * state.
 */
#include "Folder.h"

#include <algorithm>
#include <array>

#include "platform/File.h"
#include "text/Utf8.h"

namespace record {

namespace {

// What a name is cut to; the leading '_' and the suffix may add 8 characters and 12 bytes.
constexpr std::size_t kStemCharacters = 60;
constexpr std::size_t kStemBytes = 150;
constexpr std::string_view kTestSuffix = " (тест)";
// One for '_' and seven for the suffix, whose four Cyrillic letters take two bytes each: 1 + 11 =
// 12 bytes. The longest stem is thus 162 bytes, and "-ID.jsonl" brings it to 201.
constexpr std::size_t kAddedCharacters = 8;
constexpr std::size_t kAddedBytes = 12;

std::string_view StemOr(std::string_view stem) {
  return stem.empty() ? kBuiltInStem : stem;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// Whether the character has no place in a file name.
bool Unsafe(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 ||
         (c >= 0x200E && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069) ||
         std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

void TrimEnds(std::string& stem) {
  const std::size_t first = stem.find_first_not_of(" .");
  if (first == std::string::npos) {
    stem.clear();
    return;
  }
  stem.erase(0, first);
  stem.erase(stem.find_last_not_of(" .") + 1);
}

// Whether Windows takes the name for a device's: what stands before the first dot, without
// the spaces after it.
bool ReservedOnWindows(std::string_view stem) {
  // With no dot, find gives npos and substr takes the whole stem. "con .notes" gives "con" once
  // its space is dropped, and so is reserved.
  std::string_view base = stem.substr(0, stem.find('.'));
  while (!base.empty() && base.back() == ' ') {
    base.remove_suffix(1);
  }
  static constexpr std::array<std::string_view, 7> kNames = {"CON",    "PRN",     "AUX",   "NUL",
                                                             "CONIN$", "CONOUT$", "CLOCK$"};
  for (const std::string_view name : kNames) {
    if (SameAscii(base, name)) {
      return true;
    }
  }
  if (base.size() < 4 ||
      !(SameAscii(base.substr(0, 3), "COM") || SameAscii(base.substr(0, 3), "LPT"))) {
    return false;
  }
  // One digit, or one superscript digit of two UTF-8 bytes, may follow: "COM1" is reserved,
  // "COM10" is not.
  const std::string_view digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";  // ¹ ² ³
}

// Whether the stem names the built-in test's files or ends like an own file's "-ID".
bool LooksBuiltInOrOwn(std::string_view stem) {
  if (SameAscii(stem, kBuiltInStem)) {
    return true;
  }
  // The size test comes first so that the subtraction cannot wrap. For "rez-" and 32 digits, 36
  // bytes, the '-' is looked for at index 3.
  if (stem.size() < 33 || stem[stem.size() - 33] != '-') {
    return false;
  }
  const std::string_view id = stem.substr(stem.size() - 32);
  return std::all_of(id.begin(), id.end(), IsHex);
}

bool IsOwnName(std::string_view name, std::string_view stem, std::string_view suffix,
               std::string* id) {
  stem = StemOr(stem);
  // The exact length is checked first: it keeps the index and substr below in range and the parts
  // from overlapping. With "rez" and ".txt" it is 3 + 1 + 32 + 4 = 40. On failure `id` is left as
  // it was.
  if (name.size() != stem.size() + 1 + 32 + suffix.size() || !name.starts_with(stem) ||
      name[stem.size()] != '-' || !name.ends_with(suffix) ||
      !IsTestId(name.substr(stem.size() + 1, 32))) {
    return false;
  }
  if (id != nullptr) {
    *id = std::string(name.substr(stem.size() + 1, 32));
  }
  return true;
}

}  // namespace

bool IsTestId(std::string_view text) {
  return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::string ResultsStemOf(const std::string& testFilePath) {
  std::string_view name = testFilePath;
  name.remove_prefix(name.find_last_of("/\\") + 1);  // npos + 1 is 0
  // Only the last extension goes: "a.b.txt" gives "a.b", and ".txt" gives an empty name, replaced
  // further down.
  if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
    name = name.substr(0, dot);
  }
  std::string stem;
  for (std::size_t at = 0; at < name.size();) {
    char32_t c = 0;
    const std::size_t length = text::DecodeOne(name, at, c);
    if (length == 0 || Unsafe(c)) {
      stem += '_';
      // A malformed byte is stepped over singly, so the loop moves on and each such byte gets its
      // own '_'.
      at += length == 0 ? 1 : length;
    } else {
      stem.append(name.substr(at, length));
      at += length;
    }
  }
  TrimEnds(stem);
  std::size_t characters = 0;
  std::size_t cut = 0;
  for (std::size_t at = 0; at < stem.size();) {
    char32_t c = 0;
    const std::size_t length = text::DecodeOne(stem, at, c);  // valid: made so above
    // Whole characters only, whichever limit is met first: two-byte letters stop at 60 characters
    // (120 bytes), three-byte ones at 50 (150 bytes).
    if (characters == kStemCharacters || at + length > kStemBytes) {
      break;
    }
    ++characters;
    at += length;
    cut = at;
  }
  stem.resize(cut);
  // The cut may have left a space or dot at the end.
  TrimEnds(stem);
  if (stem.empty()) {
    stem = "тест";
  }
  // Checked after the cut, which can itself leave a device's name or an ending of '-' and 32 hex
  // digits.
  if (ReservedOnWindows(stem)) {
    stem.insert(0, "_");
  }
  if (LooksBuiltInOrOwn(stem)) {
    stem += kTestSuffix;
  }
  return stem;
}

bool IsResultsStem(std::string_view stem) {
  if (stem.empty() || stem.size() > kStemBytes + kAddedBytes || stem.front() == ' ' ||
      stem.front() == '.' || stem.back() == ' ' || stem.back() == '.') {
    return false;
  }
  std::size_t characters = 0;
  for (std::size_t at = 0; at < stem.size(); ++characters) {
    char32_t c = 0;
    const std::size_t length = text::DecodeOne(stem, at, c);
    if (length == 0 || Unsafe(c)) {
      return false;
    }
    at += length;
  }
  return characters <= kStemCharacters + kAddedCharacters && !ReservedOnWindows(stem) &&
         !LooksBuiltInOrOwn(stem);
}

std::string DetailsFilePath(const std::string& resultFile) {
  const std::size_t name = resultFile.find_last_of("/\\") + 1;  // npos + 1 is 0
  const std::size_t dot = resultFile.rfind('.');
  // A dot before the name belongs to a folder: "a.b/rez" becomes "a.b/rez.jsonl".
  return (dot == std::string::npos || dot < name ? resultFile : resultFile.substr(0, dot)) +
         ".jsonl";
}

std::string ResultFilePath(const std::string& programDir, std::string_view stem) {
  return platform::Join(platform::Join(programDir, "rezultat"), std::string(StemOr(stem)) + ".txt");
}

std::string StemOfResultsFile(const std::string& resultsPath) {
  const std::string name = platform::NameOf(resultsPath);
  // A bare ".txt" also gives an empty stem. Test for empty before passing the result on, as StemOr
  // would turn it into the built-in stem.
  return name.size() > 4 && name.ends_with(".txt") ? name.substr(0, name.size() - 4)
                                                   : std::string();
}

std::string OwnFileName(const std::string& id, std::string_view stem) {
  // `id` is not checked here; IsOwnFileName recognises the name only if IsTestId accepts the id.
  return std::string(StemOr(stem)) + "-" + id + ".txt";
}

bool IsOwnFileName(std::string_view name, std::string* id, std::string_view stem) {
  return IsOwnName(name, stem, ".txt", id);
}

std::string OwnDetailsFileName(const std::string& id, std::string_view stem) {
  return std::string(StemOr(stem)) + "-" + id + ".jsonl";
}

bool IsOwnDetailsFileName(std::string_view name, std::string* id, std::string_view stem) {
  return IsOwnName(name, stem, ".jsonl", id);
}

}  // namespace record
