/*
 * Loads the embedded font faces and caches what formulas need from them: glyph metrics in ems,
 * outlines and coverage bitmaps. A lookup finds its entry by key or makes it from the raw font,
 * which is loaded on first use at one reference size and scaled from there. A bitmap starts from
 * the cached outline, which is flattened into edges and turned into coverage. The caches have no
 * lock, so calls must not overlap on several threads. Returned references stay valid because
 * entries are not removed and unordered_map does not move its elements.
 */
#include "FormulaFonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <algorithm>
#include <cmath>
#include <vector>

// The fonts live in a static library's resources, which must be registered by name.
static void InitFontResources() {
  Q_INIT_RESOURCE(formula_fonts);
}

namespace formula {

namespace {

// Coverage of an outline filled by the nonzero rule, the exact area of each pixel inside it,
// as Qt's raster engine computes it, but on the calling thread: Qt's engine hands the spans of
// a large fill to its thread pool, which costs more than it saves for one glyph. Each edge adds
// its signed area to the cells it crosses; a running sum along each row gives the coverage.
class CoverageRaster {
 public:
  // Two spare cells end each row. An edge clamped to the right border has x0i = width_, and its
  // step writes row[x0i] and row[x0i + 1], the second of them at width_ + 1.
  CoverageRaster(int width, int height)
      : width_(width),
        height_(height),
        stride_(width + 2),
        cells_(static_cast<std::size_t>(stride_) * static_cast<std::size_t>(height), 0.0f) {}

  // Adds one directed edge, in bitmap pixels. In each row it crosses, the signed height d is
  // spread over the cells so that the running sum goes from 0 to d across the pixels the edge
  // passes and stays at d to the right of them. Only a closed contour brings the sum back to zero.
  void Line(QPointF p0, QPointF p1) {
    if (std::abs(p0.y() - p1.y()) < 1e-9) {
      return;
    }
    float dir = 1;
    if (p0.y() > p1.y()) {
      std::swap(p0, p1);
      dir = -1;
    }
    const double dxdy = (p1.x() - p0.x()) / (p1.y() - p0.y());
    double x = p0.x();
    int y = static_cast<int>(std::floor(p0.y()));
    // Starts at the top border, with x moved along the edge to where y is 0. Parts above or below
    // the bitmap are dropped, since they touch no row.
    if (y < 0) {
      x -= p0.y() * dxdy;
      y = 0;
    }
    const int last = std::min(height_, static_cast<int>(std::ceil(p1.y())));
    for (; y < last; ++y) {
      float* row = &cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_)];
      const double dy = std::min(y + 1.0, p1.y()) - std::max(static_cast<double>(y), p0.y());
      const double xnext = x + dxdy * dy;
      const auto d = static_cast<float>(dy * dir);
      // Clamping to the left border puts the whole height of an edge beyond it into cell 0, so the
      // pixels to its right are still filled. An edge beyond the right border lands in the spare
      // cells, which Image does not read.
      const double x0 = std::clamp(std::min(x, xnext), 0.0, static_cast<double>(width_));
      const double x1 = std::clamp(std::max(x, xnext), 0.0, static_cast<double>(width_));
      const double x0floor = std::floor(x0);
      const int x0i = static_cast<int>(x0floor);
      const double x1ceil = std::ceil(x1);
      const int x1i = static_cast<int>(x1ceil);
      if (x1i <= x0i + 1) {
        // Within one pixel: split by where the edge crosses it on average.
        const auto mid = static_cast<float>(0.5 * (x0 + x1) - x0floor);
        row[x0i] += d - d * mid;
        row[x0i + 1] += d * mid;
      } else {
        // The edge crosses several pixels: a0 is the triangle it covers in the first, am the one
        // it leaves open in the last, as shares of d. From x0 = 0.5 to x1 = 2.5 with d = 1, s is
        // 0.5 and the cells get 0.0625, 0.4375, 0.4375 and 0.0625, whose running sum is 0.0625,
        // 0.5, 0.9375 and 1.
        const double s = 1.0 / (x1 - x0);
        const double x0f = x0 - x0floor;
        const double a0 = 0.5 * s * (1 - x0f) * (1 - x0f);
        const double x1f = x1 - x1ceil + 1;
        const double am = 0.5 * s * x1f * x1f;
        row[x0i] += static_cast<float>(d * a0);
        if (x1i == x0i + 2) {
          row[x0i + 1] += static_cast<float>(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - x0f);
          row[x0i + 1] += static_cast<float>(d * (a1 - a0));
          for (int xi = x0i + 2; xi < x1i - 1; ++xi) {
            row[xi] += static_cast<float>(d * s);
          }
          const double a2 = a1 + (x1i - x0i - 3) * s;
          row[x1i - 1] += static_cast<float>(d * (1 - a2 - am));
        }
        row[x1i] += static_cast<float>(d * am);
      }
      x = xnext;
    }
  }

