/*
 * Turns a formula into a picture of placed glyphs, rules and marks, measured in ems with y growing
 * downwards from the baseline. Formulas flagged as TeX go to LayoutTex; the others go through
 * Layouter, where LayoutLine makes a box for each element and sets the boxes side by side.
 * Fractions, parentheses and exponents call LayoutLine again for their inner lines, and each box
 * keeps its own origin until Place shifts it into its parent. LayoutFormula then adds the frame,
 * and PictureOf keeps the finished picture for later calls.
 */
#include "FormulaLayout.h"

#include <algorithm>
#include <unordered_map>

namespace formula {

namespace {

using content::Element;
using content::ElementKind;
using content::Line;
using content::Style;
using namespace layout;

// Denominator selects its own least raise for exponents, and Script drops the space around
// operators; Numerator is treated like Top. A fraction sets the context anew, so a sum in the
// numerator of a raised fraction is spaced again.
enum class Context { Top, Numerator, Denominator, Script };

QRectF Unite(const QRectF& a, const QRectF& b) {
  if (a.isNull()) {
    return b;
  }
  if (b.isNull()) {
    return a;
  }
  return a.united(b);
}

// A laid-out piece: extents from its baseline origin, and what it draws.
struct Box {
  double width = 0;
  double height = 0;  // above the baseline
  double depth = 0;   // below it
  QRectF ink;
  std::vector<PlacedGlyph> glyphs;
  std::vector<QRectF> rules;
  std::vector<FractionMark> fractions;
  std::vector<ExponentMark> exponents;
  std::vector<FenceMark> fences;

  // Extends only the ink. The caller sets width, height and depth.
  void AddGlyph(const PlacedGlyph& glyph) {
    glyphs.push_back(glyph);
    ink = Unite(ink, glyph.ink);
  }
  void AddRule(const QRectF& rule) {
    rules.push_back(rule);
    ink = Unite(ink, rule);
  }
  // Places another box with its origin at (dx, dy).
  void Place(const Box& other, double dx, double dy) {
    const QPointF d(dx, dy);
    for (PlacedGlyph g : other.glyphs) {
      g.x += dx;
      g.y += dy;
      g.ink.translate(d);
      glyphs.push_back(g);
    }
    for (const QRectF& r : other.rules) {
      rules.push_back(r.translated(d));
    }
    for (FractionMark m : other.fractions) {
      m.numerator.translate(d);
      m.bar.translate(d);
      m.denominator.translate(d);
      fractions.push_back(m);
    }
    for (ExponentMark m : other.exponents) {
      m.base.translate(d);
      m.script.translate(d);
      m.scriptBaseline += dy;
      m.baseBaseline += dy;
      exponents.push_back(m);
    }
    for (FenceMark m : other.fences) {
      m.left.translate(d);
      m.right.translate(d);
      m.content.translate(d);
      fences.push_back(m);
    }
    if (!other.ink.isNull()) {
      ink = Unite(ink, other.ink.translated(d));
    }
    // A raised box has a negative dy: a height of 0.7 placed at dy = -0.4 reaches 1.1. The width
    // is left to the caller, which knows the spacing.
    height = std::max(height, other.height - dy);
    depth = std::max(depth, other.depth + dy);
  }
};

class Layouter {
 public:
  Layouter() : fonts_(FormulaFonts::Instance()) {
    const GlyphMetrics& minus = fonts_.Metrics(Face::Upright, content::kMinus);
    // The ink's y runs downwards, so a minus from -0.28 to -0.22 gives an axis 0.25 em above the
    // baseline. Fraction bars are centred on it, and growing parentheses start from it.
    axis_ = -(minus.ink.top() + minus.ink.bottom()) / 2.0;
  }

  Box LayoutLine(const Line& line, double size, Context context) {
    Box box;
    // Each element's placed box, for exponents raised against a bracketed group.
    std::vector<QRectF> placed;
    // Both lists get one entry for each element, in line order, so that BaseOf and MarkTypedGroup
    // can look them up by index.
    std::vector<double> heights;
    double x = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const Element& e = line[i];
      Box piece;
      double before = 0;
      double after = 0;
      switch (e.kind) {
        case ElementKind::Character: {
          piece = CharacterBox(e, size);
          if (context != Context::Script && IsOperator(e.character) && !IsSign(line, i)) {
            const double space = (e.character == U'=' ? kRelationSpace : kBinarySpace) * size;
            before = space;
            after = space;
          }
          if (e.style == Style::Variable && !NextIsItalic(line, i)) {
            // Italic correction: keep the slanted letter clear of what follows.
            after += std::max(0.0, piece.ink.right() - piece.width);
          }
          break;
        }
        case ElementKind::Fraction:
          piece = FractionBox(e, size);
          break;
        case ElementKind::Parens:
          piece = ParensBox(e, size, context);
          break;
        case ElementKind::Exponent: {
          // Needs an element before the exponent. The base's ink is in line coordinates, and Place
          // will add x to everything in the piece, so x is taken off first.
          const Base base = BaseOf(line, i, placed, heights);
          piece = ExponentBox(e, size, context, base, base.ink.translated(-x, 0));
          after = kScriptSpace * size;
          break;
        }
        default:  // TeX's kinds are laid out by TeX's rules
          break;
      }
      x += before;
      box.Place(piece, x, 0);
      placed.push_back(piece.ink.isNull() ? QRectF() : piece.ink.translated(x, 0));
      heights.push_back(piece.height);
      if (e.kind == ElementKind::Character && e.character == U')') {
        MarkTypedGroup(line, i, placed, box);
      }
      x += piece.width + after;
    }
    box.width = x;
    return box;
  }

