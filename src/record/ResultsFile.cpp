#include "ResultsFile.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "Record.h"
#include "platform/File.h"
#include "text/Cp1251.h"
#include "text/Utf8.h"

namespace record {

namespace {

// The fixed texts of a record, in the file's encoding.
struct Markers {
  std::string surname;    // "фамилия  "
  std::string firstName;  // "  " + " Имя "
  std::string klass;      // "  klass="
  std::string variant;    // "вариант= "
  std::string lines[4];  // "правильных", "неправильных", "всего вопросов", "Оценка"

  explicit Markers(bool utf8) {
    const auto inFile = [utf8](std::string_view s) {
      return utf8 ? std::string(s) : text::EncodeCp1251(s);
    };
    surname = inFile(kSurname);
    firstName = inFile("  " + std::string(kFirstName));
    klass = "  " + inFile(kKlass);
    variant = inFile(kVariant);
    for (int k = 0; k < 4; ++k) {
      lines[k] = inFile(kFigureLines[k]);
    }
  }
};

bool HasHighBytes(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// " 4 " and what an editor may have left after it: the number, or -1.
int NumberIn(std::string_view text, std::size_t* end = nullptr) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') {
    ++i;
  }
  if (i == text.size() || text[i] < '0' || text[i] > '9') {
    return -1;
  }
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 1000000) {
      return -1;
    }
  }
  if (end != nullptr) {
    *end = i;
  }
  return value;
}

constexpr std::size_t kMaxNoteBytes = 4096;

bool OnlySpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// Where a part of a large file is parsed to: its room in the document's entries, then, when
// the part holds more than its room (lines that are no records), a vector of its own.
class PartEntries {
 public:
  PartEntries(Entry* room, std::size_t size) : room_(room), roomSize_(size) {}
  void push_back(const Entry& entry) {
    if (size_ < roomSize_) {
      room_[size_] = entry;
    } else {
      more_.push_back(entry);
    }
    ++size_;
  }
  std::size_t size() const { return size_; }
  std::size_t inRoom() const { return std::min(size_, roomSize_); }
  const std::vector<Entry>& more() const { return more_; }

 private:
  Entry* room_;
  std::size_t roomSize_;
  std::size_t size_ = 0;
  std::vector<Entry> more_;
};

template <class Out>
class Parser {
 public:
  using Resume = Document::ReadPoint;

  Parser(std::string_view bytes, Out& entries, std::size_t records)
      : bytes_(bytes), cp1251_(false), utf8_(true), entries_(entries), records_(records) {}

  // Reads the lines from `from` to the end, or to `limit` where a line starts; returns where
  // to read from when more is written.
  Resume Run(const Resume& from, std::size_t limit = std::string_view::npos) {
    limit = std::min(limit, bytes_.size());
    std::size_t at = from.at;
    std::size_t line = from.line;
    Resume resume = from;
    std::size_t nextCr = Find('\r', at);
    std::size_t nextLf = Find('\n', at);
    while (at < limit) {
      if (pendingLine_ == 0) {
        resume = {at, line, entries_.size(), records_};
      }
      // A line ends at CR LF, at a bare LF, or at a lone CR.
      if (nextCr < at) {
        nextCr = Find('\r', at);
      }
      if (nextLf < at) {
        nextLf = Find('\n', at);
      }
      std::size_t end = std::min(nextCr, nextLf);
      Line(at, end, line);
      if (end < bytes_.size() && bytes_[end] == '\r' && end + 1 < bytes_.size() &&
          bytes_[end + 1] == '\n') {
        ++end;
      }
      // A line is done once its end is read; a CR last may yet be the start of a CR LF.
      const bool open = end >= bytes_.size() || (end + 1 == bytes_.size() && bytes_[end] == '\r');
      at = end + 1;
      ++line;
      if (!open && pendingLine_ == 0) {
        resume = {std::min(at, bytes_.size()), line, entries_.size(), records_};
      }
    }
    Abandon();
    lines_ = line - from.line;
    return resume;
  }

  std::size_t records() const { return records_; }
  std::size_t lines() const { return lines_; }  // read by the last Run

 private:
  // Most lines differ from a marker in their first byte: that is checked before the rest.
  static bool StartsWith(std::string_view text, const std::string& marker) {
    return !text.empty() && text[0] == marker[0] && text.starts_with(marker);
  }

