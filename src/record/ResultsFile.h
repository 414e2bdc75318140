#pragma once

// A results file as the test program writes it and the journal reads it: five-line records in
// Windows-1251 with CR LF (Record.h builds one), read into entries over the file's own bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace record {

// No school writes more results than this; a larger file is refused.
inline constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

// A piece of the document's bytes, and the encoding of the line it is on. A file is at most
// `kMaxFileBytes`, so a size fits in 31 bits and the flag packs beside it.
struct Span {
  std::uint32_t at = 0;
  std::uint32_t size : 31 = 0;
  std::uint32_t utf8 : 1 = 0;
};

struct Record {
  Span surname, firstName, klass;  // as written, spaces kept
  int variant = 0;
  int right = 0;
  int wrong = 0;
  int total = 0;
  int grade = 0;
};

// One record, one line that could not be placed in a record, or a record cut short.
struct Entry {
  std::uint32_t line = 0;  // where it starts, from 1
  bool isRecord = false;
  bool torn = false;         // a record whose last lines are missing; `text` holds the lines it has
  Record record;             // when a record
  Span text;                 // the line, when not a record
  std::uint32_t number = 0;  // a record's place in the file, from 1
};

// Storage for entries whose resize leaves the new ones unwritten, so that a large file's parts
// are parsed straight into their places, each page first touched by the thread that fills it.
// Entries are plain data, so they need no constructor to exist; every one below `size()` has
// been written by the parser.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
};
using Entries = std::vector<Entry, UnwrittenAllocator<Entry>>;

// A results file, parsed: the test program's records in Windows-1251 with CR LF, and what older
// copies and editors left (bare LF or lone CR line ends, a last line without its end, a torn
// last record, text glued to a line, blank lines, UTF-8 with or without a byte order mark).
// Each line has its own encoding, so a file an editor saved in UTF-8 and the program then
// appended to reads right throughout: UTF-8 when the line is valid UTF-8 and holds a character
// past ASCII, else Windows-1251 (whose Cyrillic is practically never valid UTF-8); a byte
// order mark at the start of a line is skipped. A line it cannot place is kept as "not a
// record"; it reads on from the next "фамилия" line.
class Document {
 public:
  // A large file is read in parts on several threads (`threads`; 0 to choose by its size and
  // the cores there are), with the same outcome.
  static Document Parse(std::string bytes, unsigned threads = 0);
  // Runs of whole entries of other documents, one after another as one document: each entry
  // as its own document read it (its line that of its own file), the records numbered on, a
  // line end put between runs where one is missing. What is appended after is read on as it
  // would be after the last run's document.
  struct Run {
    const Document* document;
    std::size_t first;  // the run's first entry
    std::size_t end;    // past its last
  };
  static Document Join(const std::vector<Run>& runs);
  // Where entry `e` starts: the start of its first line.
  std::size_t StartOf(std::size_t e) const;
  // Reads what was written past the end: the bytes are added and parsed from the last line
  // that was whole with no record open before it. Returns how many entries stayed as they
  // were; those past them were read again (a record the last read found cut short).
  std::size_t Append(std::string_view more);
  // How many entries stay as they are whatever is appended.
  std::size_t settled() const { return resume_.entries; }

  // Where reading may start again once more is written: a line start with no record open
  // before it, and what was read up to there.
  struct ReadPoint {
    std::size_t at = 0;
    std::size_t line = 1;
    std::size_t entries = 0;
    std::size_t records = 0;
  };

  const Entries& entries() const { return entries_; }
  std::size_t recordCount() const { return records_; }
  // A piece of the file as UTF-8 text.
  std::string Text(Span span) const;
  std::string_view Raw(Span span) const {
    return std::string_view(bytes_).substr(span.at, span.size);
  }
  std::string_view bytes() const { return bytes_; }
  // Whether this document is `earlier` with more written after it.
  bool Extends(const Document& earlier) const {
    return bytes_.size() >= earlier.bytes_.size() &&
           std::string_view(bytes_).substr(0, earlier.bytes_.size()) == earlier.bytes_;
  }

 private:
  std::string bytes_;
  Entries entries_;
  std::size_t records_ = 0;
  ReadPoint resume_;  // where Append reads on from
};

}  // namespace record
