// TeX's math layout (The TeXbook, Appendix G) with the constants, variants and assemblies of an
// OpenType MATH table, as LuaTeX sets formulas in OpenType math faces.
#include <algorithm>
#include <cmath>

#include "FormulaLayout.h"

namespace formula {

namespace {

using content::Atom;
using content::ElementKind;
using content::Line;
using content::Style;
using MC = MathConstant;

// TeX's fixed lengths, at a 10 pt size: \nulldelimiterspace 1.2 pt, \delimitershortfall 5 pt,
// \delimiterfactor 901; \quad between the columns of a system and its rows' struts (LaTeX's
// array: \arraystretch 1.2 of a 12 pt baseline, 70 % above the baseline, 30 % below).
constexpr double kNullDelimiter = 0.12;
constexpr double kDelimiterShortfall = 0.5;
constexpr double kDelimiterFactor = 0.901;
constexpr double kColumnGap = 1.0;
constexpr double kStrutHeight = 1.2 * 0.7 * 1.2;
constexpr double kStrutDepth = 1.2 * 0.3 * 1.2;

// One of TeX's eight styles: display, text, script, scriptscript, each plain or cramped.
struct MathStyle {
  int level = 0;  // 0 display, 1 text, 2 script, 3 scriptscript
  bool cramped = false;

  bool Display() const { return level == 0; }
  bool Script() const { return level >= 2; }
  MathStyle Superscript() const { return {level <= 1 ? 2 : 3, cramped}; }
  MathStyle Subscript() const { return {Superscript().level, true}; }
  MathStyle Numerator() const { return {std::min(level + 1, 3), cramped}; }
  MathStyle Denominator() const { return {Numerator().level, true}; }
  MathStyle Cramped() const { return {level, true}; }
};

QRectF Unite(const QRectF& a, const QRectF& b) {
  if (a.isNull()) {
    return b;
  }
  return b.isNull() ? a : a.united(b);
}

// A laid-out piece: its extents about its baseline origin, and what it draws.
struct Box {
  double width = 0;
  double height = 0;
  double depth = 0;
  QRectF ink;
  std::vector<PlacedGlyph> glyphs;
  std::vector<QRectF> rules;
  TexMarks marks;
  // A single character of the math face: its italic correction and accent attachment.
  bool character = false;
  double italic = 0;
  bool hasAccentX = false;
  double accentX = 0;

  void AddGlyph(const PlacedGlyph& g) {
    glyphs.push_back(g);
    ink = Unite(ink, g.ink);
  }
  void AddRule(const QRectF& r) {
    rules.push_back(r);
    ink = Unite(ink, r);
  }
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
    const auto append = [](auto& to, const auto& from) {
      to.insert(to.end(), from.begin(), from.end());
    };
    append(marks.fractions, other.marks.fractions);
    append(marks.scripts, other.marks.scripts);
    append(marks.radicals, other.marks.radicals);
    append(marks.delimiters, other.marks.delimiters);
    if (!other.ink.isNull()) {
      ink = Unite(ink, other.ink.translated(d));
    }
    height = std::max(height, other.height - dy);
    depth = std::max(depth, other.depth + dy);
  }
};

// The math face's italic forms of Latin and Greek letters.
char32_t MathItalic(char32_t c) {
  if (c == U'h') {
    return U'\u210E';
  }
  if (c >= U'a' && c <= U'z') {
    return U'\U0001D44E' + (c - U'a');
  }
  if (c >= U'A' && c <= U'Z') {
    return U'\U0001D434' + (c - U'A');
  }
  if (c >= U'α' && c <= U'ω') {
    return U'\U0001D6FC' + (c - U'α');
  }
  switch (c) {
    case U'ϵ':
      return U'\U0001D716';
    case U'ϑ':
      return U'\U0001D717';
    case U'ϕ':
      return U'\U0001D719';
    case U'ϱ':
      return U'\U0001D71A';
    case U'ϖ':
      return U'\U0001D71B';
    default:
      return c;
  }
}

// TeX's spacing between atoms, in mu: 0 none, 3 thin, 4 medium, 5 thick; negative where TeX
// leaves the space out in script styles.
int Spacing(Atom left, Atom right) {
  static constexpr int kTable[8][8] = {
      // Ord Op  Bin Rel Open Close Punct Inner
      {0, 3, -4, -5, 0, 0, 0, -3},      // Ord
      {3, 3, 0, -5, 0, 0, 0, -3},       // Op
      {-4, -4, 0, 0, -4, 0, 0, -4},     // Bin
      {-5, -5, 0, 0, -5, 0, 0, -5},     // Rel
      {0, 0, 0, 0, 0, 0, 0, 0},         // Open
      {0, 3, -4, -5, 0, 0, 0, -3},      // Close
      {-3, -3, 0, -3, -3, -3, -3, -3},  // Punct
      {-3, 3, -4, -5, -3, 0, -3, -3},   // Inner
  };
  return kTable[static_cast<int>(left)][static_cast<int>(right)];
}

class TexLayouter {
 public:
  TexLayouter() : fonts_(FormulaFonts::Instance()), math_(fonts_.Math()) {
    upem_ = fonts_.Raw(Face::Math).unitsPerEm();
    scriptSize_ = math_.Constant(MC::ScriptPercentScaleDown) / 100.0;
    scriptScriptSize_ = math_.Constant(MC::ScriptScriptPercentScaleDown) / 100.0;
  }

