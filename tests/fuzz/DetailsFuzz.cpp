// Feeds arbitrary bytes to the details file's reader and checks it against a reading through a
// whole JSON tree: the same attempts with the same fields, the same lines refused with the same
// formats. Seeded with the sample's attempts file, it reaches the lines the writer makes.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "record/Details.h"

namespace {

// A missing key and a value of another type both give an empty string, so a wrongly typed field
// reads as an absent one.
std::string Text(const nlohmann::json& line, const char* key) {
  const auto at = line.find(key);
  return at != line.end() && at->is_string() ? at->get<std::string>() : std::string();
}

// Only JSON integers count: 2.0 or "2" gives 0, the same as a missing key. An integer too wide for
// int is converted, not refused, so 4294967297 comes out as 1.
int Number(const nlohmann::json& line, const char* key) {
  const auto at = line.find(key);
  return at != line.end() && at->is_number_integer() ? at->get<int>() : 0;
}

// The lines as a JSON tree tells them: each line's format, and its fields when of this one.
struct Told {
  std::vector<record::Details> attempts;
  std::vector<std::pair<std::size_t, std::string>> refused;  // line and its whole format
};

// Blank lines and repeated attempts still advance the line number, since refusals are compared by
// line as well as by format.
Told ReadThroughTree(std::string_view bytes) {
  Told told;
  std::set<std::string> seen;
  std::size_t at = 0;
  for (std::size_t number = 1; at < bytes.size(); ++number) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    const std::string_view text = bytes.substr(at, end - at);
    // After a last line without a newline this is one past the size, which ends the loop before
    // another substr.
    at = end + 1;
    // The carriage return is in the set so that the empty lines of a CRLF file are skipped instead
    // of refused.
    if (text.find_first_not_of(" \t\r") == std::string_view::npos) {
      continue;
    }
    // With exceptions off, bad JSON gives a discarded value. It is no object, so the line is
    // refused with an empty format, as an array or a bare number is.
    const nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    const std::string format = line.is_object() ? Text(line, record::kFormatKey) : std::string();
    if (format != record::kDetailsFormat) {
      told.refused.emplace_back(number, format);
      continue;
    }
    record::Details a;
    a.id = Text(line, record::kIdKey);
    // The first attempt with an id wins and later ones are dropped without a refusal. Attempts
    // with no id are all kept.
    if (!a.id.empty() && !seen.insert(a.id).second) {
      continue;
    }
    a.surname = Text(line, record::kSurnameKey);
    a.firstName = Text(line, record::kFirstNameKey);
    a.klass = Text(line, record::kClassKey);
    a.variant = Number(line, record::kVariantKey);
    a.started = Text(line, record::kStartedKey);
    a.finished = Text(line, record::kFinishedKey);
    a.computer = Text(line, record::kComputerKey);
    a.account = Text(line, record::kAccountKey);
    a.program = Text(line, record::kProgramKey);
    a.source.title = Text(line, record::kTestKey);
    a.source.file = Text(line, record::kTestFileKey);
    a.source.sha256 = Text(line, record::kTestSha256Key);
    // Anything but 64 lowercase hex digits empties the hash alone; the attempt stays.
    if (a.source.sha256.size() != 64 ||
        a.source.sha256.find_first_not_of("0123456789abcdef") != std::string::npos) {
      a.source.sha256.clear();
    }
    a.right = Number(line, record::kRightKey);
    a.wrong = Number(line, record::kWrongKey);
    a.total = Number(line, record::kTotalKey);
    a.grade = Number(line, record::kGradeKey);
    if (const auto answers = line.find(record::kAnswersKey);
        answers != line.end() && answers->is_array()) {
      for (const nlohmann::json& answer : *answers) {
        // An element that is no object is left out, and the answers after it are still read.
        if (!answer.is_object()) {
          continue;
        }
        session::Answer one;
        one.task = Number(answer, record::kTaskKey);
        one.chosen = Number(answer, record::kChosenKey);
        const auto right = answer.find(record::kRightKey);
        // Within an answer this key holds a boolean, while on the line itself the same key holds a
        // count.
        one.right = right != answer.end() && right->is_boolean() && right->get<bool>();
        const auto seconds = answer.find(record::kSecondsKey);
        one.seconds = seconds != answer.end() && seconds->is_number() ? seconds->get<double>() : 0;
        a.answers.push_back(one);
      }
    }
    told.attempts.push_back(std::move(a));
  }
  return told;
}

bool Same(const record::Details& a, const record::Details& b) {
  if (a.id != b.id || a.surname != b.surname || a.firstName != b.firstName || a.klass != b.klass ||
      a.variant != b.variant || a.started != b.started || a.finished != b.finished ||
      a.computer != b.computer || a.account != b.account || a.program != b.program ||
      a.source != b.source || a.right != b.right || a.wrong != b.wrong || a.total != b.total ||
      a.grade != b.grade || a.answers.size() != b.answers.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.answers.size(); ++i) {
    const session::Answer& x = a.answers[i];
    const session::Answer& y = b.answers[i];
    // Seconds are compared by their bytes, so 0.0 and -0.0 count as different.
    if (x.task != y.task || x.chosen != y.chosen || x.right != y.right ||
        std::memcmp(&x.seconds, &y.seconds, sizeof x.seconds) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<record::DetailsProblem> problems;
  const std::vector<record::Details> read = record::ParseDetails(bytes, &problems);
  const Told told = ReadThroughTree(bytes);
  // Equal counts come first because the loops below index both readings with one i.
  if (read.size() != told.attempts.size() || problems.size() != told.refused.size()) {
    std::abort();
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (!Same(read[i], told.attempts[i])) {
      std::abort();
    }
  }
  for (std::size_t i = 0; i < problems.size(); ++i) {
    const auto& [line, format] = told.refused[i];
    const std::string& named = problems[i].format;
    // A format of the family is told back, a long one cut and ended with "…"; any other is
    // damage.
    const bool family = format.starts_with(record::kDetailsFamily);
    // The ellipsis takes three bytes in UTF-8, so the size test makes the kept part shorter than
    // the format: 60 bytes kept of 100 give 63, under 103, while the whole format with an ellipsis
    // added gives 103 and fails.
    const bool cut = named.ends_with("…") && named.size() < format.size() + 3 &&
                     format.starts_with(named.substr(0, named.size() - 3));
    // The equality fails both ways: a family format told back as empty, and a format outside the
    // family told back at all.
    if (problems[i].line != line || named.empty() == family ||
        (family && named != format && !cut)) {
      std::abort();
    }
  }
  return 0;
}
