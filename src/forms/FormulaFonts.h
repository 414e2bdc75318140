#pragma once

#include <QRawFont>
#include <QRectF>

#include <array>
#include <unordered_map>

namespace forms {

// The faces formulas are set in.
enum class Face { Upright, Italic, Pieces };
inline constexpr int kFaceCount = 3;

// Metrics of one glyph in ems of its face.
struct GlyphMetrics {
  quint32 glyph = 0;
  double advance = 0;
  QRectF ink;  // y grows downwards from the baseline
};

// The embedded formula faces, loaded once, with a cache of glyph metrics.
class FormulaFonts {
 public:
  static constexpr double kReferencePixels = 100.0;  // pixel size the raw fonts are loaded at

  static FormulaFonts& Instance();

  const QRawFont& Raw(Face face) const { return fonts_[static_cast<std::size_t>(face)]; }
  const GlyphMetrics& Metrics(Face face, char32_t character);

 private:
  FormulaFonts();
  std::array<QRawFont, kFaceCount> fonts_;
  std::array<std::unordered_map<char32_t, GlyphMetrics>, kFaceCount> cache_;
};

// Makes the embedded window faces (Liberation Sans) known to Qt; safe to call more than once.
void RegisterWindowFonts();

}  // namespace forms
