#include "FormulaFonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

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

QByteArray ReadResource(const char* path) {
  EnsureResources();
  QFile file(QString::fromLatin1(path));
  if (!file.open(QIODevice::ReadOnly)) {
    qFatal("embedded font %s is missing", path);
  }
  return file.readAll();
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
    const QByteArray data = ReadResource(paths[i]);
    fonts_[static_cast<std::size_t>(i)] = QRawFont(data, kReferencePixels, QFont::PreferNoHinting);
    const int id = QFontDatabase::addApplicationFontFromData(data);
    QFont font(QFontDatabase::applicationFontFamilies(id).value(0));
    font.setItalic(i == static_cast<int>(Face::Italic));
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferAntialias));
    families_[static_cast<std::size_t>(i)] = font;
  }
  // Fonts are sized in points; find how many go to a pixel here.
  QFont probe = families_[0];
  probe.setPointSizeF(72);
  const double pixels = QRawFont::fromFont(probe).pixelSize();
  if (pixels > 0) {
    pointsPerPixel_ = 72.0 / pixels;
  }
}

const FormulaFonts::SizedFont& FormulaFonts::Sized(Face face, double pixels, int stretch) {
  // Sizes in 1/64 pixel, as font engines keep them.
  const auto size64 = static_cast<quint64>(std::max(1.0, std::round(pixels * 64)));
  const quint64 key =
      (size64 << 16) | (static_cast<quint64>(stretch) << 2) | static_cast<quint64>(face);
  auto found = sized_.find(key);
  if (found == sized_.end()) {
    QFont font = families_[static_cast<std::size_t>(face)];
    font.setPointSizeF(static_cast<double>(size64) / 64 * pointsPerPixel_);
    font.setStretch(stretch);
    QRawFont raw = QRawFont::fromFont(font);
    const QRawFont& embedded = fonts_[static_cast<std::size_t>(face)];
    const bool same = raw.fontTable("cmap") == embedded.fontTable("cmap") &&
                      raw.fontTable("maxp") == embedded.fontTable("maxp");
    found = sized_.emplace(key, SizedFont{raw, same}).first;
  }
  return found->second;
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

const FormulaFonts::Bitmap& FormulaFonts::LargeGlyph(Face face, quint32 glyph, double pixels,
                                                     int stretch) {
  const auto size64 = static_cast<quint64>(std::max(1.0, std::round(pixels * 64)));
  const quint64 key = (size64 << 40) | (static_cast<quint64>(stretch) << 28) |
                      (static_cast<quint64>(glyph) << 2) | static_cast<quint64>(face);
  auto found = large_.find(key);
  if (found != large_.end()) {
    return found->second;
  }
  const double scaleY = static_cast<double>(size64) / 64 / kReferencePixels;
  const double scaleX = scaleY * stretch / 100.0;
  const QPainterPath path = QTransform::fromScale(scaleX, scaleY)
                                .map(fonts_[static_cast<std::size_t>(face)].pathForGlyph(glyph));
  const QRect bounds = path.boundingRect().toAlignedRect().adjusted(-1, -1, 1, 1);
  Bitmap bitmap{QImage(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                bounds.topLeft()};
  bitmap.image.fill(Qt::transparent);
  {
    QPainter painter(&bitmap.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-bounds.topLeft());
    painter.fillPath(path, Qt::black);
  }
  return large_.emplace(key, std::move(bitmap)).first->second;
}

void RegisterWindowFonts() {
  static const bool registered = [] {
    EnsureResources();
    for (const char* path :
         {":/fonts/LiberationSans-Regular.ttf", ":/fonts/LiberationSans-Bold.ttf",
          ":/fonts/LiberationSans-BoldItalic.ttf"}) {
      QFontDatabase::addApplicationFont(QString::fromLatin1(path));
    }
    return true;
  }();
  (void)registered;
}

}  // namespace forms
