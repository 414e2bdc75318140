#include "Pairing.h"

#include <algorithm>
#include <string_view>

#include "text/Cp1251.h"

namespace journal {

namespace {

// Appends a text as the results file holds it: in Windows-1251, so that a letter it has not is
// '?' and a control character a space. Two texts read the same in the file exactly when these
// bytes are the same (no text encodes to 0x98, the one byte that decodes to no letter).
void AppendRecorded(std::string& key, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte >= 0x80) {
      key += text::EncodeCp1251(utf8.substr(i));  // from the first letter past ASCII
      return;
    }
    key.push_back(byte < 0x20 || byte == 0x7F ? ' ' : utf8[i]);
  }
}

// The same for a span of the document: its bytes in Windows-1251 (or UTF-8), decoded and
// encoded again.
void AppendRecorded(std::string& key, const Document& document, Span span) {
  if (span.utf8) {
    AppendRecorded(key, document.Raw(span));
    return;
  }
  for (const char c : document.Raw(span)) {
    const auto byte = static_cast<unsigned char>(c);
    key.push_back(byte < 0x20 || byte == 0x7F ? ' ' : byte == 0x98 ? '?' : c);
  }
}

void AppendFigures(std::string& key, int variant, int right, int wrong, int total, int grade) {
  for (const int figure : {variant, right, wrong, total, grade}) {
    key += '\n';
    key += std::to_string(figure);
  }
}

void KeyOf(std::string& key, const Details& a) {
  key.clear();
  AppendRecorded(key, a.surname);
  key += '\n';
  AppendRecorded(key, a.firstName);
  key += '\n';
  AppendRecorded(key, a.klass);
  AppendFigures(key, a.variant, a.right, a.wrong, a.total, a.grade);
}

void KeyOf(std::string& key, const Document& document, const Record& r) {
  key.clear();
  AppendRecorded(key, document, r.surname);
  key += '\n';
  AppendRecorded(key, document, r.firstName);
  key += '\n';
  AppendRecorded(key, document, r.klass);
  AppendFigures(key, r.variant, r.right, r.wrong, r.total, r.grade);
}

// FNV-1a, 64 bits.
std::uint64_t Hash(std::string_view key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : key) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return hash;
}

}  // namespace

std::ptrdiff_t Pairer::Meet(const std::string& key, std::size_t item, bool record) {
  const std::uint64_t hash = Hash(key);
  auto [at, end] = waiting_.equal_range(hash);
  while (at != end && at->second.key != key) {
    ++at;
  }
  Waiting& waiting =
      at != end ? at->second : waiting_.emplace(hash, Waiting{key, {}, 0, record})->second;
  if (waiting.next < waiting.queue.size() && waiting.records != record) {
    return static_cast<std::ptrdiff_t>(waiting.queue[waiting.next++]);
  }
  if (waiting.next == waiting.queue.size()) {  // none waits: this side starts afresh
    waiting.queue.clear();
    waiting.next = 0;
    waiting.records = record;
  }
  waiting.queue.push_back(item);
  return -1;
}

void Pairer::AddRecords(const Document& document, std::size_t from) {
  const auto& entries = document.entries();
  for (std::size_t e = std::min(from, entries.size()); e < attemptOf_.size(); ++e) {
    pairs_ -= attemptOf_[e] >= 0 ? 1 : 0;  // read again below
  }
  attemptOf_.resize(entries.size(), -1);
  for (std::size_t e = from; e < entries.size(); ++e) {
    attemptOf_[e] = -1;
    if (!entries[e].isRecord) {
      continue;
    }
    KeyOf(key_, document, entries[e].record);
    if (const std::ptrdiff_t attempt = Meet(key_, e, true); attempt >= 0) {
      attemptOf_[e] = static_cast<int>(attempt);
      paired_[static_cast<std::size_t>(attempt)] = true;
      --unpaired_;
      ++pairs_;
    }
  }
}

void Pairer::AddAttempts(const std::vector<Details>& attempts) {
  for (std::size_t i = paired_.size(); i < attempts.size(); ++i) {
    paired_.push_back(false);
    ++unpaired_;
    KeyOf(key_, attempts[i]);
    if (const std::ptrdiff_t record = Meet(key_, i, false); record >= 0) {
      attemptOf_[static_cast<std::size_t>(record)] = static_cast<int>(i);
      paired_[i] = true;
      --unpaired_;
      ++pairs_;
    }
  }
}

std::vector<std::size_t> Pairer::Unpaired() const {
  std::vector<std::size_t> unpaired;
  for (std::size_t i = 0; i < paired_.size() && unpaired.size() < unpaired_; ++i) {
    if (!paired_[i]) {
      unpaired.push_back(i);
    }
  }
  return unpaired;
}

Pairing Pair(const Document& document, const std::vector<Details>& attempts) {
  Pairer pairer;
  pairer.AddAttempts(attempts);
  pairer.AddRecords(document, 0);
  Pairing pairing;
  pairing.attemptOf.resize(document.entries().size());
  for (std::size_t e = 0; e < pairing.attemptOf.size(); ++e) {
    pairing.attemptOf[e] = pairer.attemptOf(e);
  }
  pairing.unpaired = pairer.Unpaired();
  return pairing;
}

}  // namespace journal