  // One byte of coverage a pixel. Each row is a running sum; four rows are summed side by
  // side, so that one row's additions need not wait for each other.
  QImage Image() const {
    if (width_ <= 0 || height_ <= 0) {
      return QImage();
    }
    QImage image(width_, height_, QImage::Format_Alpha8);
    const auto rowAt = [this](int y) {
      return &cells_[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_)];
    };
    // The sign depends on the direction of the contour, so the absolute value counts, and
    // overlapping contours are capped at full coverage. A sum of 0.5 gives 127.5 + 0.5 = 128.
    const auto level = [](float sum) {
      return static_cast<uchar>(std::min(1.0f, std::abs(sum)) * 255.0f + 0.5f);
    };
    int y = 0;
    for (; y + 4 <= height_; y += 4) {
      const float* r0 = rowAt(y);
      const float* r1 = rowAt(y + 1);
      const float* r2 = rowAt(y + 2);
      const float* r3 = rowAt(y + 3);
      uchar* o0 = image.scanLine(y);
      uchar* o1 = image.scanLine(y + 1);
      uchar* o2 = image.scanLine(y + 2);
      uchar* o3 = image.scanLine(y + 3);
      float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (int x = 0; x < width_; ++x) {
        s0 += r0[x];
        s1 += r1[x];
        s2 += r2[x];
        s3 += r3[x];
        o0[x] = level(s0);
        o1[x] = level(s1);
        o2[x] = level(s2);
        o3[x] = level(s3);
      }
    }
    for (; y < height_; ++y) {
      const float* row = rowAt(y);
      uchar* out = image.scanLine(y);
      float sum = 0;
      for (int x = 0; x < width_; ++x) {
        sum += row[x];
        out[x] = level(sum);
      }
    }
    return image;
  }

 private:
  int width_;
  int height_;
  int stride_;
  std::vector<float> cells_;
};

// The path flattened into straight edges much finer than a pixel, and those rasterised.
QImage Rasterise(const QPainterPath& path, const QTransform& scale, const QRect& bounds) {
  CoverageRaster raster(bounds.width(), bounds.height());
  // Scale and translation only, mapped as QTransform maps them.
  const QTransform toBitmap = scale * QTransform::fromTranslate(-bounds.left(), -bounds.top());
  const double m11 = toBitmap.m11();
  const double m22 = toBitmap.m22();
  const double dx = toBitmap.dx();
  const double dy = toBitmap.dy();
  const auto map = [&](const QPainterPath::Element& e) {
    return QPointF(m11 * e.x + dx, m22 * e.y + dy);
  };
  QPointF start;
  QPointF at;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element& e = path.elementAt(i);
    const QPointF p = map(e);
    switch (e.type) {
      case QPainterPath::MoveToElement:
        // The raster needs closed contours, so a new one first closes the one before. At the first
        // element both points are still (0, 0), and Line drops that edge.
        raster.Line(at, start);
        start = at = p;
        break;
      case QPainterPath::LineToElement:
        raster.Line(at, p);
        at = p;
        break;
      case QPainterPath::CurveToElement: {
        const QPointF c1 = p;
        const QPointF c2 = map(path.elementAt(i + 1));
        const QPointF end = map(path.elementAt(i + 2));
        i += 2;
        // Uniform steps whose chords stay within 1/20 pixel of the curve.
        const QPointF dd1 = at - 2 * c1 + c2;
        const QPointF dd2 = c1 - 2 * c2 + end;
        // A bound on the curve's second derivative, from its control points. A chord over 1/n of
        // the curve strays at most bend / (8 * n * n), so a bend of 3 pixels needs sqrt(3 / 0.4) =
        // 2.7, rounded up to 3 steps. A bend of 0 still takes one step.
        const double bend =
            6 * std::max(std::hypot(dd1.x(), dd1.y()), std::hypot(dd2.x(), dd2.y()));
        const int steps =
            std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / (8 * 0.05)))), 1, 256);
        QPointF from = at;
        for (int k = 1; k <= steps; ++k) {
          const double t = static_cast<double>(k) / steps;
          const double u = 1 - t;
          const QPointF to =
              u * u * u * at + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * end;
          raster.Line(from, to);
          from = to;
        }
        at = end;
        break;
      }
      case QPainterPath::CurveToDataElement:
        break;
    }
  }
  raster.Line(at, start);
  return raster.Image();
}

void EnsureResources() {
  static const bool done = (InitFontResources(), true);
  (void)done;
}

// The font file as stored in the program, without a copy: the resources are uncompressed.
QByteArray ReadResource(const char* path) {
  EnsureResources();
  QResource resource(QString::fromLatin1(path));
  // For a compressed resource data() gives the packed bytes, which are no font file, so it ends
  // the program just like a missing one.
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
  // The built-in test's faces at once; the math face of TeX's formulas when first needed.
  Raw(Face::Upright);
  Raw(Face::Italic);
  Raw(Face::Pieces);
}

