// The TeX formulas of a list (docs/formulas.tex): a gallery of all of them in one PNG, and a
// comparison with TeX itself (LuaLaTeX with unicode-math and the same embedded faces).
#include "tex_sheet.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "content/TexNotation.h"
#include "formula/FormulaLayout.h"
#include "formula/FormulaPainter.h"

namespace {

struct Entry {
  int number;  // in the list, from 1
  std::string tex;
  content::Formula formula;
};

// Parses the whole list even after an error, so that one run reports each bad formula with its
// line. The result is false if any failed, though `entries` then still holds those that parsed;
// both callers stop in that case.
bool ReadList(const QString& path, std::vector<Entry>& entries) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return false;
  }
  const QByteArray bytes = file.readAll();
  int number = 0;
  bool ok = true;
  for (const content::TexListEntry& e : content::SplitTexList(bytes.toStdString())) {
    // Counted before parsing, so a formula that fails still uses up its number and those after it
    // keep theirs.
    ++number;
    content::TexResult result = content::ParseTex(e.tex);
    if (!result.ok()) {
      std::fprintf(stderr, "%s:%d: %s\n", qPrintable(path), e.line, result.error.c_str());
      ok = false;
      continue;
    }
    entries.push_back({number, e.tex, std::move(result.formula)});
  }
  return ok;
}

// Bounds of the pixels that hold ink, on white: darker than a quarter.
QRect Ink(const QImage& image) {
  // The bounds start inside out, so the first ink pixel sets all four. If none is found, `right`
  // is still -1 and the result is a null rectangle, with width and height 0.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int ink = 255 - qGray(p);
      if (ink > 64) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Takes the values by copy, since it sorts them and the caller's order should stay. An even count
// averages the middle two: 0.9, 1.0, 1.1, 1.4 gives 1.05. An empty list gives 0.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty()      ? 0
         : v.size() % 2 ? v[v.size() / 2]
                        : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Ours, at `pixelsPerEm` on a white page with a margin, and where its baseline fell.
QImage Ours(const formula::FormulaPicture& picture, double pixelsPerEm, double scale,
            double& baseline) {
  constexpr int kMargin = 10;
  const QRectF& f = picture.frame;
  const QSize size(static_cast<int>(std::ceil(f.width() * pixelsPerEm)) + 2 * kMargin,
                   static_cast<int>(std::ceil(f.height() * pixelsPerEm)) + 2 * kMargin);
  // The image has `scale` times the pixels, and the device pixel ratio lets the painter go on
  // working in unscaled units.
  QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  // The frame is in ems, measured from the start of the baseline, so its top is negative for ink
  // above it. With a top of -0.7 at 40 pixels per em, the baseline lands at 10 + 28 = 38.
  const QPointF origin(kMargin - f.left() * pixelsPerEm, kMargin - f.top() * pixelsPerEm);
  formula::PaintFormulaAt(painter, picture, origin, pixelsPerEm);
  // Given in real image pixels, the unit Ink() measures in, hence the factor.
  baseline = origin.y() * scale;
  return image;
}

// The decimal comma as TeX is told it: {,} between a digit and a digit or a period, where the
// program's parser reads a decimal comma.
QString ForTex(const std::string& tex) {
  QString s = QString::fromStdString(tex);
  // TeX sets a bare comma in maths as punctuation, with a space after it; braces take that space
  // away. So "3,14" becomes "3{,}14", while "1, 2" is left alone because a space follows the
  // comma. The lookarounds match without consuming, so only the comma itself is replaced.
  static const QRegularExpression comma(QStringLiteral("(?<=[0-9]),(?=[0-9(]|\\\\overline)"));
  return s.replace(comma, QStringLiteral("{,}"));
}

// False if the resource is missing, the file can't be opened or fewer bytes than asked were
// written. The file closes on return, so its contents are flushed before another program reads it.
bool WriteResource(const char* resource, const QString& path) {
  QResource r(QString::fromLatin1(resource));
  QFile out(path);
  return r.isValid() && out.open(QIODevice::WriteOnly) &&
         out.write(reinterpret_cast<const char*>(r.data()), r.size()) == r.size();
}

}  // namespace

