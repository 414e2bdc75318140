#pragma once

#include <QByteArray>

#include <array>
#include <unordered_map>
#include <vector>

namespace formula {

// The constants of an OpenType MATH table, in the table's order, in font units (the two
// percentages as they stand).
enum class MathConstant {
  ScriptPercentScaleDown,
  ScriptScriptPercentScaleDown,
  DelimitedSubFormulaMinHeight,
  DisplayOperatorMinHeight,
  MathLeading,
  AxisHeight,
  AccentBaseHeight,
  FlattenedAccentBaseHeight,
  SubscriptShiftDown,
  SubscriptTopMax,
  SubscriptBaselineDropMin,
  SuperscriptShiftUp,
  SuperscriptShiftUpCramped,
  SuperscriptBottomMin,
  SuperscriptBaselineDropMax,
  SubSuperscriptGapMin,
  SuperscriptBottomMaxWithSubscript,
  SpaceAfterScript,
  UpperLimitGapMin,
  UpperLimitBaselineRiseMin,
  LowerLimitGapMin,
  LowerLimitBaselineDropMin,
  StackTopShiftUp,
  StackTopDisplayStyleShiftUp,
  StackBottomShiftDown,
  StackBottomDisplayStyleShiftDown,
  StackGapMin,
  StackDisplayStyleGapMin,
  StretchStackTopShiftUp,
  StretchStackBottomShiftDown,
  StretchStackGapAboveMin,
  StretchStackGapBelowMin,
  FractionNumeratorShiftUp,
  FractionNumeratorDisplayStyleShiftUp,
  FractionDenominatorShiftDown,
  FractionDenominatorDisplayStyleShiftDown,
  FractionNumeratorGapMin,
  FractionNumDisplayStyleGapMin,
  FractionRuleThickness,
  FractionDenominatorGapMin,
  FractionDenomDisplayStyleGapMin,
  SkewedFractionHorizontalGap,
  SkewedFractionVerticalGap,
  OverbarVerticalGap,
  OverbarRuleThickness,
  OverbarExtraAscender,
  UnderbarVerticalGap,
  UnderbarRuleThickness,
  UnderbarExtraDescender,
  RadicalVerticalGap,
  RadicalDisplayStyleVerticalGap,
  RadicalRuleThickness,
  RadicalExtraAscender,
  RadicalKernBeforeDegree,
  RadicalKernAfterDegree,
  RadicalDegreeBottomRaisePercent,
  Count
};

// One larger form of a glyph, or one part of an assembly, as the MATH table gives them.
struct GlyphVariant {
  quint32 glyph = 0;
  int advance = 0;  // along the direction of growth, font units
};
struct GlyphPart {
  quint32 glyph = 0;
  int startConnector = 0;
  int endConnector = 0;
  int fullAdvance = 0;
  bool extender = false;
};
struct GlyphConstruction {
  std::vector<GlyphVariant> variants;  // smallest first, the glyph itself among them
  std::vector<GlyphPart> parts;        // bottom to top, or left to right; empty for none
};

// An OpenType MATH table read from its bytes: constants, italic corrections, accent
// attachments, and the vertical and horizontal constructions of the signs that grow.
class MathTable {
 public:
  MathTable() = default;
  // An empty or malformed table leaves ok() false.
  explicit MathTable(const QByteArray& table);

  bool ok() const { return ok_; }
  int Constant(MathConstant c) const { return constants_[static_cast<std::size_t>(c)]; }
  int MinConnectorOverlap() const { return minConnectorOverlap_; }
  int ItalicCorrection(quint32 glyph) const;              // 0 when the table gives none
  bool TopAccentAttachment(quint32 glyph, int& x) const;  // false when the table gives none
  const GlyphConstruction* Vertical(quint32 glyph) const;
  const GlyphConstruction* Horizontal(quint32 glyph) const;

  // The forms a face draws for script and scriptscript sizes (its GSUB table's "ssty"
  // alternates), read from that table; `level` 1 for script, 2 for scriptscript.
  void ReadScriptForms(const QByteArray& gsub);
  quint32 ScriptForm(quint32 glyph, int level) const;

 private:
  bool ok_ = false;
  std::array<int, static_cast<std::size_t>(MathConstant::Count)> constants_{};
  int minConnectorOverlap_ = 0;
  std::unordered_map<quint32, int> italics_;
  std::unordered_map<quint32, int> accents_;
  std::unordered_map<quint32, GlyphConstruction> vertical_;
  std::unordered_map<quint32, GlyphConstruction> horizontal_;
  std::unordered_map<quint32, std::vector<quint32>> scriptForms_;
};

}  // namespace formula