const QRawFont& FormulaFonts::Raw(Face face) {
  QRawFont& font = fonts_[static_cast<std::size_t>(face)];
  if (!font.isValid()) {
    // In the order of Face, whose value is the index; a new face needs its path at the same place
    // and a larger kFaceCount.
    static const char* const kPaths[kFaceCount] = {":/fonts/serif-regular.ttf",
                                                   ":/fonts/serif-italic.ttf",
                                                   ":/fonts/brackets.ttf", ":/fonts/math.otf"};
    font = QRawFont(ReadResource(kPaths[static_cast<std::size_t>(face)]), kReferencePixels,
                    QFont::PreferNoHinting);
  }
  return font;
}

// Measures the character's glyph at the reference size and divides by that size, so an advance of
// 50 pixels is kept as 0.5 em. Layout multiplies it by the wanted size.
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
  // Without a glyph the metrics stay at zero, and that answer is cached too.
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

const GlyphMetrics& FormulaFonts::GlyphMetricsOf(Face face, quint32 glyph) {
  auto& cache = glyphCache_[static_cast<std::size_t>(face)];
  const auto found = cache.find(glyph);
  if (found != cache.end()) {
    return found->second;
  }
  const QRawFont& raw = Raw(face);
  GlyphMetrics metrics;
  metrics.glyph = glyph;
  const QList<QPointF> advances = raw.advancesForGlyphIndexes(QList<quint32>{glyph});
  metrics.advance = advances.isEmpty() ? 0 : advances.front().x() / kReferencePixels;
  const QRectF ink = raw.boundingRect(glyph);
  metrics.ink = QRectF(ink.x() / kReferencePixels, ink.y() / kReferencePixels,
                       ink.width() / kReferencePixels, ink.height() / kReferencePixels);
  return cache.emplace(glyph, metrics).first->second;
}

const MathTable& FormulaFonts::Math() {
  if (!math_) {
    math_.emplace(Raw(Face::Math).fontTable("MATH"));
    if (!math_->ok()) {
      qFatal("the embedded math face has no usable MATH table");
    }
    math_->ReadScriptForms(Raw(Face::Math).fontTable("GSUB"));
  }
  return *math_;
}

const FormulaFonts::Shape& FormulaFonts::Outline(Face face, quint32 glyph) {
  // Two low bits hold the face, enough for the four there are: glyph 5 of Face::Italic gives 5 * 4
  // + 1 = 21. A fifth face would need another bit, here and in GlyphBitmap.
  const quint64 key = (static_cast<quint64>(glyph) << 2) | static_cast<quint64>(face);
  auto found = outlines_.find(key);
  if (found == outlines_.end()) {
    QPainterPath path = Raw(face).pathForGlyph(glyph);
    const QRectF bounds = path.boundingRect();
    found = outlines_.emplace(key, Shape{std::move(path), bounds}).first;
  }
  return found->second;
}

const FormulaFonts::Bitmap& FormulaFonts::GlyphBitmap(Face face, quint32 glyph, double width,
                                                      double height, int phase) {
  // Sizes in 1/64 pixel: 20 bits each, then the phase, the glyph and the face.
  const auto w64 = static_cast<quint64>(std::clamp(std::round(width * 64), 1.0, 1048575.0));
  const auto h64 = static_cast<quint64>(std::clamp(std::round(height * 64), 1.0, 1048575.0));
  // The phase has bits 18 to 23 and the glyph bits 2 to 17, so a phase must be at least 0 and
  // below 64 to leave its neighbours alone.
  const quint64 key = (w64 << 44) | (h64 << 24) | (static_cast<quint64>(phase) << 18) |
                      (static_cast<quint64>(glyph & 0xFFFF) << 2) | static_cast<quint64>(face);
  auto found = bitmaps_.find(key);
  if (found != bitmaps_.end()) {
    return found->second;
  }
  // The scale comes from the rounded sizes in the key, not from the arguments, so requests that
  // share a key can share the bitmap. A width of 12.5 pixels gives 800 and a scale of 0.125.
  const double scaleX = static_cast<double>(w64) / 64 / kReferencePixels;
  const double scaleY = static_cast<double>(h64) / 64 / kReferencePixels;
  const Shape& shape = Outline(face, glyph);
  const QTransform scale(scaleX, 0, 0, scaleY, static_cast<double>(phase) / kPhases, 0);
  const QRect bounds = scale.mapRect(shape.bounds).toAlignedRect();  // antialiasing stays inside
  if (shape.path.isEmpty() || bounds.isEmpty()) {
    return bitmaps_.emplace(key, Bitmap{QImage(), QPoint()}).first->second;  // a blank glyph
  }
  Bitmap bitmap{Rasterise(shape.path, scale, bounds), bounds.topLeft()};
  return bitmaps_.emplace(key, std::move(bitmap)).first->second;
}

}  // namespace formula
