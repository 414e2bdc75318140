#pragma once

// How the class sheet falls into pages, without Qt: every record's row the same height under a
// header row repeated on each page, the summary kept with the signature line under it, the
// tasks' analysis after them on the same page where it fits whole. Heights in any one unit.

#include <cstddef>
#include <vector>

namespace journalapp {

struct SheetHeights {
  double page = 0;     // the room on a page, the page number's line left out
  double heading = 0;  // the title, the filters, the day and the file, on the first page
  double header = 0;   // the records' header row
  double row = 0;      // a record's row
  std::size_t rows = 0;
  double sumsGap = 0;   // between the table and the summary on one page
  double sumsLine = 0;  // a line of the summary
  std::size_t sumsLines = 0;
  double signature = 0;        // the signature line with the space above it
  double analysisGap = 0;      // between the signature and the analysis on one page
  double analysisHeading = 0;  // "Разбор заданий" and its note
  double taskHeader = 0;
  double taskRow = 0;
  std::size_t tasks = 0;  // none: no analysis
};

enum class SheetPart {
  Heading,
  Header,
  Rows,
  Sums,
  Signature,
  AnalysisHeading,
  TaskHeader,
  TaskRows
};

// A part of the sheet on a page: where it starts and, for rows and lines, which ones.
struct PlacedPart {
  SheetPart part = SheetPart::Heading;
  double top = 0;         // from the top of the page's room
  std::size_t first = 0;  // Rows, Sums, TaskRows: [first, end)
  std::size_t end = 0;
  bool operator==(const PlacedPart&) const = default;
};
using SheetPage = std::vector<PlacedPart>;

// The pages, each its parts from the top. A header row always has a row under it; the summary
// and the signature move to a new page together when they do not fit under the table (a summary
// longer than a page keeps its last line with the signature); the analysis starts a new page
// only when it does not fit whole under the signature, and repeats its header on every page.
std::vector<SheetPage> PaginateSheet(const SheetHeights& heights);

}  // namespace journalapp
