/*
 * Turns text mixed with formulas into positioned lines, and measures, paints and shortens the
 * result. The text is first split into words, runs of spaces and finished formula pictures; pieces
 * are then tried on the current line one after another, and a line is closed when the next piece
 * would pass the width. Later passes open room around display formulas and centre them, once the
 * final width is known. Measuring, ink bounds and painting all read those stored lines, so they
 * agree on every position. Formula pictures are in ems and are multiplied by the font's pixel size
 * wherever pixels are needed.
 */
#include "RichText.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "FormulaPainter.h"

namespace formula {

namespace {

constexpr double kDisplaySkip = 0.25;  // ems between a display formula and the text around it

// A no-break space is not in this set, so it counts as part of a word and holds its neighbours on
// one line.
bool IsBreak(QChar c) {
  return c == u' ' || c == u'\t' || c == u'\n';
}

// A piece of the text between the places a line may break: a word, the spaces after it, an
// inline formula or a display formula.
struct Unit {
  enum class Kind { Word, Spaces, Formula, Display };
  Kind kind;
  QString text;
  std::shared_ptr<const FormulaPicture> picture;
};

// The display flag reaches only formulas marked as TeX; the other layout takes no such choice. The
// picture is shared, so copying a unit, a trial line or a finished item never lays the formula out
// again.
std::shared_ptr<const FormulaPicture> Picture(const content::Formula& formula, bool display) {
  return std::make_shared<const FormulaPicture>(formula.tex ? LayoutTex(formula, display)
                                                            : LayoutFormula(formula));
}

// Splits text into alternating words and spaces, so "a  b" gives "a", two spaces and "b". Formulas
// each become a unit of their own, even side by side; the layout's constructor later groups those
// that may not be parted.
std::vector<Unit> Units(const content::RichText& text) {
  std::vector<Unit> units;
  for (const content::Segment& segment : text) {
    switch (segment.kind) {
      case content::SegmentKind::Text: {
        const QString s = QString::fromStdString(segment.text);
        for (qsizetype i = 0; i < s.size();) {
          const bool spaces = IsBreak(s[i]);
          qsizetype end = i;
          // Extends the piece while characters stay on the same side of IsBreak. The character at
          // i always matches itself, so end moves past i and the outer loop advances.
          while (end < s.size() && IsBreak(s[end]) == spaces) {
            ++end;
          }
          // Tabs and line ends stand for one space each, as a label folds them.
          QString piece = s.mid(i, end - i);
          if (spaces) {
            piece.fill(u' ');
          }
          const Unit::Kind kind = spaces ? Unit::Kind::Spaces : Unit::Kind::Word;
          // Text written against text in the next segment joins it.
          if (!units.empty() && units.back().kind == kind) {
            // Without this join, "ab" ending one segment and "cd" starting the next would be
            // measured as two words, though no break is allowed between them. Runs of spaces join
            // the same way, which lets the wrapping look back just one unit for the spaces before
            // a piece.
            units.back().text += piece;
          } else {
            units.push_back({kind, piece, nullptr});
          }
          i = end;
        }
        break;
      }
      case content::SegmentKind::InlineFormula:
        units.push_back({Unit::Kind::Formula, {}, Picture(segment.formula, false)});
        break;
      case content::SegmentKind::DisplayFormula:
        units.push_back({Unit::Kind::Display, {}, Picture(segment.formula, true)});
        break;
    }
  }
  return units;
}

// Builds one line from units, merging text into runs and measuring as it goes.
class LineBuilder {
 public:
  // Keeps a reference to the metrics, which must outlive the builder and its copies.
  LineBuilder(const QFontMetricsF& metrics, double em) : metrics_(metrics), em_(em) {}

  bool empty() const { return line_.items.empty(); }
  double width() const { return line_.width; }