  // The next place of a byte from `from` on, or the end.
  std::size_t Find(char c, std::size_t from) const {
    const void* found =
        from < bytes_.size() ? std::memchr(bytes_.data() + from, c, bytes_.size() - from) : nullptr;
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data())
                 : bytes_.size();
  }

  std::string_view View(std::size_t from, std::size_t to) const {
    return bytes_.substr(from, to - from);
  }

  void Line(std::size_t from, std::size_t to, std::size_t line) {
    while (View(from, to).starts_with("\xEF\xBB\xBF")) {
      from += 3;  // a byte order mark, where an editor's file begins
    }
    if (from == to) {
      return;  // a blank line belongs to nothing
    }
    const std::string_view text = View(from, to);
    lineUtf8_ = HasHighBytes(text) && text::IsValidUtf8(text);
    const Markers& markers = LineMarkers();
    if (StartsWith(text, markers.surname)) {
      Abandon();
      // A record glued on after a torn first line starts where its own marker stands; the torn
      // bytes before it are a record cut short (one loop, however many a line holds).
      for (std::size_t glued;
           (glued = View(from, to).find(markers.surname, markers.surname.size())) !=
           std::string_view::npos;
           from += glued) {
        NotARecord(from, from + glued, line, true);
      }
      if (FirstLine(from, to)) {
        pendingLine_ = line;
        expected_ = 0;
        pending_[0] = {from, to, line};
      } else {
        NotARecord(from, to, line);
      }
      return;
    }
    if (pendingLine_ != 0 && StartsWith(text, markers.lines[expected_])) {
      const std::size_t head = markers.lines[expected_].size();
      std::size_t end = 0;
      const int value = NumberIn(text.substr(head), &end);
      if (value >= 0) {
        // What follows the number is an editor's, or the next record glued on.
        if (!OnlySpaces(text.substr(head + end)) && Glued(from, to, line)) {
          return;
        }
        int* fields[4] = {&record_.right, &record_.wrong, &record_.total, &record_.grade};
        *fields[expected_] = value;
        pending_[++expected_] = {from, to, line};
        if (expected_ == 4) {
          Entry entry;
          entry.line = static_cast<std::uint32_t>(pendingLine_);
          entry.isRecord = true;
          entry.record = record_;
          entry.number = static_cast<std::uint32_t>(++records_);
          entries_.push_back(entry);
          pendingLine_ = 0;
        }
        return;
      }
    }
    if (Glued(from, to, line)) {
      return;
    }
    if (pendingLine_ != 0 && to == bytes_.size()) {
      pending_[++expected_] = {from, to, line};  // the torn record's last, cut-off line
      Abandon();
      return;
    }
    Abandon();
    NotARecord(from, to, line);
  }

  // A record glued to the end of a line: the rest is a line of its own. When the line was a
  // record's, cut short before its end, the bytes before the glued one end that record, torn.
  bool Glued(std::size_t from, std::size_t to, std::size_t line) {
    const std::size_t glued = View(from, to).find(LineMarkers().surname);
    if (glued == std::string_view::npos || glued == 0) {
      return false;
    }
    if (pendingLine_ != 0 && !StartsWith(View(from, to), LineMarkers().lines[expected_])) {
      pending_[++expected_] = {from, from + glued, line};
      Abandon();
    } else {
      Line(from, from + glued, line);
    }
    Line(from + glued, to, line);
    return true;
  }

  const Markers& LineMarkers() const { return lineUtf8_ ? utf8_ : cp1251_; }

  // Where `marker` stands last in `text`: the first byte is looked for before the rest.
  static std::size_t LastOf(std::string_view text, std::string_view marker) {
    for (std::size_t i = text.size() >= marker.size() ? text.size() - marker.size() + 1 : 0;
         i-- > 0;) {
      if (text[i] == marker[0] && text.substr(i, marker.size()) == marker) {
        return i;
      }
    }
    return std::string_view::npos;
  }

  // "фамилия  S   Имя F  klass=Kвариант=  N "
  bool FirstLine(std::size_t from, std::size_t to) {
    const Markers& markers = LineMarkers();
    const std::string_view text = View(from, to);
    const std::size_t surname = markers.surname.size();
    const std::size_t name = text.find(markers.firstName, surname);
    if (name == std::string_view::npos) {
      return false;
    }
    const std::size_t variant = LastOf(text, markers.variant);
    if (variant == std::string_view::npos || variant < name + markers.firstName.size()) {
      return false;
    }
    const std::size_t klass = LastOf(text.substr(0, variant), markers.klass);
    if (klass == std::string_view::npos || klass < name + markers.firstName.size()) {
      return false;
    }
    const int number = NumberIn(text.substr(variant + markers.variant.size()));
    if (number < 0) {
      return false;
    }
    const auto span = [this, from](std::size_t a, std::size_t b) {
      return Span{static_cast<std::uint32_t>(from + a), static_cast<std::uint32_t>(b - a),
                  lineUtf8_};
    };
    record_ = Record{};
    record_.surname = span(surname, name);
    const std::size_t nameStart = name + markers.firstName.size();
    record_.firstName = span(nameStart, klass);
    record_.klass = span(klass + markers.klass.size(), variant);
    record_.variant = number;
    return true;
  }

  void NotARecord(std::size_t from, std::size_t to, std::size_t line, bool torn = false) {
    Entry entry;
    entry.line = static_cast<std::uint32_t>(line);
    entry.torn = torn;
    // Kept whole up to a length no line of a results file reaches.
    const std::string_view whole = View(from, to);
    const std::string_view first = whole.substr(0, whole.find_first_of("\r\n"));
    entry.text = Span{static_cast<std::uint32_t>(from),
                      static_cast<std::uint32_t>(std::min<std::size_t>(to - from, kMaxNoteBytes)),
                      HasHighBytes(first) && text::IsValidUtf8(first)};
    entries_.push_back(entry);
  }

  // A record cut short: one entry holding the lines it has.
  void Abandon() {
    if (pendingLine_ == 0) {
      return;
    }
    pendingLine_ = 0;
    NotARecord(pending_[0].from, pending_[expected_].to, pending_[0].line, true);
  }

  struct Pending {
    std::size_t from = 0, to = 0, line = 0;
  };
  Pending pending_[5];
  std::string_view bytes_;
  const Markers cp1251_;
  const Markers utf8_;
  bool lineUtf8_ = false;  // the encoding of the line being read
  Out& entries_;
  std::size_t records_ = 0;
  std::size_t lines_ = 0;
  Record record_;
  std::size_t pendingLine_ = 0;  // where the record being read started; 0 when none
  int expected_ = 0;             // lines 2 to 5 read so far
};

