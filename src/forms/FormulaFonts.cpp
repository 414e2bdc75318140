#include "FormulaFonts.h"

#include <QFile>
#include <QFontDatabase>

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
