#include "FormulaFonts.h"

#ifndef _WIN32
#include <fontconfig/fontconfig.h>
#endif
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <algorithm>
#include <cmath>

// The fonts live in a static library's resources, which must be registered by name.
static void InitFontResources() {
  Q_INIT_RESOURCE(fonts);
}

namespace forms {

namespace {

void EnsureResources() {
  static const bool done = (InitFontResources(), true);
  (void)done;
}

// The font file as stored in the program, without a copy: the resources are uncompressed.
QByteArray ReadResource(const char* path) {
  EnsureResources();
  QResource resource(QString::fromLatin1(path));
  if (!resource.isValid() || resource.compressionAlgorithm() != QResource::NoCompression) {
    qFatal("embedded font %s is missing", path);
  }
  return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                 static_cast<qsizetype>(resource.size()));
}

}  // namespace

FormulaFonts& FormulaFonts::Instance() {
  static FormulaFonts fonts;
  return fonts;
}

FormulaFonts::FormulaFonts() {
  const char* paths[kFaceCount] = {":/fonts/LiberationSerif-Regular.ttf",
                                   ":/fonts/LiberationSerif-Italic.ttf", ":/fonts/DejaVuSerif.ttf"};
  for (int i = 0; i < kFaceCount; ++i) {
    fonts_[static_cast<std::size_t>(i)] =
        QRawFont(ReadResource(paths[i]), kReferencePixels, QFont::PreferNoHinting);
  }
}

const GlyphMetrics& FormulaFonts::Metrics(Face face, char32_t character) {
  auto& cache = cache_[static_cast<std::size_t>(face)];
  const auto found = cache.find(character);
  if (found != cache.end()) {
    return found->second;
  }
  const QRawFont& raw = Raw(face);
  const char32_t text[1] = {character};
  const QList<quint32> glyphs = raw.glyphIndexesForString(QString::fromUcs4(text, 1));
  GlyphMetrics metrics;
  if (!glyphs.isEmpty()) {
    metrics.glyph = glyphs.front();
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs);
    metrics.advance = advances.front().x() / kReferencePixels;
    const QRectF ink = raw.boundingRect(metrics.glyph);
    metrics.ink = QRectF(ink.x() / kReferencePixels, ink.y() / kReferencePixels,
                         ink.width() / kReferencePixels, ink.height() / kReferencePixels);
  }
  return cache.emplace(character, metrics).first->second;
}

const FormulaFonts::Bitmap& FormulaFonts::GlyphBitmap(Face face, quint32 glyph, double width,
                                                      double height, int phase) {
  // Sizes in 1/64 pixel: 20 bits each, then the phase, the glyph and the face.
  const auto w64 = static_cast<quint64>(std::clamp(std::round(width * 64), 1.0, 1048575.0));
  const auto h64 = static_cast<quint64>(std::clamp(std::round(height * 64), 1.0, 1048575.0));
  const quint64 key = (w64 << 44) | (h64 << 24) | (static_cast<quint64>(phase) << 18) |
                      (static_cast<quint64>(glyph & 0xFFFF) << 2) | static_cast<quint64>(face);
  auto found = bitmaps_.find(key);
  if (found != bitmaps_.end()) {
    return found->second;
  }
  const double scaleX = static_cast<double>(w64) / 64 / kReferencePixels;
  const double scaleY = static_cast<double>(h64) / 64 / kReferencePixels;
  const QPainterPath path =
      QTransform(scaleX, 0, 0, scaleY, static_cast<double>(phase) / kPhases, 0)
          .map(fonts_[static_cast<std::size_t>(face)].pathForGlyph(glyph));
  const QRect bounds = path.boundingRect().toAlignedRect();  // antialiasing stays inside
  // Coverage only: a byte a pixel, painted in the pen's colour.
  Bitmap bitmap{QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_Alpha8),
                bounds.topLeft()};
  bitmap.image.fill(0);
  {
    QPainter painter(&bitmap.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-bounds.topLeft());
    painter.fillPath(path, Qt::black);
  }
  // An image keeps the paint engine it was painted with; a copy holds only the pixels.
  bitmap.image = bitmap.image.copy();
  return bitmaps_.emplace(key, std::move(bitmap)).first->second;
}

void RegisterWindowFont(bool bold, bool italic) {
  static bool registered[2][2] = {};
  if (registered[bold][italic]) {
    return;
  }
  registered[bold][italic] = true;
  // Only "Далее" is bold (and italic); other bold text is drawn emboldened from the regular face.
  static const char* const kPaths[2][2] = {
      {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Regular.ttf"},
      {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-BoldItalic.ttf"}};
  QFontDatabase::addApplicationFontFromData(ReadResource(kPaths[bold][italic]));
}

void UseEmbeddedFontsOnly() {
#ifndef _WIN32
  if (FcConfig* empty = FcConfigCreate()) {
    FcConfigSetCurrent(empty);
  }
#endif  // Windows has no fontconfig; its font database is read only when asked
}

}  // namespace forms
