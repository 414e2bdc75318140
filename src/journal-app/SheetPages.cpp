#include "SheetPages.h"

#include <algorithm>
#include <cmath>

namespace journalapp {

namespace {

// Lays the parts out from the top of the first page down, opening pages as they fill.
class Flow {
 public:
  explicit Flow(double page) : page_(page) { NewPage(); }

  void NewPage() {
    pages_.emplace_back();
    y_ = 0;
  }
  bool Empty() const { return pages_.back().empty(); }
  bool Fits(double height) const { return y_ + height <= page_ + kSlack; }
  // How many parts of `height` fit under the ones placed.
  std::size_t Count(double height, double below = 0) const {
    const double room = page_ - y_ - below + kSlack;
    return room <= 0 || height <= 0 ? 0 : static_cast<std::size_t>(std::floor(room / height));
  }
  void Skip(double height) { y_ += height; }
  void Place(SheetPart part, double height, std::size_t first = 0, std::size_t end = 0) {
    pages_.back().push_back({part, y_, first, end});
    y_ += height;
  }

  // A table: its header on every page it takes, with at least one row under it; a page too
  // small for even one still takes one, so the sheet ends.
  void Table(SheetPart header, double headerHeight, SheetPart rows, double rowHeight,
             std::size_t count) {
    std::size_t done = 0;
    for (;;) {
      std::size_t fit = Count(rowHeight, headerHeight);
      if (fit == 0 && count > 0 && !Empty()) {
        NewPage();
        continue;
      }
      fit = std::min(std::max<std::size_t>(fit, 1), count - done);
      Place(header, headerHeight);
      if (fit > 0) {
        Place(rows, rowHeight * static_cast<double>(fit), done, done + fit);
      }
      done += fit;
      if (done >= count) {
        return;
      }
      NewPage();
    }
  }

  std::vector<SheetPage> Pages() && { return std::move(pages_); }

 private:
  static constexpr double kSlack = 1e-9;  // sums of heights are not exact
  double page_;
  double y_ = 0;
  std::vector<SheetPage> pages_;
};

}  // namespace

std::vector<SheetPage> PaginateSheet(const SheetHeights& h) {
  Flow flow(h.page);
  flow.Place(SheetPart::Heading, h.heading);
  flow.Table(SheetPart::Header, h.header, SheetPart::Rows, h.row, h.rows);

  // The summary and the signature, on this page when both fit, else together on the next.
  const auto lines = [&h](std::size_t n) { return h.sumsLine * static_cast<double>(n); };
  if (flow.Fits(h.sumsGap + lines(h.sumsLines) + h.signature)) {
    flow.Skip(h.sumsGap);
  } else {
    flow.NewPage();
  }
  std::size_t line = 0;
  while (h.sumsLines - line > 1 && !flow.Fits(lines(h.sumsLines - line) + h.signature)) {
    // Longer than a page: the lines that fit, leaving the last for the signature's page.
    const std::size_t fit =
        std::min(std::max<std::size_t>(flow.Count(h.sumsLine), 1), h.sumsLines - line - 1);
    flow.Place(SheetPart::Sums, lines(fit), line, line + fit);
    line += fit;
    flow.NewPage();
  }
  if (line < h.sumsLines) {
    flow.Place(SheetPart::Sums, lines(h.sumsLines - line), line, h.sumsLines);
  }
  flow.Place(SheetPart::Signature, h.signature);

  if (h.tasks > 0) {
    if (flow.Fits(h.analysisGap + h.analysisHeading + h.taskHeader +
                  h.taskRow * static_cast<double>(h.tasks))) {
      flow.Skip(h.analysisGap);
    } else {
      flow.NewPage();
    }
    flow.Place(SheetPart::AnalysisHeading, h.analysisHeading);
    flow.Table(SheetPart::TaskHeader, h.taskHeader, SheetPart::TaskRows, h.taskRow, h.tasks);
  }
  return std::move(flow).Pages();
}

}  // namespace journalapp