// How many line feeds `bytes` holds, eight bytes at a time: a byte-by-byte count took longer
// than reading the records.
std::size_t LineFeeds(std::string_view bytes) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::size_t count = 0;
  std::size_t i = 0;
  while (i + 8 <= bytes.size()) {
    // Each byte of `found` counts the line feeds in its place, up to 255 words.
    std::uint64_t found = 0;
    for (int words = 0; words < 255 && i + 8 <= bytes.size(); ++words, i += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + i, 8);
      const std::uint64_t x = word ^ (kOnes * '\n');  // a zero byte where a line feed was
      found += (~(((x & kLow7) + kLow7) | x | kLow7) >> 7) & kOnes;
    }
    // Summed in pairs of bytes first, so the sum of all eight fits where it is gathered.
    constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
    const std::uint64_t pairs = (found & kEvenBytes) + ((found >> 8) & kEvenBytes);
    count += static_cast<std::size_t>((pairs * 0x0001000100010001ull) >> 48);
  }
  return count + static_cast<std::size_t>(
                     std::count(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end(), '\n'));
}

// Room for the entries of `bytes` and more: a record takes five lines.
std::size_t EntryRoom(std::string_view bytes) {
  const std::size_t lines = LineFeeds(bytes);
  return lines / 5 + lines / 80 + 256;
}

}  // namespace

namespace {

// Where a large file may be cut for reading in parts: at the start of a record's first line,
// where a reader starts afresh whatever came before.
std::vector<std::size_t> PartStarts(std::string_view bytes, unsigned parts) {
  std::vector<std::size_t> starts = {0};
  const std::string markers[2] = {"\n" + text::EncodeCp1251(kSurname),
                                  "\n" + std::string(kSurname)};
  for (unsigned k = 1; k < parts; ++k) {
    // The first line end from here that either marker follows: line by line, so that a
    // marker the file does not use is not looked for all the way to its end.
    std::size_t cut = std::max(starts.back() + 1, bytes.size() / parts * k);
    while ((cut = bytes.find('\n', cut)) != std::string_view::npos) {
      const std::string_view rest = bytes.substr(cut);
      if (rest.starts_with(markers[0]) || rest.starts_with(markers[1])) {
        break;
      }
      ++cut;
    }
    if (cut == std::string_view::npos) {
      break;
    }
    starts.push_back(cut + 1);
  }
  return starts;
}

}  // namespace