  // Places a unit at the line's right end. A formula always opens a new item, while words and
  // spaces extend the text run before them if there is one.
  void Add(const Unit& unit) {
    if (unit.kind == Unit::Kind::Formula || unit.kind == Unit::Kind::Display) {
      const QRectF frame = unit.picture->frame;
      RichItem item;
      item.kind = RichItem::Kind::Formula;
      item.picture = unit.picture;
      item.x = line_.width;
      item.width = frame.width() * em_;
      // The frame's y grows downwards from the baseline, so its top is negated to give a height.
      // With an em of 20, a top of -0.8 becomes an ascent of 16 and a bottom of 0.3 a descent of
      // 6.
      item.ascent = -frame.top() * em_;
      item.descent = frame.bottom() * em_;
      line_.items.push_back(std::move(item));
      line_.width += line_.items.back().width;
      return;
    }
    if (line_.items.empty() || line_.items.back().kind != RichItem::Kind::Text) {
      RichItem item;
      item.x = line_.width;
      item.ascent = metrics_.ascent();
      item.descent = metrics_.descent();
      line_.items.push_back(std::move(item));
    }
    RichItem& run = line_.items.back();
    run.text += unit.text;
    // The whole run is measured again, so kerning and shaping across the join count.
    run.width = metrics_.horizontalAdvance(run.text);
    // Set from the run's start rather than added to, since the measured width already covers the
    // text that was in the run before.
    line_.width = run.x + run.width;
  }

  // The line without the spaces at its end, its height from what it holds.
  RichLine Take(double top) {
    RichLine line = std::move(line_);
    // A moved-from line has no promised contents, so it is replaced to make empty() and width()
    // start afresh.
    line_ = RichLine();
    while (!line.items.empty() && line.items.back().kind == RichItem::Kind::Text) {
      RichItem& run = line.items.back();
      while (!run.text.isEmpty() && run.text.back() == u' ') {
        run.text.chop(1);
      }
      if (!run.text.isEmpty()) {
        run.width = metrics_.horizontalAdvance(run.text);
        break;
      }
      // A run that held nothing but spaces goes entirely, and the loop then looks at the item
      // before it.
      line.items.pop_back();
    }
    line.width = line.items.empty() ? 0 : line.items.back().x + line.items.back().width;
    // Starting from the font's own ascent and descent keeps a line with a low formula as tall as
    // plain text. With ascent 15, descent 5 and line spacing 22, leading is 2; a formula of ascent
    // 20 and descent 8 puts the baseline 20 below the top and makes the height 30.
    double ascent = metrics_.ascent();
    double descent = metrics_.descent();
    for (const RichItem& item : line.items) {
      ascent = std::max(ascent, item.ascent);
      descent = std::max(descent, item.descent);
    }
    const double leading =
        std::max(0.0, metrics_.lineSpacing() - metrics_.ascent() - metrics_.descent());
    line.top = top;
    line.baseline = top + ascent;
    line.height = ascent + descent + leading;
    return line;
  }

