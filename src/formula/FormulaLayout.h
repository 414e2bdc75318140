#pragma once

#include <QRectF>

#include <vector>

#include "FormulaFonts.h"
#include "content/Formula.h"

namespace formula {

// Layout figures, in ems of the full size, after TeX's display-style rules.
namespace layout {
inline constexpr double kScriptSize = 7.0 / 12.0;      // exponents, 224 of 384 units
inline constexpr double kBarThickness = 16.0 / 384.0;  // fraction bar
inline constexpr double kBarClearance = 3.0;           // gaps around the bar, in bars
inline constexpr double kNumeratorShift = 0.68;        // numerator baseline above the baseline
inline constexpr double kDenominatorShift = 0.69;      // denominator baseline below it
inline constexpr double kFractionSide = 0.12;          // space on each side of a fraction
inline constexpr double kScriptRaise = 0.363;          // least raise of an exponent
inline constexpr double kScriptRaiseInDenominator = 0.289;
inline constexpr double kScriptDrop = 0.386;       // below the base's top, in script ems
inline constexpr double kScriptClearance = 0.108;  // exponent bottom above the baseline
inline constexpr double kScriptSpace = 0.05;       // after an exponent
inline constexpr double kBinarySpace = 0.222;      // each side of + − :
inline constexpr double kRelationSpace = 0.278;    // each side of =
inline constexpr double kDelimiterFactor = 0.901;
inline constexpr double kDelimiterShortfall = 0.5;
inline constexpr double kMaxStretchedParen = 2.4;  // taller fences are built from pieces
inline constexpr double kPieceOverlap = 0.02;      // pieces overlap so no seam shows
inline constexpr double kSideMargin = 0.15;        // left and right of the advance widths
inline constexpr double kInkMargin = 0.08;         // where ink reaches past the line, beyond it
inline constexpr double kLineTolerance = 0.03;     // ink this close past the line keeps it
inline constexpr double kLineDepthPad = 0.07;      // below the descent, so parentheses stay clear
inline constexpr double kNestedFenceGrowth = 0.1;  // an outer growing pair past an inner one
}  // namespace layout

// One glyph of a laid-out formula, in ems, y downwards from the baseline.
struct PlacedGlyph {
  Face face;
  quint32 glyph;
  double x;
  double y;
  double size;      // 1 for full size, kScriptSize for exponents
  double stretchY;  // vertical stretch of a growing parenthesis
  QRectF ink;
};

// Where the parts of a structure landed, for checking the layout.
struct FractionMark {
  QRectF numerator, bar, denominator;
};
struct ExponentMark {
  QRectF base, script;    // base: the character or box the exponent is raised against
  double scriptBaseline;  // y of the exponent's baseline (negative: above)
  double baseBaseline;
  double size;
  bool afterBox;           // raised against growing parentheses, not a character
  char32_t baseCharacter;  // the character before it, when not a box
};
struct FenceMark {
  QRectF left, right, content;
  bool growing;
};

// What TeX's rules decided for each structure of a TeX formula, in ems of the full size, for
// checking the layout against the MATH table's constants.
struct TexFractionMark {
  double size;              // of the fraction's style: 1, script or scriptscript
  bool display;             // set in display style
  double numeratorShift;    // numerator baseline above the baseline
  double denominatorShift;  // denominator baseline below it
  double numeratorDepth;    // of the numerator's box
  double denominatorHeight;
  double axis;       // the bar's middle above the baseline
  double thickness;  // the bar's
};
struct TexScriptMark {
  double size;  // of the nucleus's style
  bool cramped;
  bool characterNucleus;  // a single character, whose scripts are set by fixed shifts only
  bool hasSuperscript, hasSubscript;
  double superscriptShift;  // its baseline above the nucleus's
  double subscriptShift;    // below it
  double superscriptDepth, subscriptHeight;
  double nucleusHeight, nucleusDepth;
};
struct TexRadicalMark {
  double size;
  bool display;
  double gap;            // from the radicand's top to the rule's bottom
  double thickness;      // of the rule
  double radicandTotal;  // the radicand's height and depth
  double signTotal;      // the sign's, which covers them
};
struct TexDelimiterMark {
  double size;
  char32_t delimiter;                  // 0 for none (\left.)
  double contentHeight, contentDepth;  // what the delimiter covers
  double axis;
  double total;  // the delimiter's height and depth
};
struct TexMarks {
  std::vector<TexFractionMark> fractions;
  std::vector<TexScriptMark> scripts;
  std::vector<TexRadicalMark> radicals;
  std::vector<TexDelimiterMark> delimiters;
};

// A formula laid out once, in ems; painting only scales it.
struct FormulaPicture {
  std::vector<PlacedGlyph> glyphs;
  std::vector<QRectF> rules;  // fraction bars
  QRectF ink;                 // tight bounds of everything drawn
  // The formula's own box, what is mapped onto the container: the line's full height (the
  // text face's ascent and descent), grown only where ink reaches past it, and the advance
  // widths with a margin at each side. One-line formulas share one height and baseline.
  QRectF frame;

  std::vector<FractionMark> fractions;
  std::vector<ExponentMark> exponents;
  std::vector<FenceMark> fences;

  // A TeX formula's box: its advance width and its height and depth about the baseline, which
  // is y = 0, for setting it on a line of text; and what TeX's rules decided.
  double width = 0;
  double height = 0;
  double depth = 0;
  TexMarks tex;
};

// Lays out a formula of the bank by the bank's rules, or a TeX formula by TeX's (in display
// style, as between $$ and $$).
FormulaPicture LayoutFormula(const content::Formula& formula);

// A TeX formula in display or text style: the box's frame is its width, height and depth, grown
// where ink reaches past them.
FormulaPicture LayoutTex(const content::Formula& formula, bool display = true);

// The laid-out picture of a formula of the question bank, made on first use.
const FormulaPicture& PictureOf(const content::Formula& formula);

}  // namespace formula
