/*
 * Turns a test into a published file that marks no option as right, and reads such a file back
 * with the right options restored. For each task the writer adds a keyed hash of its right option,
 * then closes the file with a hash over all the bytes above. The reader goes the other way: format
 * line and salt first, then the closing hash, then the questions, and last it hashes every option
 * of a task to find the one its key names. Both sides must build hash input identically, so they
 * share the same helpers.
 */
#include "PublishedTest.h"

#include <map>
#include <random>
#include <utility>

#include "GiftWriter.h"
#include "text/Sha256.h"

namespace content {

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kSaltWord = " соль ";
constexpr std::string_view kKeyLine = "// ключ ";
constexpr std::string_view kCheckLine = "// проверка: ";
// 32 hex digits carry 16 random bytes; 64 are the length of a SHA-256 result, 32 bytes.
constexpr std::size_t kSaltDigits = 32;
constexpr std::size_t kHashDigits = 64;

std::string Format() {
  return std::string(kPublishedFormat) + std::to_string(kPublishedVersion);
}

// An option's content as the key hashes it: each segment's kind and text, NUL after each.
std::string KeyText(const RichText& content) {
  // The kind letter keeps a text "x" ("tx" and NUL) apart from an inline formula "x" ("ix" and
  // NUL), and the NUL marks where one segment ends. Changing this layout makes the keys in files
  // already written match nothing.
  std::string out;
  for (const Segment& s : content) {
    out += s.kind == SegmentKind::Text ? 't' : s.kind == SegmentKind::InlineFormula ? 'i' : 'd';
    out += s.text;
    out += '\0';
  }
  return out;
}

// HMAC-SHA256 in hex, with the salt's digits as the key. The format name with its version and the
// word in `what` go in first, so a task's key and the file's check are never computed over the
// same message.
std::string Mac(std::string_view salt, std::string_view what, std::string_view bytes) {
  std::string message = Format();
  message += '\0';
  message += what;
  message += '\0';
  message += bytes;
  return text::HexOf(text::HmacSha256(salt, message));
}

// With the variant and task numbers hashed in, the same option gives different keys in different
// tasks.
std::string TaskKey(std::string_view salt, int variant, int task, const RichText& option) {
  return Mac(salt, "ключ",
             std::to_string(variant) + '\0' + std::to_string(task) + '\0' + KeyText(option));
}

std::string CheckOf(std::string_view salt, std::string_view above) {
  return Mac(salt, "проверка", above);
}

// Exact length and lowercase only: "AB" is refused where "ab" passes.
bool IsHex(std::string_view s, std::size_t digits) {
  if (s.size() != digits) {
    return false;
  }
  for (const char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// Expects LF alone; a CR LF already in the input would come out as CR CR LF.
std::string WithCrLf(std::string_view lf) {
  std::string out;
  out.reserve(lf.size() + lf.size() / 16);
  for (const char c : lf) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

GiftRead Refused(std::string reason) {
  GiftRead read;
  read.errors.push_back({1, 1, std::move(reason)});
  return read;
}

}  // namespace

std::string NewSalt() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device random;
  std::string salt;
  // Each 32-bit draw gives four bytes, so eight digits; four draws fill the 32.
  while (salt.size() < kSaltDigits) {
    const unsigned value = random();
    for (int b = 0; b < 4 && salt.size() < kSaltDigits; ++b) {
      const unsigned byte = (value >> (8 * b)) & 0xFF;
      salt += kDigits[byte >> 4];
      salt += kDigits[byte & 0xF];
    }
  }
  return salt;
}

// A key finds its option by content alone, so an option written just like the right one would
// match too, and ReadPublishedTest would refuse the task for having two matches. Wrong options
// that repeat each other do no harm and are not reported.
std::vector<GiftError> PublishProblems(const GiftTest& test) {
  std::vector<GiftError> problems;
  for (const GiftVariant& variant : test.variants) {
    for (const GiftTask& task : variant.tasks) {
      const int right = task.RightOption();
      if (right == 0) {
        continue;
      }
      const std::string key = KeyText(task.options[static_cast<std::size_t>(right - 1)].content);
      for (std::size_t o = 0; o < task.options.size(); ++o) {
        if (static_cast<int>(o + 1) != right && KeyText(task.options[o].content) == key) {
          problems.push_back({task.line, 1,
                              "верный вариант ответа " + std::to_string(right) +
                                  " записан так же, как вариант " + std::to_string(o + 1) +
                                  ": в опубликованном тесте их не различить, сделайте их "
                                  "разными"});
          // One report a task is enough, even when several options repeat the right one.
          break;
        }
      }
    }
  }
  return problems;
}

std::string WritePublishedTest(const GiftTest& test, std::string_view salt) {
  std::string lf = "// " + Format() + std::string(kSaltWord) + std::string(salt) + '\n';
  lf +=
      "// Тест опубликован для класса: верные ответы в нём не отмечены. Не меняйте этот файл, "
      "изменённый\n"
      "// он не откроется; исправьте файл .gift и опубликуйте его снова.\n";
  lf += WriteGift(test, {}, OptionMarks::Neutral);
  lf += '\n';
  for (const GiftVariant& variant : test.variants) {
    for (std::size_t t = 0; t < variant.tasks.size(); ++t) {
      const GiftTask& task = variant.tasks[t];
      const int right = task.RightOption();
      const RichText& option =
          task.options[static_cast<std::size_t>(right > 0 ? right - 1 : 0)].content;
      lf += std::string(kKeyLine) + std::to_string(variant.number) + '.' + std::to_string(t + 1) +
            ": " + TaskKey(salt, variant.number, static_cast<int>(t + 1), option) + '\n';
    }
  }
  // The check covers the final bytes, byte order mark and CR LF included, so it must be computed
  // after the conversion and before its own line is added.
  std::string out = std::string(kBom) + WithCrLf(lf);
  out += std::string(kCheckLine) + CheckOf(salt, out) + "\r\n";
  return out;
}

// The version is not looked at, so a file of another version also counts as published and
// ReadPublishedTest can name that version in its refusal.
bool LooksPublished(std::string_view bytes) {
  if (bytes.starts_with(kBom)) {
    bytes.remove_prefix(kBom.size());
  }
  return bytes.starts_with("// " + std::string(kPublishedFormat));
}

GiftRead ReadPublishedTest(std::string_view bytes) {
  const std::string changed(kPublishedChanged);
  std::string_view rest = bytes;
  if (rest.starts_with(kBom)) {
    rest.remove_prefix(kBom.size());
  }
  const std::string prefix = "// " + std::string(kPublishedFormat);
  if (!rest.starts_with(prefix)) {
    return Refused("это не опубликованный тест: файл .mtest начинается строкой «" + prefix +
                   std::to_string(kPublishedVersion) + " соль …»; " + changed);
  }
  const std::size_t firstEnd = rest.find("\r\n");
  const std::string_view first = rest.substr(0, firstEnd);
  const std::string own = "// " + Format() + std::string(kSaltWord);
  if (!first.starts_with(own)) {
    // "// mathtest-test/2 соль …": another version, said by its name.
    const std::size_t digits = prefix.size();
    std::size_t end = digits;
    while (end < first.size() && first[end] >= '0' && first[end] <= '9') {
      ++end;
    }
    if (end == digits || !first.substr(end).starts_with(kSaltWord)) {
      return Refused(changed);
    }
    // Position 3 skips "// ", leaving the format's name and number.
    return Refused("тест опубликован в формате " + std::string(first.substr(3, end - 3)) +
                   ", а эта программа читает " + Format() +
                   ": откройте его программой той версии, что его опубликовала, или опубликуйте "
                   "тест заново");
  }
  const std::string_view salt = first.substr(own.size());
  if (firstEnd == std::string_view::npos || !IsHex(salt, kSaltDigits)) {
    return Refused(changed);
  }
  // The check's line is the last, ended by CR LF like every other.
  if (bytes.size() < 4 || !bytes.ends_with("\r\n")) {
    return Refused(changed);
  }
  // Starting at size - 3 passes over the final CR LF, which begins at size - 2, and finds the one
  // that ends the line before the check.
  const std::size_t checkAt = bytes.rfind("\r\n", bytes.size() - 3);
  if (checkAt == std::string_view::npos) {
    return Refused(changed);
  }
  const std::string_view above = bytes.substr(0, checkAt + 2);
  // The 4 taken off is two line ends: the one before this line and the one after it.
  const std::string_view checkLine = bytes.substr(checkAt + 2, bytes.size() - checkAt - 4);
  if (!checkLine.starts_with(kCheckLine) ||
      checkLine.substr(kCheckLine.size()) != CheckOf(salt, above)) {
    return Refused(changed);
  }

  // The questions are parsed only once the check has matched; errors found here keep the places
  // ReadGiftTest gave them.
  GiftRead read = ReadGiftTest(bytes, OptionMarks::Neutral);
  if (!read.ok()) {
    return read;
  }
  // The keys, by variant and task.
  std::map<std::pair<int, int>, std::string> keys;
  for (std::size_t at = 0; at < above.size();) {
    // Always found, since `above` ends with CR LF.
    const std::size_t end = above.find("\r\n", at);
    const std::string_view line = above.substr(at, end - at);
    at = end + 2;
    if (!line.starts_with(kKeyLine)) {
      continue;
    }
    const std::string_view body = line.substr(kKeyLine.size());
    const std::size_t dot = body.find('.');
    const std::size_t colon = body.find(": ");
    // In "2.3: " followed by the hash, the dot is at 1 and the colon at 3, which gives variant 2
    // and task 3. A dot after the colon would make the length taken below wrap.
    if (dot == std::string_view::npos || colon == std::string_view::npos || dot > colon ||
        !IsHex(body.substr(colon + 2), kHashDigits)) {
      return Refused(changed);
    }
    try {
      // std::stoi throws on text without a number or one too large for int; both end in a refusal.
      // A second line for the same task replaces the first.
      keys[{std::stoi(std::string(body.substr(0, dot))),
            std::stoi(std::string(body.substr(dot + 1, colon - dot - 1)))}] =
          std::string(body.substr(colon + 2));
    } catch (const std::exception&) {
      return Refused(changed);
    }
  }
  std::size_t used = 0;
  for (GiftVariant& variant : read.test.variants) {
    for (std::size_t t = 0; t < variant.tasks.size(); ++t) {
      GiftTask& task = variant.tasks[t];
      const int number = static_cast<int>(t + 1);
      const auto key = keys.find({variant.number, number});
      int matches = 0;
      if (key != keys.end()) {
        ++used;
        for (GiftOption& option : task.options) {
          option.right = TaskKey(salt, variant.number, number, option.content) == key->second;
          matches += option.right ? 1 : 0;
        }
      }
      // Zero matches covers both a task with no key line and a key that fits none of its options.
      if (matches != 1) {
        read.errors.push_back({task.line, 1,
                               "ключ задания " + std::to_string(number) + " варианта " +
                                   std::to_string(variant.number) +
                                   " не указывает ни на один его вариант ответа: " + changed});
      }
    }
  }
  // Each task uses at most one key, so a difference means some key names a variant or task that
  // the test does not have.
  if (used != keys.size()) {
    read.errors.push_back({1, 1, changed});
  }
  return read;
}

}  // namespace content