 private:
  // Records a typed bracket pair and what it encloses.
  static void MarkTypedGroup(const Line& line, std::size_t close, const std::vector<QRectF>& placed,
                             Box& box) {
    // Walks back from the closing bracket until the count returns to 0. In ((a)b) the brackets
    // count 1, 2, 1, 0 from the last, which so finds the first. Without a partner nothing is
    // recorded.
    int depth = 0;
    for (std::size_t j = close + 1; j-- > 0;) {
      const Element& e = line[j];
      if (e.kind != ElementKind::Character) {
        continue;
      }
      depth += e.character == U')' ? 1 : e.character == U'(' ? -1 : 0;
      if (depth == 0) {
        QRectF content;
        for (std::size_t k = j + 1; k < close; ++k) {
          content = Unite(content, placed[k]);
        }
        box.fences.push_back(FenceMark{placed[j], placed[close], content, false});
        return;
      }
    }
  }

  static bool IsOperator(char32_t c) {
    return c == U'+' || c == content::kMinus || c == U'=' || c == U':';
  }

  // A minus at the start of a line, after "(", after "=" or after another operator is a sign.
  static bool IsSign(const Line& line, std::size_t i) {
    if (line[i].character != content::kMinus) {
      return false;
    }
    if (i == 0) {
      return true;
    }
    const Element& prev = line[i - 1];
    return prev.kind == ElementKind::Character &&
           (prev.character == U'(' || IsOperator(prev.character));
  }

  static bool NextIsItalic(const Line& line, std::size_t i) {
    return i + 1 < line.size() && line[i + 1].kind == ElementKind::Character &&
           line[i + 1].style == Style::Variable;
  }

  static Face FaceOf(Style style) {
    return style == Style::Variable ? Face::Italic : Face::Upright;
  }

  // Places a glyph with its origin at (x, y). The stretch scales its ink about that origin, so a
  // stretched glyph that must start at a given height needs y chosen to match, as Fence does.
  PlacedGlyph Glyph(Face face, char32_t c, double x, double y, double size, double stretchY = 1) {
    const GlyphMetrics& m = fonts_.Metrics(face, c);
    const QRectF ink(x + m.ink.x() * size, y + m.ink.y() * size * stretchY, m.ink.width() * size,
                     m.ink.height() * size * stretchY);
    return PlacedGlyph{face, m.glyph, x, y, size, stretchY, ink};
  }

  Box CharacterBox(const Element& e, double size) {
    Box box;
    const Face face = FaceOf(e.style);
    const GlyphMetrics& m = fonts_.Metrics(face, e.character);
    box.AddGlyph(Glyph(face, e.character, 0, 0, size));
    box.width = m.advance * size;
    box.height = std::max(0.0, -m.ink.top() * size);
    // A minus floats above the baseline, so its bottom is negative and its depth would be too
    // without the limit.
    box.depth = std::max(0.0, m.ink.bottom() * size);
    return box;
  }