 private:
  const QFontMetricsF& metrics_;
  double em_;
  RichLine line_;
};

}  // namespace

// Breaks lines greedily in one pass, then fixes vertical positions, the total width and the
// centring of display formulas, in that order, as each step needs the one before.
RichTextLayout::RichTextLayout(const content::RichText& text, const QFont& font, double maxWidth)
    : font_(font), plain_(RichPlainText(text)) {
  // A font sized in points reports no pixel size, so the size it resolves to is taken. At least 1
  // pixel keeps the em positive, as every formula measure is multiplied by it.
  if (font_.pixelSize() <= 0) {
    font_.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
  }
  em_ = font_.pixelSize();
  const QFontMetricsF metrics(font_);
  const std::vector<Unit> units = Units(text);

  LineBuilder builder(metrics, em_);
  double top = 0;
  // Does nothing on an empty builder, so neighbouring display formulas produce no blank lines
  // between them.
  const auto finish = [&] {
    if (!builder.empty()) {
      lines_.push_back(builder.Take(top));
      top += lines_.back().height;
    }
  };
  bool anyDisplay = false;
  for (std::size_t i = 0; i < units.size();) {
    const Unit& unit = units[i];
    if (unit.kind == Unit::Kind::Display) {
      finish();
      builder.Add(unit);
      finish();
      // The builder has just received the formula, so finish() has surely added a line and back()
      // is that formula's.
      lines_.back().display = true;
      anyDisplay = true;
      ++i;
      continue;
    }
    if (unit.kind == Unit::Kind::Spaces) {
      // Spaces open no line; within one they wait for the piece after them.
      ++i;
      continue;
    }
    // The piece up to the next place to break: words and formulas written against each other.
    std::size_t end = i;
    // Stops at spaces, a display formula or the end. A word, a formula and a comma written
    // together are therefore tried, and moved to the next line, as one piece.
    while (end < units.size() &&
           (units[end].kind == Unit::Kind::Word || units[end].kind == Unit::Kind::Formula)) {
      ++end;
    }
    const bool spacesBefore = i > 0 && units[i - 1].kind == Unit::Kind::Spaces;
    if (!builder.empty() && maxWidth > 0) {
      // Measures on a copy, because added text is shaped with the run before it and its width
      // can't simply be summed. At a width of 100, a line of 80 with a space of 4 and a word of 20
      // comes to 104, so the line is closed first. An empty line skips the test, which lets an
      // overlong piece stand alone.
      LineBuilder trial = builder;
      if (spacesBefore) {
        trial.Add(units[i - 1]);
      }
      for (std::size_t k = i; k < end; ++k) {
        trial.Add(units[k]);
      }
      if (trial.width() > maxWidth) {
        finish();
      }
    }
    // Asked again after the possible finish(): when the piece has moved to a new line, the builder
    // is empty and the spaces are dropped.
    if (!builder.empty() && spacesBefore) {
      builder.Add(units[i - 1]);
    }
    for (std::size_t k = i; k < end; ++k) {
      builder.Add(units[k]);
    }
    i = end;
  }
  finish();

  // A display formula keeps some room from the lines above and below it, as TeX's display
  // skips do, so that it stands apart from the text.
  top = 0;
  for (std::size_t n = 0; n < lines_.size(); ++n) {
    RichLine& line = lines_[n];
    const double above = line.display && n > 0 ? kDisplaySkip * em_ : 0;
    const double below = line.display && n + 1 < lines_.size() ? kDisplaySkip * em_ : 0;
    // Shifts the baseline by the room added so far plus this line's own. With an em of 20 each
    // skip is 5: after a text line of 24, a display line of 40 starts at 24, grows to 50 with its
    // baseline 5 lower, and the next line starts at 74.
    line.baseline += top - line.top + above;
    line.top = top;
    line.height += above + below;
    top += line.height;
  }
  double width = 0;
  for (const RichLine& line : lines_) {
    width = std::max(width, line.width);
  }
  // Takes the full wrap width, so that a display formula is centred in the space offered and not
  // just over the longest text line.
  if (anyDisplay && maxWidth > 0) {
    width = std::max(width, maxWidth);
  }
  for (RichLine& line : lines_) {
    if (line.display) {
      // The centring is stored in the item itself, which is why LineOffset() must return 0 for
      // display lines; any further offset would move them twice.
      line.items.front().x = (width - line.width) / 2;
    }
  }
  size_ = QSizeF(width, top);
}

// The room is never negative, since the layout is as wide as its widest line. In a layout of 200,
// a line of 120 moves by 40 when centred and by 80 when set right.
double RichTextLayout::LineOffset(const RichLine& line, Qt::Alignment horizontal) const {
  if (line.display) {
    return 0;
  }
  const double room = size_.width() - line.width;
  if (horizontal & Qt::AlignHCenter) {
    return room / 2;
  }
  if (horizontal & (Qt::AlignRight | Qt::AlignTrailing)) {
    return room;
  }
  return 0;
}

QRectF RichTextLayout::InkRect(Qt::Alignment horizontal) const {
  const QFontMetricsF metrics(font_);
  QRectF ink;
  for (const RichLine& line : lines_) {
    const double offset = LineOffset(line, horizontal);
    for (const RichItem& item : line.items) {
      QRectF r;
      if (item.kind == RichItem::Kind::Text) {
        r = metrics.tightBoundingRect(item.text).translated(offset + item.x, line.baseline);
      } else {
        const QRectF& f = item.picture->frame;
        const QRectF& i = item.picture->ink;
        // item.x is where the frame's left edge goes, while the ink is measured from the formula's
        // origin, so the frame's left is taken off first. Paint() makes the same correction.
        r = QRectF(offset + item.x + (i.left() - f.left()) * em_, line.baseline + i.top() * em_,
                   i.width() * em_, i.height() * em_);
      }
      // Pieces without ink are passed over, so they can't stretch the bounds.
      if (!r.isEmpty()) {
        ink = ink.isNull() ? r : ink.united(r);
      }
    }
  }
  return ink;
}

void RichTextLayout::Paint(QPainter& painter, const QPointF& topLeft, double scale,
                           Qt::Alignment horizontal) const {
  painter.save();
  // Translating before scaling keeps topLeft in the caller's units; the other order would scale it
  // too.
  painter.translate(topLeft);
  painter.scale(scale, scale);
  painter.setFont(font_);
  for (const RichLine& line : lines_) {
    const double offset = LineOffset(line, horizontal);
    for (const RichItem& item : line.items) {
      if (item.kind == RichItem::Kind::Text) {
        painter.drawText(QPointF(offset + item.x, line.baseline), item.text);
      } else {
        const double left = offset + item.x - item.picture->frame.left() * em_;
        PaintFormulaAt(painter, *item.picture, QPointF(left, line.baseline), em_);
      }
    }
  }
  painter.restore();
}

// Lays out the whole text first and returns it if it fits. Otherwise it tries shortened copies,
// each a complete layout, and keeps the longest that fits.
std::unique_ptr<RichTextLayout> LayOutLines(const content::RichText& text, const QFont& font,
                                            double maxWidth, int maxLines, bool* cut) {
  auto whole = std::make_unique<RichTextLayout>(text, font, maxWidth);
  if (cut != nullptr) {
    *cut = false;
  }
  if (static_cast<int>(whole->lines().size()) <= maxLines) {
    return whole;
  }
  // The places the text may be cut: before each space of a text and after each formula, as
  // a segment and the bytes of it kept (npos: all of it).
  std::vector<std::pair<std::size_t, std::size_t>> places;
  for (std::size_t s = 0; s < text.size(); ++s) {
    if (text[s].kind == content::SegmentKind::Text) {
      const std::string& words = text[s].text;
      // Starting at 1 keeps at least one byte before a cut. Byte positions are sound here because
      // a space never occurs inside a multi-byte UTF-8 character.
      for (std::size_t at = words.find(' ', 1); at != std::string::npos;
           at = words.find(' ', at + 1)) {
        // Only the first space of a run counts, so "ab  cd" can be cut after "ab" but not again
        // one space later.
        if (words[at - 1] != ' ') {
          places.emplace_back(s, at);
        }
      }
    } else {
      places.emplace_back(s, std::string::npos);
    }
  }
  // Builds the text up to a place and adds the ellipsis. It is joined to a cut text segment
  // directly, but needs a text segment of its own after a formula.
  const auto upTo = [&](std::size_t place) {
    const auto [segment, kept] = places[place];
    content::RichText shown(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(segment));
    content::Segment last = text[segment];
    if (kept != std::string::npos) {
      last.text.resize(kept);
      last.text += "…";
      shown.push_back(std::move(last));
    } else {
      shown.push_back(std::move(last));
      shown.push_back({content::SegmentKind::Text, "…", {}});
    }
    return std::make_unique<RichTextLayout>(shown, font, maxWidth);
  };
  if (places.empty()) {
    return whole;  // one word: nowhere to cut
  }
  // The last place whose text fits, found by halving; the first one at least.
  std::size_t low = 0;
  std::size_t high = places.size();
  std::unique_ptr<RichTextLayout> best;
  // Relies on longer text never taking fewer lines: places below low fit, those from high on
  // don't. With five places of which three fit, it tries 2, 4 and 3 and keeps 2.
  while (low < high) {
    const std::size_t middle = (low + high) / 2;
    auto trial = upTo(middle);
    if (static_cast<int>(trial->lines().size()) <= maxLines) {
      best = std::move(trial);
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  if (cut != nullptr) {
    *cut = true;
  }
  // When no place fits, the shortest cut is returned even though it takes more lines than asked.
  return best != nullptr ? std::move(best) : upTo(0);
}

QString RichPlainText(const content::RichText& text) {
  QString plain;
  for (const content::Segment& segment : text) {
    switch (segment.kind) {
      case content::SegmentKind::Text:
        plain += QString::fromStdString(segment.text);
        break;
      case content::SegmentKind::InlineFormula:
        plain += QString::fromStdString(content::LinearText(segment.formula));
        break;
      case content::SegmentKind::DisplayFormula:
        if (!plain.isEmpty() && !plain.back().isSpace()) {
          plain += u' ';
        }
        plain += QString::fromStdString(content::LinearText(segment.formula));
        plain += u' ';
        break;
    }
  }
  // Folds runs of whitespace and trims the ends, so the extra spaces set around display formulas
  // never show up doubled or trailing.
  return plain.simplified();
}

}  // namespace formula
