#pragma once

#include <QImage>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>

#include "MathTable.h"

#include <array>
#include <optional>
#include <unordered_map>

namespace formula {

// The faces formulas are set in: the bank's text face upright and italic (upright also for
// \text{…}), its bracket pieces, and the math face of TeX's formulas.
enum class Face { Upright, Italic, Pieces, Math };
inline constexpr int kFaceCount = 4;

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

  // A face; the math face is loaded when first asked for, so the built-in test never loads it.
  const QRawFont& Raw(Face face);
  const GlyphMetrics& Metrics(Face face, char32_t character);
  // The metrics of a glyph by its index, for the math face's variants and parts.
  const GlyphMetrics& GlyphMetricsOf(Face face, quint32 glyph);
  // The math face's MATH table, read once.
  const MathTable& Math();

  // A glyph rasterised once at a size in device pixels (an em `width` wide and `height` tall,
  // so each axis scales on its own) and at a quarter-pixel horizontal phase; repaints only blit
  // it. Qt's own glyph cache keeps few scaled sizes and rasterises again past 64 pixels.
  struct Bitmap {
    QImage image;   // coverage
    QPoint offset;  // of the image's top left from the glyph origin, whole pixels
  };
  static constexpr int kPhases = 4;
  const Bitmap& GlyphBitmap(Face face, quint32 glyph, double width, double height, int phase);
  // A glyph's outline at the reference size and its bounds, made once.
  struct Shape {
    QPainterPath path;
    QRectF bounds;
  };
  const Shape& Outline(Face face, quint32 glyph);

 private:
  FormulaFonts();
  std::array<QRawFont, kFaceCount> fonts_;
  std::array<std::unordered_map<char32_t, GlyphMetrics>, kFaceCount> cache_;
  std::array<std::unordered_map<quint32, GlyphMetrics>, kFaceCount> glyphCache_;
  std::optional<MathTable> math_;
  std::unordered_map<quint64, Bitmap> bitmaps_;
  std::unordered_map<quint64, Shape> outlines_;
};

}  // namespace formula
