#pragma once

// Text with formulas in the line: a prompt or an option of a teacher's test laid out as a label
// lays out its caption, with each formula set on the text's baseline.

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

#include "FormulaLayout.h"
#include "content/GiftTest.h"

class QPainter;

namespace formula {

// A piece of a laid-out line, in device-independent pixels at scale 1.
struct RichItem {
  enum class Kind { Text, Formula };
  Kind kind = Kind::Text;
  QString text;                                   // a run of text, its inner spaces as written
  std::shared_ptr<const FormulaPicture> picture;  // a formula's, laid out in ems
  double x = 0;      // the left edge, from the layout's left: flush left, a display formula centred
  double width = 0;  // a formula's: its frame (advance and ink past it)
  double ascent = 0;   // above the baseline
  double descent = 0;  // below it
};

struct RichLine {
  std::vector<RichItem> items;
  double top = 0;        // from the layout's top
  double baseline = 0;   // from the layout's top
  double height = 0;     // the font's line spacing, or more for a tall or a display formula
  double width = 0;      // from the first item's left to the last one's right
  bool display = false;  // a display formula's own line, centred whatever the alignment
};

// Lays out text and formulas in `font` (its pixel size is the formulas' em) within `maxWidth`
// pixels: words wrap at spaces, a formula is never broken, a display formula ($$ … $$) is set in
// display style on a line of its own, centred, and a piece wider than the width (a formula, or
// a word with what is written against it) gets a line of its own and reaches past it; a
// display line holds a quarter em of room from the text above and below it. With
// `maxWidth` of 0 or less nothing wraps. Spaces at the ends of lines are dropped; the others
// are kept as written.
class RichTextLayout {
 public:
  RichTextLayout(const content::RichText& text, const QFont& font, double maxWidth);

  // The widest line (with a display formula and a width to wrap at, at least that width) and
  // the lines' total height, at scale 1.
  QSizeF size() const { return size_; }
  const std::vector<RichLine>& lines() const { return lines_; }
  // The font the text is measured and drawn with: the one given, its size in whole pixels.
  const QFont& font() const { return font_; }
  // Pixels to the formulas' em: the font's pixel size.
  double em() const { return em_; }

  // How far a line is moved right of flush left when painted with `horizontal` alignment
  // within size().width(); display lines are always centred.
  double LineOffset(const RichLine& line, Qt::Alignment horizontal) const;
  // The bounds of the ink at scale 1 as painted with `horizontal`, from the layout's top left.
  QRectF InkRect(Qt::Alignment horizontal) const;

  // Paints the text in the layout's font and the formulas in the pen's colour, scaled by
  // `scale` about `topLeft`, each line aligned within size().width(). Text stays text and
  // formulas outlines on a printer or PDF; on a screen or an image formulas are blitted from
  // the glyph cache. Leaves the painter's font and transform as they were.
  void Paint(QPainter& painter, const QPointF& topLeft, double scale,
             Qt::Alignment horizontal = Qt::AlignLeft) const;

  // What a screen reader says: the text, each formula in its linear form.
  QString PlainText() const { return plain_; }

 private:
  QFont font_;
  double em_ = 0;
  QSizeF size_;
  std::vector<RichLine> lines_;
  QString plain_;
};

// `text` laid out as RichTextLayout lays it out, but in at most `maxLines` lines: where it takes
// more, cut after the last word or formula that leaves "…" room on the last line. `cut` (when
// given) tells whether anything was left off.
std::unique_ptr<RichTextLayout> LayOutLines(const content::RichText& text, const QFont& font,
                                            double maxWidth, int maxLines, bool* cut = nullptr);

// The text with each formula in its linear form (content::LinearText), display formulas set
// apart by spaces.
QString RichPlainText(const content::RichText& text);

}  // namespace formula
