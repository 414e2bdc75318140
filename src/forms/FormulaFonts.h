#pragma once

#include <QFont>
#include <QImage>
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

  // The face at a vertical size in pixels, widened or narrowed to stretch percent, for painting
  // without a scaling transform, so that Qt's glyph caches serve every container size.
  struct SizedFont {
    QRawFont raw;
    bool sameGlyphs;  // the painting face is the embedded one, so its glyph indexes hold
  };
  const SizedFont& Sized(Face face, double pixels, int stretch);

  // A glyph of the embedded face rasterised once: `pixels` tall per em, widened to stretch
  // percent, in device pixels. Qt rasterises glyphs past 64 pixels again at every paint.
  struct Bitmap {
    QImage image;
    QPoint offset;  // of the image's top left from the glyph origin
  };
  const Bitmap& LargeGlyph(Face face, quint32 glyph, double pixels, int stretch);

 private:
  FormulaFonts();
  std::array<QRawFont, kFaceCount> fonts_;
  std::array<std::unordered_map<char32_t, GlyphMetrics>, kFaceCount> cache_;
  std::array<QFont, kFaceCount> families_;
  double pointsPerPixel_ = 0.75;
  std::unordered_map<quint64, SizedFont> sized_;
  std::unordered_map<quint64, Bitmap> large_;
};

// Makes the embedded window faces (Liberation Sans) known to Qt; safe to call more than once.
void RegisterWindowFonts();

}  // namespace forms
