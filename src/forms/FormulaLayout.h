#pragma once

#include <QRectF>

#include <vector>

#include "FormulaFonts.h"
#include "content/Formula.h"

namespace forms {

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
inline constexpr double kMargin = 0.045;  // share of each side; keeps ink off an option frame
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
  QRectF base, script;
  double scriptBaseline;  // y of the exponent's baseline (negative: above)
  double baseBaseline;
  double size;
};
struct FenceMark {
  QRectF left, right, content;
  bool growing;
};

// A formula laid out once, in ems; painting only scales it.
struct FormulaPicture {
  std::vector<PlacedGlyph> glyphs;
  std::vector<QRectF> rules;  // fraction bars
  QRectF ink;                 // tight bounds of everything drawn
  QRectF frame;               // ink plus margins: what is mapped onto the container

  std::vector<FractionMark> fractions;
  std::vector<ExponentMark> exponents;
  std::vector<FenceMark> fences;
};

FormulaPicture LayoutFormula(const content::Formula& formula);

// The laid-out picture of a formula of the question bank, made on first use.
const FormulaPicture& PictureOf(const content::Formula& formula);

}  // namespace forms