Document Document::Parse(std::string bytes, unsigned threads) {
  Document document;
  document.bytes_ = std::move(bytes);
  const std::string_view all = document.bytes_;
  if (threads == 0) {
    // Parts of a megabyte or more each, on the cores there are.
    threads = std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8);
    threads = std::min<unsigned>(threads, static_cast<unsigned>(all.size() >> 20) + 1);
  }
  const std::vector<std::size_t> starts = PartStarts(all, threads);
  if (starts.size() == 1) {
    document.entries_.reserve(EntryRoom(all));
    Parser<Entries> parser(all, document.entries_, 0);
    document.resume_ = parser.Run({});
    document.records_ = parser.records();
    return document;
  }
  // Each part is read on a thread of its own into its room in the entries: first every part's
  // room is counted, then the parts are read, then moved up against each other and numbered on.
  const std::size_t count = starts.size();
  const auto part = [&](std::size_t k) {
    const std::size_t end = k + 1 < count ? starts[k + 1] : all.size();
    return all.substr(starts[k], end - starts[k]);
  };
  std::vector<std::size_t> rooms(count + 1);
  const auto onEachPart = [count](const auto& work) {
    std::vector<std::thread> threads;
    for (std::size_t k = 1; k < count; ++k) {
      threads.emplace_back(work, k);
    }
    work(0);
    for (std::thread& thread : threads) {
      thread.join();
    }
  };
  onEachPart([&](std::size_t k) { rooms[k + 1] = EntryRoom(part(k)); });
  for (std::size_t k = 0; k < count; ++k) {
    rooms[k + 1] += rooms[k];  // where each part's room starts, and the whole
  }
  document.entries_.resize(rooms[count]);  // not written yet: each part writes its own
  struct Part {
    PartEntries entries;
    ReadPoint resume{};
    std::size_t records = 0;
    std::size_t lines = 0;
  };
  std::vector<Part> parts;
  parts.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    parts.push_back({PartEntries(document.entries_.data() + rooms[k], rooms[k + 1] - rooms[k])});
  }
  onEachPart([&](std::size_t k) {
    Parser<PartEntries> parser(all, parts[k].entries, 0);
    const std::size_t end = starts[k] + part(k).size();
    parts[k].resume = parser.Run({starts[k], 1, 0, 0}, end);
    parts[k].records = parser.records();
    parts[k].lines = parser.lines();
  });
  std::size_t total = 0;
  bool overflowed = false;
  for (const Part& p : parts) {
    total += p.entries.size();
    overflowed = overflowed || !p.entries.more().empty();
  }
  // A part that outgrew its room has the rest in a vector of its own: all is copied afresh.
  Entries joined;
  if (overflowed) {
    joined.reserve(total + total / 16 + 256);
  }
  std::size_t lines = 0;
  std::size_t at = 0;  // where the next part's entries go
  for (std::size_t k = 0; k < count; ++k) {
    Part& p = parts[k];
    const auto moveOn = [&](Entry e) {
      e.line += static_cast<std::uint32_t>(lines);
      e.number += e.isRecord ? static_cast<std::uint32_t>(document.records_) : 0;
      if (overflowed) {
        joined.push_back(e);
      } else {
        document.entries_[at] = e;
      }
      ++at;
    };
    const std::size_t entriesBefore = at;
    const Entry* room = document.entries_.data() + rooms[k];
    for (std::size_t i = 0; i < p.entries.inRoom(); ++i) {
      moveOn(room[i]);
    }
    for (const Entry& e : p.entries.more()) {
      moveOn(e);
    }
    document.resume_ = {p.resume.at, p.resume.line + lines, p.resume.entries + entriesBefore,
                        p.resume.records + document.records_};
    document.records_ += p.records;
    lines += p.lines;
  }
  if (overflowed) {
    document.entries_.swap(joined);
  } else {
    document.entries_.resize(total);
  }
  return document;
}

std::size_t Document::StartOf(std::size_t e) const {
  const Entry& entry = entries_[e];
  std::size_t at = entry.isRecord ? entry.record.surname.at : entry.text.at;
  while (at > 0 && bytes_[at - 1] != '\n' && bytes_[at - 1] != '\r') {
    --at;
  }
  return at;
}