  Box FractionBox(const Element& e, double size) {
    const Box num = LayoutLine(e.first, size, Context::Numerator);
    const Box den = LayoutLine(e.second, size, Context::Denominator);
    const double bar = kBarThickness * size;
    const double axis = axis_ * size;
    const double clearance = kBarClearance * bar;
    double up = kNumeratorShift * size;
    double down = kDenominatorShift * size;
    // Each shift grows when the default would bring a part nearer to the bar than the clearance.
    // With axis 0.25, bar 0.04, clearance 0.12 and a numerator depth of 0.2, up is at least 0.25 +
    // 0.02 + 0.12 + 0.2 = 0.59.
    up = std::max(up, axis + bar / 2 + clearance + num.depth);
    down = std::max(down, den.height + clearance - axis + bar / 2);

    // The bar spans the wider part, counting ink that overhangs its advance (an italic y).
    const auto extent = [](const Box& part) {
      const double from = part.ink.isNull() ? 0.0 : std::min(0.0, part.ink.left());
      const double to = part.ink.isNull() ? part.width : std::max(part.width, part.ink.right());
      return std::pair{from, to - from};
    };
    const auto [numFrom, numWidth] = extent(num);
    const auto [denFrom, denWidth] = extent(den);
    const double width = std::max(numWidth, denWidth);
    const double side = kFractionSide * size;
    // Centres the part's extent over the bar; taking off numFrom, which is 0 or less, brings an
    // overhang on the left inside. With side 0.1, widths 2 and 1 and numFrom -0.05, numX is 0.65
    // and the ink starts at 0.6.
    const double numX = side + (width - numWidth) / 2 - numFrom;
    const double denX = side + (width - denWidth) / 2 - denFrom;
    Box box;
    box.Place(num, numX, -up);
    box.Place(den, denX, down);
    const QRectF barRect(side, -(axis + bar / 2), width, bar);
    box.AddRule(barRect);
    box.fractions.push_back(
        FractionMark{num.ink.translated(numX, -up), barRect, den.ink.translated(denX, down)});
    box.width = width + 2 * side;
    box.height = std::max(box.height, axis + bar / 2);
    return box;
  }

  // What an exponent is raised against: a box (growing parentheses) by its height, or a
  // single character (a letter, a digit, a typed ")") by one fixed amount, whatever its height.
  struct Base {
    bool box = false;
    double height = 0;
    QRectF ink;
    char32_t character = 0;
  };
  static Base BaseOf(const Line& line, std::size_t i, const std::vector<QRectF>& placed,
                     const std::vector<double>& heights) {
    const Element& prev = line[i - 1];
    const bool box = prev.kind == ElementKind::Parens;
    return Base{box, heights[i - 1], placed[i - 1], box ? U'\0' : prev.character};
  }

  Box ExponentBox(const Element& e, double size, Context context, const Base& base,
                  const QRectF& baseInk) {
    const double scriptSize = size * kScriptSize;
    const Box script = LayoutLine(e.first, scriptSize, Context::Script);
    const double least =
        (context == Context::Denominator ? kScriptRaiseInDenominator : kScriptRaise) * size;
    double raise = base.box ? std::max(least, base.height - kScriptDrop * scriptSize) : least;
    // Lifts a deep script, such as one holding a fraction, until its lowest point is at least
    // kScriptClearance * size above the baseline of the base.
    raise = std::max(raise, script.depth + kScriptClearance * size);
    Box box;
    box.Place(script, 0, -raise);
    box.width = script.width;
    box.exponents.push_back(ExponentMark{baseInk, script.ink.translated(0, -raise), -raise, 0.0,
                                         scriptSize, base.box, base.character});
    return box;
  }

  Box ParensBox(const Element& e, double size, Context context) {
    const Box inner = LayoutLine(e.first, size, context);
    const double axis = axis_ * size;
    // A fence centred on the axis must reach as far both ways as the content does on its longer
    // side. With height 0.9, depth 0.3 and axis 0.25 that is 0.65, so 1.3 in all. The fence may
    // fall short of this by a factor or by a fixed amount, whichever leaves it taller.
    const double half = std::max(inner.height - axis, inner.depth + axis);
    const double needed =
        std::max(2 * half * kDelimiterFactor, 2 * half - kDelimiterShortfall * size);
    // Centred on the axis, never shorter than the content's ink, and past a growing pair
    // inside, so that nested pairs read as nested.
    const bool nested = std::any_of(inner.fences.begin(), inner.fences.end(),
                                    [](const FenceMark& f) { return f.growing; });
    const double reach = nested ? kNestedFenceGrowth * size : 0.0;
    // Top and bottom are worked out apart: ink that sticks out on one side moves the fence on that
    // side only.
    const double top =
        std::max(axis + needed / 2, inner.ink.isNull() ? 0.0 : -inner.ink.top() + reach);
    const double bottom =
        std::max(needed / 2 - axis, inner.ink.isNull() ? 0.0 : inner.ink.bottom() + reach);
    Box box;
    double x = 0;
    const Box left = Fence(U'(', top, bottom, size);
    box.Place(left, x, 0);
    x += left.width;
    box.Place(inner, x, 0);
    const QRectF content = inner.ink.translated(x, 0);
    x += inner.width;
    const Box right = Fence(U')', top, bottom, size);
    box.Place(right, x, 0);
    box.fences.push_back(FenceMark{left.ink, right.ink.translated(x, 0), content, true});
    box.width = x + right.width;
    return box;
  }

