// Feeds arbitrary bytes to the journal's reader and checks what it makes of them: every piece
// inside the file, lines in order, records numbered 1, 2, ... and one CSV line each; the same
// entries when the bytes arrive in two parts; two files' documents joined as each reads alone,
// the second read on after the join; and the attempts file's reader on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "journal/Csv.h"
#include "journal/Details.h"
#include "journal/Selection.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const journal::Document document = journal::Document::Parse(bytes);
  const auto inside = [size](journal::Span s) { return s.at + std::size_t{s.size} <= size; };
  std::size_t line = 0;
  std::size_t number = 0;
  for (const journal::Entry& e : document.entries()) {
    if (e.line < line || e.line == 0) {
      std::abort();
    }
    line = e.line;
    if (e.isRecord) {
      if (e.number != ++number || !inside(e.record.surname) || !inside(e.record.firstName) ||
          !inside(e.record.klass)) {
        std::abort();
      }
    } else if (!inside(e.text) || e.text.size == 0) {
      std::abort();
    }
  }
  // Read as a followed file: the first part, then the rest.
  if (size > 0) {
    const std::size_t cut = data[0] % size;
    journal::Document grown = journal::Document::Parse(bytes.substr(0, cut));
    grown.Append(bytes.substr(cut));
    if (grown.entries().size() != document.entries().size() ||
        grown.recordCount() != document.recordCount()) {
      std::abort();
    }
    for (std::size_t i = 0; i < grown.entries().size(); ++i) {
      const journal::Entry& a = grown.entries()[i];
      const journal::Entry& b = document.entries()[i];
      if (a.line != b.line || a.isRecord != b.isRecord || a.torn != b.torn ||
          a.number != b.number || a.text.at != b.text.at || a.text.size != b.text.size ||
          a.record.surname.at != b.record.surname.at || a.record.grade != b.record.grade) {
        std::abort();
      }
    }
  }
  // Two files joined (a merged class): each entry as its own file read it, the records numbered
  // on; what the second file gets after the join reads on as it would after that file.
  if (size > 1) {
    const std::size_t split = data[1] % size;
    const std::string first = bytes.substr(0, split);
    const std::string last = bytes.substr(split);
    const std::size_t cut = data[0] % (last.size() + 1);
    const journal::Document a = journal::Document::Parse(first);
    const journal::Document b = journal::Document::Parse(last.substr(0, cut));
    // A merge joins runs of entries: a file of none is no run, and its bytes are not joined.
    if (!a.entries().empty() && (cut == 0 || !b.entries().empty())) {
      journal::Document joined =
          journal::Document::Join({{&a, 0, a.entries().size()}, {&b, 0, b.entries().size()}});
      joined.Append(last.substr(cut));
      // With nothing of the second yet, what came reads on after the first.
      const journal::Document whole = journal::Document::Parse(first + last);
      const journal::Document second = journal::Document::Parse(last);
      std::vector<std::pair<const journal::Document*, const journal::Entry*>> expected;
      for (const journal::Entry& e : (b.entries().empty() ? whole : a).entries()) {
        expected.emplace_back(b.entries().empty() ? &whole : &a, &e);
      }
      if (!b.entries().empty()) {
        for (const journal::Entry& e : second.entries()) {
          expected.emplace_back(&second, &e);
        }
      }
      if (joined.entries().size() != expected.size()) {
        std::abort();
      }
      std::size_t records = 0;
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const journal::Entry& x = joined.entries()[i];
        const journal::Document* from = expected[i].first;
        const journal::Entry* y = expected[i].second;
        const auto same = [&](journal::Span p, journal::Span q) {
          return joined.Raw(p) == from->Raw(q) && p.utf8 == q.utf8 &&
                 p.at + std::size_t{p.size} <= joined.bytes().size();
        };
        if (x.line != y->line || x.isRecord != y->isRecord || x.torn != y->torn ||
            x.number != (x.isRecord ? ++records : 0) ||
            (x.isRecord ? !same(x.record.surname, y->record.surname) ||
                              !same(x.record.firstName, y->record.firstName) ||
                              !same(x.record.klass, y->record.klass) ||
                              x.record.grade != y->record.grade || x.record.right != y->record.right
                        : !same(x.text, y->text))) {
          std::abort();
        }
      }
    }
  }
  for (const record::Details& a : journal::ParseDetails(bytes)) {
    if (a.Seconds() > 1e12) {
      std::abort();
    }
  }
  std::vector<std::size_t> rows = journal::Select(document, {});
  journal::Sort(document, rows, journal::Column::Surname, true);
  const std::string csv = journal::ToCsv(document, rows);
  std::size_t lines = 0;
  for (std::size_t at = 0; (at = csv.find("\r\n", at)) != std::string::npos; at += 2) {
    ++lines;
  }
  // Quoted fields may hold line breaks of their own, never fewer lines than records.
  if (lines < number + 1) {
    std::abort();
  }
  return 0;
}