// Lays out every formula first, since column width and row heights depend on all of them, and only
// then creates the image and paints. One formula that fails to parse means no picture at all.
int TexGallery(const QString& list, const QString& output, double scale) {
  std::vector<Entry> entries;
  if (!ReadList(list, entries)) {
    return 1;
  }
  constexpr int kColumns = 3;
  constexpr double kPixelsPerEm = 20;
  constexpr int kPad = 8;
  constexpr int kLabel = 34;
  std::vector<formula::FormulaPicture> pictures;
  int columnWidth = 400;  // as wide as the widest formula needs
  for (const Entry& e : entries) {
    pictures.push_back(formula::LayoutFormula(e.formula));
    columnWidth = std::max(
        columnWidth, static_cast<int>(std::ceil(pictures.back().frame.right() * kPixelsPerEm)) +
                         kLabel + 2 * kPad);
  }
  // Holds one entry more than rowBaselines: the last is the bottom of the last row and so the
  // image height. If the first row reaches 15 above and 5 below its baseline, the baseline is at 8
  // + 8 + 15 = 31 and the next row starts at 8 + 20 + 16 = 44.
  std::vector<int> rowTops{kPad};
  std::vector<double> rowBaselines;
  for (std::size_t i = 0; i < pictures.size(); i += kColumns) {
    double above = 0;
    double below = 0;
    for (std::size_t j = i; j < std::min(pictures.size(), i + kColumns); ++j) {
      // Frame tops are negative above the baseline, so the sign is turned to get a height. Sharing
      // the largest one puts all formulas of a row on one baseline.
      above = std::max(above, -pictures[j].frame.top() * kPixelsPerEm);
      below = std::max(below, pictures[j].frame.bottom() * kPixelsPerEm);
    }
    rowBaselines.push_back(rowTops.back() + kPad + above);
    rowTops.push_back(static_cast<int>(std::ceil(rowTops.back() + above + below + 2 * kPad)));
  }
  QImage image(QSize(kColumns * columnWidth, rowTops.back()) * scale,
               QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont label(QStringLiteral("sans"));
  label.setPixelSize(10);
  painter.setFont(label);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    const std::size_t row = i / kColumns;
    const double x = static_cast<double>(i % kColumns) * columnWidth;
    painter.setPen(QColor(0, 0, 0, 110));
    painter.drawText(QPointF(x + 4, rowBaselines[row]), QString::number(entries[i].number));
    // Drawn once a row, with its first formula, and not above the first row.
    if (row > 0 && i % kColumns == 0) {
      painter.fillRect(QRectF(0, rowTops[row], kColumns * columnWidth, 1), QColor(0, 0, 0, 20));
    }
    painter.setPen(Qt::black);
    formula::PaintFormulaAt(painter, pictures[i], QPointF(x + kLabel, rowBaselines[row]),
                            kPixelsPerEm);
  }
  painter.end();
  if (!image.save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("wrote %s: %zu formulas at scale %g\n", qPrintable(output), entries.size(), scale);
  return 0;
}

// Returns 2 if a needed program is missing, 1 if a step fails and 0 once the comparison is
// printed, however far the ratios are from 1. TeX's output is matched to ours in two ways: heights
// by the formula number echoed in the log, pictures by page order.
int AgainstTex(const QString& list, const QString& picturePath, const QString& shown) {
  const QString lualatex = QStandardPaths::findExecutable(QStringLiteral("lualatex"));
  const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
  if (lualatex.isEmpty() || pdftoppm.isEmpty()) {
    std::fprintf(stderr,
                 "--against-tex needs TeX (lualatex: Debian's texlive-luatex and "
                 "texlive-latex-recommended) and pdftoppm (poppler-utils)\n");
    return 2;
  }
  std::vector<Entry> entries;
  if (!ReadList(list, entries)) {
    return 1;
  }
  // Holds the faces, the TeX source, the PDF and the page images, and is deleted with them on
  // every return.
  QTemporaryDir dir;
  // The same faces as ours: the embedded subsets, written out for TeX.
  if (!WriteResource(":/fonts/math.otf", dir.filePath("math.otf")) ||
      !WriteResource(":/fonts/serif-regular.ttf", dir.filePath("text.ttf"))) {
    std::fprintf(stderr, "cannot write the faces for TeX\n");
    return 1;
  }
  // Each formula in display style on a page of its own, 10 pt round it, 10 pt the em.
  QString tex = QStringLiteral(
      "\\documentclass[10pt]{article}\n\\usepackage{amsmath}\n\\usepackage{unicode-math}\n"
      "\\setmainfont{text.ttf}[Path=./]\n\\setmathfont{math.otf}[Path=./]\n"
      "\\setmathrm{math.otf}[Path=./]\n"
      "\\DeclareMathOperator{\\tg}{tg}\\DeclareMathOperator{\\ctg}{ctg}"
      "\\DeclareMathOperator{\\arctg}{arctg}\\DeclareMathOperator{\\arcctg}{arcctg}"
      "\n"
      "\\newcommand\\formula[2]{\\setbox0=\\hbox{$\\displaystyle #2$}"
      "\\typeout{FORMULA #1 \\the\\ht0}"
      "\\pagewidth=\\dimexpr\\wd0+20pt\\relax\\pageheight=\\dimexpr\\ht0+\\dp0+20pt\\relax"
      "\\shipout\\vbox{\\kern10pt\\hbox{\\kern10pt\\box0}}}\n"
      "\\hoffset=-1in\\voffset=-1in\n\\begin{document}\n");
  for (const Entry& e : entries) {
    // The formula goes in with the last arg(), so a percent sign and digit within it can't be
    // taken for a placeholder.
    tex += QStringLiteral("\\formula{%1}{%2}\n").arg(e.number).arg(ForTex(e.tex));
  }
  tex += QStringLiteral("\\end{document}\n");
  QFile source(dir.filePath("sheet.tex"));
  if (!source.open(QIODevice::WriteOnly) || source.write(tex.toUtf8()) < 0) {
    return 1;
  }
  // Flushes the source to disk before lualatex opens it.
  source.close();
  QProcess run;
  run.setWorkingDirectory(dir.path());
  // Nonstop mode keeps TeX from waiting for input at an error, and halting at the first one gives
  // the nonzero exit code tested below.
  run.start(lualatex, {"-interaction=nonstopmode", "-halt-on-error", "sheet.tex"});
  run.waitForFinished(600000);
  const QString log = QString::fromUtf8(run.readAllStandardOutput());
  if (run.exitCode() != 0) {
    // The end of the log is enough, as the run stops at the error.
    std::fprintf(stderr, "lualatex failed:\n%s\n", qPrintable(log.right(3000)));
    return 1;
  }
  // Baselines: 10 pt plus each box's height from the page's top.
  std::map<int, double> heights;
  // Matches the \typeout line that the \formula macro prints for each box.
  static const QRegularExpression line(QStringLiteral("FORMULA (\\d+) ([0-9.]+)pt"));
  for (auto m = line.globalMatch(log); m.hasNext();) {
    const auto match = m.next();
    heights[match.captured(1).toInt()] = match.captured(2).toDouble();
  }
  constexpr double kPixelsPerEm = 40;
  // TeX has 72.27 points to the inch, so this comes to 289.08 dots per inch, or 4 pixels a point.
  const double dpi = kPixelsPerEm * 72.27 / 10;  // 10 pt to 40 pixels
  QProcess render;
  render.setWorkingDirectory(dir.path());
  render.start(pdftoppm,
               {"-r", QString::number(dpi, 'f', 4), "-gray", "-png", "sheet.pdf", "page"});
  render.waitForFinished(600000);
  // pdftoppm pads page numbers with zeros to the width of the last one: with 30 formulas the first
  // page is page-01.png.
  const int digits = QString::number(entries.size()).size();

  std::vector<double> widths, heightRatios;
  double worst = 1;
  int worstNumber = 0;
  std::vector<std::pair<QImage, QImage>> pairs;
  std::vector<int> pictured;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    QImage theirs(dir.filePath(
        QStringLiteral("page-%1.png").arg(static_cast<int>(i) + 1, digits, 10, QLatin1Char('0'))));
    if (theirs.isNull() || !heights.count(e.number)) {
      std::fprintf(stderr, "formula %d: TeX gave no page\n", e.number);
      return 1;
    }
    // A box 7.5 pt high has its baseline 17.5 pt down the page, which is 70 pixels.
    const double texBaseline = (10 + heights[e.number]) * dpi / 72.27;
    double ourBaseline = 0;
    // Drawn at scale 1, so both images have 40 pixels to the em and their ink can be compared
    // directly.
    const QImage ours = Ours(formula::LayoutFormula(e.formula), kPixelsPerEm, 1, ourBaseline);
    const QRect a = Ink(ours);
    const QRect b = Ink(theirs);
    // Above 1 means ours is larger: 44 pixels against 40 gives 1.1.
    const double w = static_cast<double>(a.width()) / b.width();
    const double h = static_cast<double>(a.height()) / b.height();
    // Where the baseline falls from the ink's top, ours less TeX's.
    const double offset = (ourBaseline - a.top()) - (texBaseline - b.top());
    std::printf("formula %d: width ratio %.3f, height ratio %.3f, baseline offset %.1f px\n",
                e.number, w, h, offset);
    widths.push_back(w);
    heightRatios.push_back(h);
    for (const double r : {w, h}) {
      // Judged by distance from 1 in either direction, so 0.85 counts as worse than 1.1.
      if (std::abs(r - 1) > std::abs(worst - 1)) {
        worst = r;
        worstNumber = e.number;
      }
    }
    // Numbers are compared as whole strings, so "1" doesn't pick 10, and a list with spaces after
    // its commas would not match.
    if (shown.isEmpty() || shown.split(',').contains(QString::number(e.number))) {
      pairs.emplace_back(ours.copy(a.adjusted(-4, -4, 4, 4)),
                         theirs.copy(b.adjusted(-4, -4, 4, 4)));
      pictured.push_back(e.number);
    }
  }
  // If every ratio is exactly 1, worstNumber is still 0, which no entry has, and an empty formula
  // is printed.
  const auto worstEntry = std::find_if(entries.begin(), entries.end(),
                                       [&](const Entry& e) { return e.number == worstNumber; });
  std::printf(
      "against TeX: median width ratio %.3f, median height ratio %.3f, worst %.3f (%d: %s)\n",
      Median(widths), Median(heightRatios), worst, worstNumber,
      worstEntry == entries.end() ? "" : worstEntry->tex.c_str());

  if (!picturePath.isEmpty()) {
    // Every formula, ours on the left and TeX's on the right, in rows.
    int height = 30;
    int width = 0;
    for (const auto& [ours, theirs] : pairs) {
      // Starts from the 30 pixels of the heading and adds each row with its gap of 6; the drawing
      // loop below advances `y` by the same amounts, so the last row ends inside the sheet.
      height += std::max(ours.height(), theirs.height()) + 6;
      width = std::max(width, ours.width() + theirs.width() + 60);
    }
    QImage sheet(width, height, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont font(QStringLiteral("sans"));
    font.setPixelSize(14);
    painter.setFont(font);
    const int column = width / 2;
    painter.drawText(QPointF(30, 20), QStringLiteral("mathtest"));
    painter.drawText(QPointF(column + 10, 20), QStringLiteral("LuaLaTeX"));
    int y = 30;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const auto& [ours, theirs] = pairs[i];
      painter.setPen(QColor(0, 0, 0, 110));
      // `pictured` is filled together with `pairs`, so the same index gives the pair's formula
      // number.
      painter.drawText(QPointF(2, y + 18), QString::number(pictured[i]));
      painter.drawImage(30, y, ours);
      painter.drawImage(column + 10, y, theirs);
      y += std::max(ours.height(), theirs.height()) + 6;
    }
    painter.end();
    if (!sheet.save(picturePath)) {
      std::fprintf(stderr, "cannot write %s\n", qPrintable(picturePath));
      return 1;
    }
    std::printf("wrote %s\n", qPrintable(picturePath));
  }
  return 0;
}