  double Size(MathStyle style) const {
    return style.level <= 1 ? 1.0 : style.level == 2 ? scriptSize_ : scriptScriptSize_;
  }
  // A constant of the MATH table in ems of the style's size.
  double C(MC c, MathStyle style) const { return math_.Constant(c) / upem_ * Size(style); }

  Box List(const Line& line, MathStyle style) {
    struct Item {
      Atom atom;
      Box box;
      bool space;  // a kern, which TeX's spacing passes over
    };
    std::vector<Item> items;
    for (const content::Element& e : line) {
      Item item{AtomOf(e), ElementBox(e, style), e.kind == ElementKind::Space};
      items.push_back(std::move(item));
    }
    // A binary sign with nothing to join on its left, or before a relation, a closing sign or
    // punctuation, is an ordinary sign (TeX's rules 5 and 6).
    Atom previous = Atom::Op;  // as if an operator stood before the first atom
    int previousIndex = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      Item& item = items[static_cast<std::size_t>(i)];
      if (item.space) {
        continue;
      }
      if (item.atom == Atom::Bin &&
          (previous == Atom::Bin || previous == Atom::Op || previous == Atom::Rel ||
           previous == Atom::Open || previous == Atom::Punct)) {
        item.atom = Atom::Ord;
      }
      if ((item.atom == Atom::Rel || item.atom == Atom::Close || item.atom == Atom::Punct) &&
          previous == Atom::Bin && previousIndex >= 0) {
        items[static_cast<std::size_t>(previousIndex)].atom = Atom::Ord;
      }
      previous = item.atom;
      previousIndex = i;
    }
    if (previousIndex >= 0 && items[static_cast<std::size_t>(previousIndex)].atom == Atom::Bin) {
      items[static_cast<std::size_t>(previousIndex)].atom = Atom::Ord;
    }