  // A parenthesis whose ink runs from `top` above the baseline to `bottom` below it.
  Box Fence(char32_t paren, double top, double bottom, double size) {
    Box box;
    const double wanted = top + bottom;
    const GlyphMetrics& text = fonts_.Metrics(Face::Upright, paren);
    // Up to a limit the text parenthesis is stretched in height; past it the fence is built from
    // pieces, whose hooks keep their shape.
    if (wanted <= kMaxStretchedParen * size) {
      const double stretch = std::max(1.0, wanted / (text.ink.height() * size));
      // Puts the top of the stretched ink at -top. For top 1, an ink top of -0.75 and stretch 1.5,
      // y is -1 + 1.125 = 0.125.
      const double y = -top - text.ink.top() * size * stretch;
      box.AddGlyph(Glyph(Face::Upright, paren, 0, y, size, stretch));
      box.width = text.advance * size;
    } else {
      const bool open = paren == U'(';
      const char32_t upper = open ? U'\u239B' : U'\u239E';
      const char32_t middle = open ? U'\u239C' : U'\u239F';
      const char32_t lower = open ? U'\u239D' : U'\u23A0';
      const GlyphMetrics& u = fonts_.Metrics(Face::Pieces, upper);
      const GlyphMetrics& m = fonts_.Metrics(Face::Pieces, middle);
      const GlyphMetrics& l = fonts_.Metrics(Face::Pieces, lower);
      const double upperY = -top - u.ink.top() * size;
      const double lowerY = bottom - l.ink.bottom() * size;
      box.AddGlyph(Glyph(Face::Pieces, upper, 0, upperY, size));
      box.AddGlyph(Glyph(Face::Pieces, lower, 0, lowerY, size));
      // The middle runs a little into both hooks, so that no seam shows. If the hooks already
      // overlap by twice that amount, there is no gap and no middle is drawn; otherwise a single
      // piece is stretched to fill it.
      const double gapTop = upperY + u.ink.bottom() * size - kPieceOverlap * size;
      const double gapBottom = lowerY + l.ink.top() * size + kPieceOverlap * size;
      if (gapBottom > gapTop) {
        const double stretch = (gapBottom - gapTop) / (m.ink.height() * size);
        box.AddGlyph(
            Glyph(Face::Pieces, middle, 0, gapTop - m.ink.top() * size * stretch, size, stretch));
      }
      box.width = std::max({u.advance, m.advance, l.advance}) * size;
    }
    box.height = top;
    box.depth = bottom;
    return box;
  }

  FormulaFonts& fonts_;
  double axis_ = 0;
};

}  // namespace

FormulaPicture LayoutFormula(const content::Formula& formula) {
  if (formula.tex) {
    return LayoutTex(formula);
  }
  Layouter layouter;
  Box box = layouter.LayoutLine(formula.line, 1.0, Context::Top);
  FormulaPicture picture;
  picture.glyphs = std::move(box.glyphs);
  picture.rules = std::move(box.rules);
  picture.fractions = std::move(box.fractions);
  picture.exponents = std::move(box.exponents);
  picture.fences = std::move(box.fences);
  picture.ink = box.ink;
  const QRawFont& text = FormulaFonts::Instance().Raw(Face::Upright);
  const double ascent = text.ascent() / FormulaFonts::kReferencePixels;
  const double descent = text.descent() / FormulaFonts::kReferencePixels;
  const QRectF& ink = picture.ink;
  // Ink well past the line (a fraction, a tall parenthesis) gets a margin of its own; a
  // parenthesis of the text face that ends a hair below the descent does not grow the line.
  const auto past = [](double line, double reach) {
    return reach <= line + kLineTolerance ? std::max(line, reach) : reach + kInkMargin;
  };
  const double top = ink.isNull() ? -ascent : -past(ascent, -ink.top());
  const double bottom = ink.isNull() ? descent : past(descent + kLineDepthPad, ink.bottom());
  // The frame holds the whole advance from 0 to box.width and goes further where the ink with its
  // margin passes it.
  const double left = std::min(0.0, ink.isNull() ? 0.0 : ink.left() - kInkMargin) - kSideMargin;
  const double right =
      std::max(box.width, ink.isNull() ? 0.0 : ink.right() + kInkMargin) + kSideMargin;
  picture.frame = QRectF(QPointF(left, top), QPointF(right, bottom));
  return picture;
}

const FormulaPicture& PictureOf(const content::Formula& formula) {
  // Keyed by address and not by content, so a formula must stay in place and unchanged once it has
  // been asked for; another at the same address would get the old picture. Entries are kept until
  // the program ends, and references to them stay valid as the map grows.
  static std::unordered_map<const content::Formula*, FormulaPicture> cache;
  auto found = cache.find(&formula);
  if (found == cache.end()) {
    found = cache.emplace(&formula, LayoutFormula(formula)).first;
  }
  return found->second;
}

}  // namespace formula