Document Document::Join(const std::vector<Run>& runs) {
  Document joined;
  std::size_t bytes = 0;
  std::size_t entries = 0;
  for (const Run& run : runs) {
    bytes += run.document->bytes_.size();
    entries += run.end - run.first;
  }
  joined.bytes_.reserve(bytes + 2 * runs.size());
  joined.entries_.reserve(entries);
  const Run* last = nullptr;
  std::size_t shift = 0;        // the last run's bytes' place in the joined ones, less their own
  std::size_t lastFirst = 0;    // where the last run's entries start in the joined ones
  std::size_t lastRecords = 0;  // the records before them
  for (const Run& run : runs) {
    if (run.first >= run.end) {
      continue;
    }
    const Document& from = *run.document;
    const std::size_t start = from.StartOf(run.first);
    const std::size_t stop =
        run.end < from.entries_.size() ? from.StartOf(run.end) : from.bytes_.size();
    if (!joined.bytes_.empty() && joined.bytes_.back() != '\n') {
      joined.bytes_ += joined.bytes_.back() == '\r' ? "\n" : "\r\n";
    }
    shift = joined.bytes_.size() - start;
    last = &run;
    lastFirst = joined.entries_.size();
    lastRecords = joined.records_;
    joined.bytes_.append(from.bytes_, start, stop - start);
    const auto moved = [shift](Span span) {
      span.at = static_cast<std::uint32_t>(span.at + shift);
      return span;
    };
    for (std::size_t e = run.first; e < run.end; ++e) {
      Entry entry = from.entries_[e];
      if (entry.isRecord) {
        entry.record.surname = moved(entry.record.surname);
        entry.record.firstName = moved(entry.record.firstName);
        entry.record.klass = moved(entry.record.klass);
        entry.number = static_cast<std::uint32_t>(++joined.records_);
      }
      if (!entry.isRecord || entry.text.size > 0) {
        entry.text = moved(entry.text);
      }
      joined.entries_.push_back(entry);
    }
  }
  joined.resume_ = {joined.bytes_.size(), 1, joined.entries_.size(), joined.records_};
  if (last == nullptr) {
    return joined;
  }
  // Read on from where the last run's document would, when the run reaches its end: from its
  // own point (before a record cut short, a line not ended, a last CR that may be half of a
  // CR LF), or from the run's start when that point is before it.
  const Document& from = *last->document;
  if (last->end == from.entries_.size()) {
    const bool inRun = from.resume_.entries >= last->first;
    const std::size_t k = inRun ? from.resume_.entries : last->first;
    std::size_t records = lastRecords;
    for (std::size_t e = lastFirst; e < lastFirst + (k - last->first); ++e) {
      records += joined.entries_[e].isRecord ? 1 : 0;
    }
    joined.resume_ = {
        (inRun ? std::max(from.resume_.at, from.StartOf(last->first)) : from.StartOf(k)) + shift,
        inRun ? from.resume_.line : from.entries_[k].line, lastFirst + (k - last->first), records};
  } else {
    joined.resume_.line = from.entries_[last->end].line;
  }
  return joined;
}

std::size_t Document::Append(std::string_view more) {
  if (more.empty()) {
    return entries_.size();
  }
  if (bytes_.capacity() - bytes_.size() < more.size()) {
    // Grown by a sixteenth at a time rather than doubled: a large file stays near its size.
    std::string larger;
    larger.reserve(platform::RoomToGrow(bytes_.size() + more.size()));
    larger.append(bytes_);
    bytes_.swap(larger);
  }
  bytes_.append(more);
  const std::size_t kept = resume_.entries;
  entries_.resize(kept);
  const std::size_t room = kept + EntryRoom(more);
  if (entries_.capacity() < room) {
    Entries larger;
    larger.reserve(room + kept / 16);
    larger.assign(entries_.begin(), entries_.end());
    entries_.swap(larger);
  }
  Parser<Entries> parser(bytes_, entries_, resume_.records);
  resume_ = parser.Run(resume_);
  records_ = parser.records();
  return kept;
}

std::string Document::Text(Span span) const {
  const std::string_view raw = Raw(span);
  return span.utf8 ? std::string(raw) : text::DecodeCp1251(raw);
}

}  // namespace record