    Box box;
    double x = 0;
    const double mu = Size(style) / 18.0;
    int last = -1;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
      const Item& item = items[static_cast<std::size_t>(i)];
      if (!item.space) {
        if (last >= 0) {
          const int space = Spacing(items[static_cast<std::size_t>(last)].atom, item.atom);
          if (space > 0 || (space < 0 && !style.Script())) {
            x += std::abs(space) * mu;
          }
        }
        last = i;
      }
      box.Place(item.box, x, 0);
      x += item.box.width;
      // A character's italic correction follows it (TeX's rule 17), unless it is a list's only
      // atom: a nucleus, whose scripts place themselves by it.
      if (item.box.character && items.size() > 1) {
        x += item.box.italic;
      }
    }
    box.width = x;
    if (items.size() == 1) {
      box.character = items[0].box.character;
      box.italic = items[0].box.italic;
      box.hasAccentX = items[0].box.hasAccentX;
      box.accentX = items[0].box.accentX;
    }
    return box;
  }

 private:
  static Atom AtomOf(const content::Element& e) {
    switch (e.kind) {
      case ElementKind::Character:
      case ElementKind::Operator:
        return e.atom;
      case ElementKind::Parens:
      case ElementKind::Rows:
        return Atom::Inner;
      case ElementKind::Scripts:
        return e.first.size() == 1 ? AtomOf(e.first[0]) : Atom::Ord;
      default:
        return Atom::Ord;
    }
  }

  Box ElementBox(const content::Element& e, MathStyle style) {
    switch (e.kind) {
      case ElementKind::Character:
        return Character(e, style);
      case ElementKind::Fraction:
        return Fraction(e, style);
      case ElementKind::Scripts:
        return Scripts(e, style);
      case ElementKind::Radical:
        return Radical(e, style);
      case ElementKind::Parens:
        return Fenced(e.open, List(e.first, style), e.close, style);
      case ElementKind::Operator:
        return Operator(e, style);
      case ElementKind::Space: {
        Box box;
        box.width = e.amount * Size(style) / 18.0;
        return box;
      }
      case ElementKind::Accent:
        return Accent(e, style);
      case ElementKind::Rows:
        return System(e, style);
      case ElementKind::Exponent:  // the bank's notation only; TeX's scripts stand on their own
        return Box();
    }
    return Box();
  }

  const GlyphMetrics& ScriptForm(const GlyphMetrics& m, MathStyle style) {
    if (!style.Script()) {
      return m;
    }
    const quint32 form = math_.ScriptForm(m.glyph, style.level - 1);
    return form == m.glyph ? m : fonts_.GlyphMetricsOf(Face::Math, form);
  }

  PlacedGlyph Glyph(Face face, const GlyphMetrics& m, double x, double y, double size) const {
    const QRectF ink(x + m.ink.x() * size, y + m.ink.y() * size, m.ink.width() * size,
                     m.ink.height() * size);
    return PlacedGlyph{face, m.glyph, x, y, size, 1.0, ink};
  }

  // One glyph as a box: advance width, and its ink's height and depth.
  Box GlyphBox(Face face, const GlyphMetrics& m, double size) {
    Box box;
    box.AddGlyph(Glyph(face, m, 0, 0, size));
    box.width = m.advance * size;
    box.height = std::max(0.0, -m.ink.top() * size);
    box.depth = std::max(0.0, m.ink.bottom() * size);
    if (face == Face::Math) {
      box.character = true;
      box.italic = math_.ItalicCorrection(m.glyph) / upem_ * size;
      int x = 0;
      box.hasAccentX = math_.TopAccentAttachment(m.glyph, x);
      box.accentX = x / upem_ * size;
    }
    return box;
  }

  Box Character(const content::Element& e, MathStyle style) {
    if (e.style == Style::Text) {
      return GlyphBox(Face::Upright, fonts_.Metrics(Face::Upright, e.character), Size(style));
    }
    // The colon is TeX's ratio sign; in script styles the face's script forms.
    char32_t c = e.style == Style::Italic ? MathItalic(e.character) : e.character;
    c = c == U':' ? U'\u2236' : c;
    return GlyphBox(Face::Math, ScriptForm(fonts_.Metrics(Face::Math, c), style), Size(style));
  }

  Box Operator(const content::Element& e, MathStyle style) {
    const double size = Size(style);
    if (!e.text.empty()) {
      // A function name: upright letters of the math face, one box; in scripts too the plain
      // letters, as TeX's operator font (the face loaded as a text face) has no script forms.
      Box box;
      double x = 0;
      for (char32_t c : e.text) {
        const GlyphMetrics& m = fonts_.Metrics(Face::Math, c);
        box.Place(GlyphBox(Face::Math, m, size), x, 0);
        x += m.advance * size;
      }
      box.width = x;
      return box;
    }
    // A sign such as ∫: in display style its variant at least DisplayOperatorMinHeight tall,
    // centred on the axis; its italic correction places its scripts.
    const GlyphMetrics* m = &fonts_.Metrics(Face::Math, e.character);
    if (style.Display()) {
      if (const GlyphConstruction* c = math_.Vertical(m->glyph)) {
        const double wanted = math_.Constant(MC::DisplayOperatorMinHeight) / upem_;
        for (const GlyphVariant& v : c->variants) {
          m = &fonts_.GlyphMetricsOf(Face::Math, v.glyph);
          if (v.advance / upem_ >= wanted) {
            break;
          }
        }
      }
    }
    Box glyph = GlyphBox(Face::Math, *m, size);
    Box box;
    const double shift = (glyph.height - glyph.depth) / 2 - C(MC::AxisHeight, style);
    box.Place(glyph, 0, shift);
    box.italic = glyph.italic;
    box.width = glyph.width;
    return box;
  }

  Box Fraction(const content::Element& e, MathStyle style) {
    if (e.fractionStyle == content::FractionStyle::Display) {
      style = {0, style.cramped};
    } else if (e.fractionStyle == content::FractionStyle::Text) {
      style = {1, style.cramped};
    }
    const Box num = List(e.first, style.Numerator());
    const Box den = List(e.second, style.Denominator());
    const bool display = style.Display();
    const double axis = C(MC::AxisHeight, style);
    const double thickness = C(MC::FractionRuleThickness, style);
    double up =
        C(display ? MC::FractionNumeratorDisplayStyleShiftUp : MC::FractionNumeratorShiftUp, style);
    double down =
        C(display ? MC::FractionDenominatorDisplayStyleShiftDown : MC::FractionDenominatorShiftDown,
          style);
    const double numGap =
        C(display ? MC::FractionNumDisplayStyleGapMin : MC::FractionNumeratorGapMin, style);
    const double denGap =
        C(display ? MC::FractionDenomDisplayStyleGapMin : MC::FractionDenominatorGapMin, style);
    up = std::max(up, numGap + axis + thickness / 2 + num.depth);
    down = std::max(down, denGap + den.height - axis + thickness / 2);

    const double width = std::max(num.width, den.width);
    Box box;
    const double side = kNullDelimiter;
    box.Place(num, side + (width - num.width) / 2, -up);
    box.Place(den, side + (width - den.width) / 2, down);
    box.AddRule(QRectF(side, -(axis + thickness / 2), width, thickness));
    box.width = width + 2 * side;
    box.marks.fractions.push_back(
        {Size(style), display, up, down, num.depth, den.height, axis, thickness});
    return box;
  }

  Box Scripts(const content::Element& e, MathStyle style) {
    const bool limitsBelow = style.Display() && e.first.size() == 1 &&
                             e.first[0].kind == ElementKind::Operator && e.first[0].limits;
    const Box nucleus = List(e.first, style);
    const bool hasSup = !e.second.empty();
    const bool hasSub = !e.third.empty();
    const Box sup = hasSup ? List(e.second, style.Superscript()) : Box();
    const Box sub = hasSub ? List(e.third, style.Subscript()) : Box();
    if (limitsBelow) {
      return Limits(nucleus, sup, sub, hasSup, hasSub, style);
    }
    const bool character = nucleus.character;
    double u = character ? 0 : nucleus.height - C(MC::SuperscriptBaselineDropMax, style);
    double v = character ? 0 : nucleus.depth + C(MC::SubscriptBaselineDropMin, style);
    if (hasSup) {
      u = std::max(
          {u, C(style.cramped ? MC::SuperscriptShiftUpCramped : MC::SuperscriptShiftUp, style),
           sup.depth + C(MC::SuperscriptBottomMin, style)});
    }
    if (hasSub && !hasSup) {
      v = std::max(
          {v, C(MC::SubscriptShiftDown, style), sub.height - C(MC::SubscriptTopMax, style)});
    }
    if (hasSub && hasSup) {
      v = std::max(v, C(MC::SubscriptShiftDown, style));
      const double gap = (u - sup.depth) - (sub.height - v);
      const double least = C(MC::SubSuperscriptGapMin, style);
      if (gap < least) {
        v += least - gap;
        const double psi = C(MC::SuperscriptBottomMaxWithSubscript, style) - (u - sup.depth);
        if (psi > 0) {
          u += psi;
          v -= psi;
        }
      }
    }
    // The superscript stands past the nucleus's italic correction, the subscript does not; an
    // operator sign's superscript stands at its advance, its subscript the correction further
    // in, under the sign's slant.
    const bool op = e.first.size() == 1 && e.first[0].kind == ElementKind::Operator;
    const double supX = op ? nucleus.width : nucleus.width + nucleus.italic;
    const double subX = op ? nucleus.width - nucleus.italic : nucleus.width;
    Box box;
    box.Place(nucleus, 0, 0);
    double right = nucleus.width;
    if (hasSup) {
      box.Place(sup, supX, -u);
      right = std::max(right, supX + sup.width);
    }
    if (hasSub) {
      box.Place(sub, subX, v);
      right = std::max(right, subX + sub.width);
    }
    box.width = right + C(MC::SpaceAfterScript, style);
    box.marks.scripts.push_back({Size(style), style.cramped, character, hasSup, hasSub,
                                 hasSup ? u : 0, hasSub ? v : 0, sup.depth, sub.height,
                                 nucleus.height, nucleus.depth});
    return box;
  }

  // Limits above and below an operator, centred on it (TeX's rule 13a).
  Box Limits(const Box& nucleus, const Box& sup, const Box& sub, bool hasSup, bool hasSub,
             MathStyle style) {
    const double width =
        std::max({nucleus.width, hasSup ? sup.width : 0.0, hasSub ? sub.width : 0.0});
    Box box;
    box.Place(nucleus, (width - nucleus.width) / 2, 0);
    const double italic = nucleus.italic;
    if (hasSup) {
      const double rise = std::max(C(MC::UpperLimitBaselineRiseMin, style),
                                   C(MC::UpperLimitGapMin, style) + sup.depth);
      box.Place(sup, (width - sup.width) / 2 + italic / 2, -(nucleus.height + rise));
    }
    if (hasSub) {
      const double drop = std::max(C(MC::LowerLimitBaselineDropMin, style),
                                   C(MC::LowerLimitGapMin, style) + sub.height);
      box.Place(sub, (width - sub.width) / 2 - italic / 2, nucleus.depth + drop);
    }
    box.width = width;
    return box;
  }

  // A glyph grown along the vertical to cover `total` ems (height and depth): the first of its
  // variants that is tall enough, or else an assembly of its parts; the box keeps the glyph's
  // own place about the baseline, an assembly stands on it.
  Box Grown(char32_t c, double total, double size) {
    const GlyphMetrics& base = fonts_.Metrics(Face::Math, c);
    const GlyphConstruction* construction = math_.Vertical(base.glyph);
    const auto inkTotal = [&](const GlyphMetrics& m) { return m.ink.height() * size; };
    if (!construction) {
      return GlyphBox(Face::Math, base, size);
    }
    const GlyphMetrics* best = &base;
    for (const GlyphVariant& v : construction->variants) {
      best = &fonts_.GlyphMetricsOf(Face::Math, v.glyph);
      if (inkTotal(*best) >= total) {
        return GlyphBox(Face::Math, *best, size);
      }
    }
    if (construction->parts.empty()) {
      return GlyphBox(Face::Math, *best, size);
    }
    return Assembly(construction->parts, total, size);
  }

  Box Assembly(const std::vector<GlyphPart>& parts, double total, double size) {
    const double overlap = math_.MinConnectorOverlap() / upem_ * size;
    std::vector<const GlyphPart*> sequence;
    for (int repeats = 0; repeats < 64; ++repeats) {
      sequence.clear();
      for (const GlyphPart& p : parts) {
        for (int k = 0; k < (p.extender ? repeats : 1); ++k) {
          sequence.push_back(&p);
        }
      }
      double length = 0;
      for (const GlyphPart* p : sequence) {
        length += p->fullAdvance / upem_ * size;
      }
      length -= overlap * static_cast<double>(sequence.size() - 1);
      if (length >= total || repeats == 63) {
        break;
      }
    }
    // The joints overlap more, evenly, to come to the length wanted, as far as their
    // connectors allow.
    double natural = 0;
    for (const GlyphPart* p : sequence) {
      natural += p->fullAdvance / upem_ * size;
    }
    const double joints = static_cast<double>(std::max<std::size_t>(1, sequence.size() - 1));
    double most = 1e9;
    for (std::size_t i = 1; i < sequence.size(); ++i) {
      most = std::min(most, std::min(sequence[i - 1]->endConnector, sequence[i]->startConnector) /
                                upem_ * size);
    }
    const double each = std::clamp((natural - total) / joints, overlap, std::max(overlap, most));
    Box box;
    double bottom = 0;  // going up from the baseline
    double top = 0;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
      const GlyphMetrics& m = fonts_.GlyphMetricsOf(Face::Math, sequence[i]->glyph);
      // Each part stands with its ink's bottom where the part below it ends.
      const double y = -bottom - m.ink.bottom() * size;
      box.AddGlyph(Glyph(Face::Math, m, 0, y, size));
      box.width = std::max(box.width, m.advance * size);
      top = bottom + sequence[i]->fullAdvance / upem_ * size;
      bottom = top - each;
    }
    box.height = std::max(top, -box.ink.top());
    box.depth = std::max(0.0, box.ink.bottom());
    return box;
  }

  // A delimiter that covers content of the given height and depth about the axis, by TeX's
  // rule 19: at least 90.1 % of twice the content's larger half, and short by at most 5 pt.
  Box Delimiter(char32_t c, double height, double depth, MathStyle style) {
    Box box;
    const double axis = C(MC::AxisHeight, style);
    const double half = std::max(height - axis, depth + axis);
    const double total = std::max(2 * half * kDelimiterFactor, 2 * half - kDelimiterShortfall);
    if (c == 0) {
      box.width = kNullDelimiter;
      box.marks.delimiters.push_back({Size(style), 0, height, depth, axis, 0});
      return box;
    }
    const Box grown = Grown(c, total, Size(style));
    // Centred on the axis.
    const double shift = (grown.height - grown.depth) / 2 - axis;
    box.Place(grown, 0, shift);
    box.width = grown.width;
    box.marks.delimiters.push_back(
        {Size(style), c, height, depth, axis, grown.height + grown.depth});
    return box;
  }

  Box Fenced(char32_t open, const Box& content, char32_t close, MathStyle style) {
    Box box;
    const Box left = Delimiter(open, content.height, content.depth, style);
    box.Place(left, 0, 0);
    box.Place(content, left.width, 0);
    const Box right = Delimiter(close, content.height, content.depth, style);
    box.Place(right, left.width + content.width, 0);
    box.width = left.width + content.width + right.width;
    return box;
  }

  // TeX's rule 11, with the MATH table's gap, rule and extra ascender; a degree in
  // scriptscript style raised to its share of the sign's height.
  Box Radical(const content::Element& e, MathStyle style) {
    const Box radicand = List(e.first, style.Cramped());
    const double thickness = C(MC::RadicalRuleThickness, style);
    double gap =
        C(style.Display() ? MC::RadicalDisplayStyleVerticalGap : MC::RadicalVerticalGap, style);
    const double needed = radicand.height + radicand.depth + gap + thickness;
    const Box sign = Grown(U'√', needed, Size(style));
    const double signTotal = sign.height + sign.depth;
    if (signTotal > needed) {
      gap += (signTotal - needed) / 2;
    }
    const double top = radicand.height + gap + thickness;  // the rule's top above the baseline
    Box box;
    double x = 0;
    if (!e.second.empty()) {
      const Box degree = List(e.second, {3, false});
      const double raise = math_.Constant(MC::RadicalDegreeBottomRaisePercent) / 100.0 * signTotal -
                           (signTotal - top) + degree.depth;
      x += C(MC::RadicalKernBeforeDegree, style);
      box.Place(degree, x, -raise);
      x = std::max(0.0, x + degree.width + C(MC::RadicalKernAfterDegree, style));
    }
    box.Place(sign, x, sign.height - top);
    x += sign.width;
    box.AddRule(QRectF(x, -top, radicand.width, thickness));
    box.Place(radicand, x, 0);
    box.width = x + radicand.width;
    box.height = std::max(box.height, top + C(MC::RadicalExtraAscender, style));
    box.marks.radicals.push_back({Size(style), style.Display(), gap, thickness,
                                  radicand.height + radicand.depth, signTotal});
    return box;
  }

  Box Accent(const content::Element& e, MathStyle style) {
    const Box base = List(e.first, style.Cramped());
    Box box;
    if (e.character == U'\u0305') {
      // A bar over the base (TeX's rule 9).
      const double gap = C(MC::OverbarVerticalGap, style);
      const double thickness = C(MC::OverbarRuleThickness, style);
      box.Place(base, 0, 0);
      box.AddRule(QRectF(0, -(base.height + gap + thickness), base.width, thickness));
      box.width = base.width;
      box.height = base.height + gap + thickness + C(MC::OverbarExtraAscender, style);
      return box;
    }
    // An accent glyph, over the base's attachment point, raised by what the base stands taller
    // than the height accents are drawn for (TeX's rule 12).
    const GlyphMetrics& m = fonts_.Metrics(Face::Math, e.character);
    const Box accent = GlyphBox(Face::Math, m, Size(style));
    const double baseX = base.character && base.hasAccentX ? base.accentX : base.width / 2;
    const double accentX = accent.hasAccentX ? accent.accentX : accent.width / 2;
    const double raise = std::max(0.0, base.height - C(MC::AccentBaseHeight, style));
    box.Place(base, 0, 0);
    box.Place(accent, baseX - accentX, -raise);
    box.width = base.width;
    return box;
  }

  // A system: a brace before rows of one or two columns, each set left, in text style, on
  // struts of LaTeX's array, the whole centred on the axis.
  Box System(const content::Element& e, MathStyle style) {
    const MathStyle cellStyle{1, style.cramped};
    std::vector<std::vector<Box>> cells;
    double columns[2] = {0, 0};
    for (const auto& row : e.rows) {
      cells.emplace_back();
      for (std::size_t c = 0; c < row.size() && c < 2; ++c) {
        cells.back().push_back(List(row[c], cellStyle));
        columns[c] = std::max(columns[c], cells.back().back().width);
      }
    }
    Box array;
    double y = 0;
    for (std::size_t r = 0; r < cells.size(); ++r) {
      double height = kStrutHeight;
      double depth = kStrutDepth;
      for (const Box& cell : cells[r]) {
        height = std::max(height, cell.height);
        depth = std::max(depth, cell.depth);
      }
      y += r == 0 ? 0 : height;
      double x = 0;
      for (std::size_t c = 0; c < cells[r].size(); ++c) {
        array.Place(cells[r][c], x, y);
        x += columns[c] + kColumnGap;
      }
      if (r == 0) {
        array.height = std::max(array.height, height);
      }
      array.depth = std::max(array.depth, y + depth);
      y += depth;
    }
    array.width = columns[0] + (columns[1] > 0 ? kColumnGap + columns[1] : 0);
    // Centred on the axis.
    const double shift = (array.height - array.depth) / 2 - C(MC::AxisHeight, style);
    Box centred;
    centred.Place(array, 0, shift);
    centred.width = array.width;
    return Fenced(U'{', centred, 0, style);
  }

  FormulaFonts& fonts_;
  const MathTable& math_;
  double upem_ = 1000;
  double scriptSize_ = 0.7;
  double scriptScriptSize_ = 0.5;
};

}  // namespace

FormulaPicture LayoutTex(const content::Formula& formula, bool display) {
  TexLayouter layouter;
  Box box = layouter.List(formula.line, MathStyle{display ? 0 : 1, false});
  FormulaPicture picture;
  picture.glyphs = std::move(box.glyphs);
  picture.rules = std::move(box.rules);
  picture.ink = box.ink;
  picture.width = box.width;
  picture.height = box.height;
  picture.depth = box.depth;
  picture.tex = std::move(box.marks);
  picture.frame = Unite(QRectF(0, -box.height, box.width, box.height + box.depth), box.ink);
  return picture;
}

}  // namespace formula
