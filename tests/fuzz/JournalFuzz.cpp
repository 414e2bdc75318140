// Feeds arbitrary bytes to the journal's reader and checks what it makes of them: every piece
// inside the file, lines in order, records numbered 1, 2, ... and one CSV line each; the same
// entries when the bytes arrive in two parts; and the attempts file's reader on the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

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
