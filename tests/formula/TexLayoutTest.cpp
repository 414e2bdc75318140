// TeX formulas laid out by TeX's rules, checked against the MATH table's constants, and every
// formula of the school list drawn.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "content/TexNotation.h"
#include "formula/FormulaFonts.h"
#include "formula/FormulaLayout.h"
#include "formula/FormulaPainter.h"

using formula::FormulaFonts;
using formula::FormulaPicture;
using MC = formula::MathConstant;

Q_DECLARE_METATYPE(formula::MathConstant)

namespace {

constexpr double kEps = 1e-9;

FormulaPicture Layout(const char* tex, bool display = true) {
  const content::TexResult result = content::ParseTex(tex);
  if (!result.ok()) {
    qFatal("%s: %s", tex, result.error.c_str());
  }
  return formula::LayoutTex(result.formula, display);
}

// A constant of the math face, in ems at `size`.
double C(MC c, double size = 1) {
  FormulaFonts& fonts = FormulaFonts::Instance();
  return fonts.Math().Constant(c) / fonts.Raw(formula::Face::Math).unitsPerEm() * size;
}

std::vector<content::TexListEntry> SchoolList() {
  QFile file(QStringLiteral(MATHTEST_FORMULA_LIST));
  if (!file.open(QIODevice::ReadOnly)) {
    qFatal("cannot read the formula list");
  }
  return content::SplitTexList(file.readAll().toStdString());
}

}  // namespace

class TexLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // The table is read at the offsets the OpenType format gives: these are TeX Gyre Termes
  // Math's values, as fontTools reads them.
  void mathTableIsRead_data() {
    QTest::addColumn<MC>("constant");
    QTest::addColumn<int>("value");
    QTest::newRow("ScriptPercentScaleDown") << MC::ScriptPercentScaleDown << 74;
    QTest::newRow("ScriptScriptPercentScaleDown") << MC::ScriptScriptPercentScaleDown << 55;
    QTest::newRow("DisplayOperatorMinHeight") << MC::DisplayOperatorMinHeight << 1300;
    QTest::newRow("AxisHeight") << MC::AxisHeight << 250;
    QTest::newRow("AccentBaseHeight") << MC::AccentBaseHeight << 470;
    QTest::newRow("SuperscriptShiftUp") << MC::SuperscriptShiftUp << 339;
    QTest::newRow("SubscriptShiftDown") << MC::SubscriptShiftDown << 222;
    QTest::newRow("SpaceAfterScript") << MC::SpaceAfterScript << 40;
    QTest::newRow("FractionRuleThickness") << MC::FractionRuleThickness << 52;
    QTest::newRow("RadicalKernAfterDegree") << MC::RadicalKernAfterDegree << -355;
    QTest::newRow("RadicalDegreeBottomRaisePercent") << MC::RadicalDegreeBottomRaisePercent << 55;
  }
  void mathTableIsRead() {
    QFETCH(MC, constant);
    QFETCH(int, value);
    const formula::MathTable& math = FormulaFonts::Instance().Math();
    QVERIFY(math.ok());
    QCOMPARE(math.Constant(constant), value);
    QCOMPARE(math.MinConnectorOverlap(), 26);
  }

  // Numerator and denominator shifts are the table's, or larger where the gap to the bar would
  // be smaller than its minimum, and then exactly that minimum (TeX's rule 15d).
  void fractionsFollowTheTable_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<bool>("display");
    QTest::addColumn<double>("size");
    QTest::newRow("display") << "\\frac{1}{2}" << true << 1.0;
    QTest::newRow("display, deep numerator") << "\\frac{y_1}{x^2}" << true << 1.0;
    QTest::newRow("display, tall parts") << "\\frac{\\frac{a}{b}}{\\frac{c}{d}}" << true << 1.0;
    QTest::newRow("\\tfrac") << "\\tfrac{1}{2}" << false << 1.0;
    QTest::newRow("text style numerator") << "\\tfrac{\\sqrt{x}}{2}" << false << 1.0;
    QTest::newRow("in an exponent") << "a^{\\frac{m}{n}}" << false << 0.74;
  }
  void fractionsFollowTheTable() {
    QFETCH(QString, tex);
    QFETCH(bool, display);
    QFETCH(double, size);
    const FormulaPicture p = Layout(qPrintable(tex));
    QVERIFY(!p.tex.fractions.empty());
    const formula::TexFractionMark& f = p.tex.fractions.back();  // the outermost
    QCOMPARE(f.display, display);
    QVERIFY(std::abs(f.size - size) < kEps);
    QVERIFY(std::abs(f.thickness - C(MC::FractionRuleThickness, size)) < kEps);
    QVERIFY(std::abs(f.axis - C(MC::AxisHeight, size)) < kEps);
    const double up =
        C(display ? MC::FractionNumeratorDisplayStyleShiftUp : MC::FractionNumeratorShiftUp, size);
    const double down =
        C(display ? MC::FractionDenominatorDisplayStyleShiftDown : MC::FractionDenominatorShiftDown,
          size);
    const double numGap =
        C(display ? MC::FractionNumDisplayStyleGapMin : MC::FractionNumeratorGapMin, size);
    const double denGap =
        C(display ? MC::FractionDenomDisplayStyleGapMin : MC::FractionDenominatorGapMin, size);
    const double aboveBar = f.numeratorShift - f.numeratorDepth - (f.axis + f.thickness / 2);
    const double belowBar = (f.axis - f.thickness / 2) - (f.denominatorHeight - f.denominatorShift);
    QVERIFY(f.numeratorShift >= up - kEps);
    QVERIFY(aboveBar >= numGap - kEps);
    QVERIFY(std::abs(f.numeratorShift - up) < kEps || std::abs(aboveBar - numGap) < kEps);
    QVERIFY(f.denominatorShift >= down - kEps);
    QVERIFY(belowBar >= denGap - kEps);
    QVERIFY(std::abs(f.denominatorShift - down) < kEps || std::abs(belowBar - denGap) < kEps);
    // The bar is drawn as the mark says, on the axis where the fraction stands on the baseline.
    QVERIFY(std::any_of(p.rules.begin(), p.rules.end(), [&](const QRectF& r) {
      return std::abs(r.height() - f.thickness) < kEps &&
             (size < 1 || std::abs(r.center().y() + f.axis) < kEps);
    }));
  }

  // Script shifts (TeX's rule 18 with the table's constants): a character's superscript at the
  // table's shift (cramped in a denominator), a box's at its height less the drop, a
  // subscript beside a superscript pushed down to the least gap between them.
  void scriptsFollowTheTable_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<double>("superscript");  // expected shift, or -1 for one to compute here
    QTest::addColumn<double>("subscript");
    QTest::newRow("x^2") << "x^2" << C(MC::SuperscriptShiftUp) << 0.0;
    QTest::newRow("x_1") << "x_1" << 0.0 << -1.0;
    QTest::newRow("cramped, in a denominator")
        << "\\frac{1}{x^2}" << C(MC::SuperscriptShiftUpCramped) << 0.0;
    QTest::newRow("x_1^2") << "x_1^2" << -1.0 << -1.0;
    QTest::newRow("a box: (frac)^2") << "\\left(\\frac{1}{2}\\right)^2" << -1.0 << 0.0;
    QTest::newRow("tall script") << "e^{\\frac{1}{2}}" << -1.0 << 0.0;
  }
  void scriptsFollowTheTable() {
    QFETCH(QString, tex);
    QFETCH(double, superscript);
    QFETCH(double, subscript);
    const FormulaPicture p = Layout(qPrintable(tex));
    QCOMPARE(p.tex.scripts.size(), std::size_t{1});
    const formula::TexScriptMark& s = p.tex.scripts[0];
    const double size = s.size;
    if (s.hasSuperscript) {
      QVERIFY(s.superscriptShift - s.superscriptDepth >= C(MC::SuperscriptBottomMin, size) - kEps);
      if (!s.characterNucleus) {
        QVERIFY(s.superscriptShift >=
                s.nucleusHeight - C(MC::SuperscriptBaselineDropMax, size) - kEps);
      }
      if (superscript >= 0) {
        QVERIFY2(std::abs(s.superscriptShift - superscript) < kEps,
                 qPrintable(QString::number(s.superscriptShift)));
      }
    }
    if (s.hasSubscript) {
      QVERIFY(s.subscriptShift >= C(MC::SubscriptShiftDown, size) - kEps);
      if (!s.hasSuperscript) {
        QVERIFY(s.subscriptHeight - s.subscriptShift <= C(MC::SubscriptTopMax, size) + kEps);
      } else {
        const double gap =
            (s.superscriptShift - s.superscriptDepth) - (s.subscriptHeight - s.subscriptShift);
        QVERIFY(gap >= C(MC::SubSuperscriptGapMin, size) - kEps);
      }
      if (subscript >= 0) {
        QVERIFY(std::abs(s.subscriptShift - subscript) < kEps);
      }
    }
  }

  // A radical keeps the table's gap over its radicand (more when the sign chosen is taller
  // than needed, shared evenly), its rule is the table's, and its sign covers the radicand.
  void radicalsKeepTheirClearance_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<bool>("display");
    QTest::newRow("display") << "\\sqrt{x}" << true;
    QTest::newRow("text") << "\\sqrt{x}" << false;
    QTest::newRow("over a fraction") << "\\sqrt{\\frac{a}{b}}" << true;
    QTest::newRow("assembled") << "\\sqrt{\\frac{\\frac{\\frac{1}{2}}{3}}{\\frac{4}{5}}}" << true;
    QTest::newRow("with a degree") << "\\sqrt[3]{27}" << true;
  }
  void radicalsKeepTheirClearance() {
    QFETCH(QString, tex);
    QFETCH(bool, display);
    const FormulaPicture p = Layout(qPrintable(tex), display);
    QCOMPARE(p.tex.radicals.size(), std::size_t{1});
    const formula::TexRadicalMark& r = p.tex.radicals[0];
    QCOMPARE(r.display, display);
    const double least =
        C(display ? MC::RadicalDisplayStyleVerticalGap : MC::RadicalVerticalGap, r.size);
    QVERIFY(std::abs(r.thickness - C(MC::RadicalRuleThickness, r.size)) < kEps);
    QVERIFY(r.gap >= least - kEps);
    QVERIFY(r.signTotal >= r.radicandTotal + least + r.thickness - kEps);
    // Extra room from a taller sign is shared above and below: the gap grows by half of it.
    const double extra = r.signTotal - (r.radicandTotal + least + r.thickness);
    QVERIFY(std::abs(r.gap - (least + extra / 2)) < kEps || extra < kEps);
  }

  void radicalSignsGrowWithTheirRadicand() {
    double previous = 0;
    for (const char* tex : {"\\sqrt{x}", "\\sqrt{\\frac{a}{b}}", "\\sqrt{\\frac{\\frac{a}{b}}{c}}",
                            "\\sqrt{\\frac{\\frac{\\frac{1}{2}}{3}}{\\frac{4}{5}}}"}) {
      const double total = Layout(tex).tex.radicals.at(0).signTotal;
      QVERIFY2(total > previous, tex);
      previous = total;
    }
  }

  // \left and \right grow by TeX's rule 19: at least 90.1 % of twice the content's larger half
  // about the axis and no more than 5 pt short of it, from the variants or assembled parts.
  void delimitersCoverTheirContent_data() {
    QTest::addColumn<QString>("tex");
    QTest::newRow("a letter") << "\\left(x\\right)";
    QTest::newRow("a fraction") << "\\left(\\frac{1}{2}\\right)";
    QTest::newRow("brackets") << "\\left[\\frac{a}{b}\\right]";
    QTest::newRow("bars") << "\\left|\\frac{x-1}{2}\\right|";
    QTest::newRow("braces, assembled")
        << "\\left\\{\\frac{\\frac{\\frac{1}{2}}{3}}{\\frac{4}{5}}\\right\\}";
    QTest::newRow("a system of three") << "\\begin{cases}x=1\\\\y=2\\\\z=3\\end{cases}";
    QTest::newRow("parentheses, assembled")
        << "\\left(\\frac{\\frac{\\frac{1}{2}}{3}}{\\frac{\\frac{4}{5}}{6}}\\right)";
  }
  void delimitersCoverTheirContent() {
    QFETCH(QString, tex);
    const FormulaPicture p = Layout(qPrintable(tex));
    QVERIFY(!p.tex.delimiters.empty());
    for (const formula::TexDelimiterMark& d : p.tex.delimiters) {
      if (d.delimiter == 0) {
        continue;  // \right. draws nothing
      }
      const double half = std::max(d.contentHeight - d.axis, d.contentDepth + d.axis);
      const double wanted = std::max(2 * half * 0.901, 2 * half - 0.5);
      QVERIFY2(d.total >= wanted - 1e-6, qPrintable(QString("%1 < %2").arg(d.total).arg(wanted)));
    }
  }

  // TeX's spacing table: the space before glyph `index` (from the previous glyph's advance and
  // italic correction), in mu of the full size; a binary sign at the start, after a relation or
  // an opening bracket is a sign, and in a script style medium and thick spaces go.
  void atomsAreSpacedByTheTable_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("mu");
    QTest::newRow("ord bin: a+b") << "a+b" << 1 << 4.0;
    QTest::newRow("bin ord: a+b") << "a+b" << 2 << 4.0;
    QTest::newRow("rel: a=b") << "a=b" << 1 << 5.0;
    QTest::newRow("a sign at the start: -b") << "-b" << 1 << 0.0;
    QTest::newRow("a sign after a relation: x=-1") << "x=-1" << 3 << 0.0;
    QTest::newRow("a sign after an opening bracket: (-1)") << "(-1)" << 2 << 0.0;
    QTest::newRow("punctuation: x,y") << "x,y" << 2 << 3.0;
    QTest::newRow("decimal comma: 3,5") << "3,5" << 2 << 0.0;
    QTest::newRow("op ord: \\sin x") << "\\sin x" << 3 << 3.0;
    QTest::newRow("script style, no medium space: 2^{a+b}") << "2^{a+b}" << 2 << 0.0;
    QTest::newRow("\\quad") << "a\\quad b" << 1 << 18.0;
    QTest::newRow("\\! after \\,") << "a\\,\\!b" << 1 << 0.0;
  }
  void atomsAreSpacedByTheTable() {
    QFETCH(QString, tex);
    QFETCH(int, index);
    QFETCH(double, mu);
    const FormulaPicture p = Layout(qPrintable(tex));
    FormulaFonts& fonts = FormulaFonts::Instance();
    const auto i = static_cast<std::size_t>(index);
    QVERIFY(i < p.glyphs.size());
    const formula::PlacedGlyph& before = p.glyphs[i - 1];
    const formula::PlacedGlyph& glyph = p.glyphs[i];
    const formula::GlyphMetrics& m = fonts.GlyphMetricsOf(before.face, before.glyph);
    const double italic = fonts.Math().ItalicCorrection(before.glyph) /
                          static_cast<double>(fonts.Raw(formula::Face::Math).unitsPerEm());
    // An italic letter's correction counts only where it stands before something else.
    const double end = before.x + m.advance * before.size;
    const double gap = glyph.x - end;
    const double expected = mu / 18.0;
    QVERIFY2(
        std::abs(gap - expected) < 1e-6 || std::abs(gap - italic * before.size - expected) < 1e-6,
        qPrintable(QString("gap %1 em, expected %2").arg(gap).arg(expected)));
  }

  // Function names are upright letters of the math face; \lim's limit stands below it in
  // display style and beside it in text style.
  void limitsStandUnderLimInDisplayOnly() {
    FormulaFonts& fonts = FormulaFonts::Instance();
    const quint32 x = fonts.Math().ScriptForm(
        fonts.Metrics(formula::Face::Math, U'\U0001D465').glyph, 1);  // x, in script form
    for (const bool display : {true, false}) {
      const FormulaPicture p = Layout("\\lim_{x\\to0}y", display);
      // "lim" are the first three glyphs.
      const double limTop = p.glyphs[1].ink.top();
      const double limRight = p.glyphs[2].ink.right();
      const double limBottom = p.glyphs[0].ink.bottom();
      const auto limit = std::find_if(p.glyphs.begin(), p.glyphs.end(),
                                      [x](const formula::PlacedGlyph& g) { return g.glyph == x; });
      QVERIFY(limit != p.glyphs.end());
      if (display) {
        QVERIFY(limit->ink.top() > limBottom);   // below "lim"
        QVERIFY(limit->ink.right() < limRight);  // and under it
      } else {
        QVERIFY(limit->ink.center().x() > limRight);  // after it
        QVERIFY(limit->ink.top() > limTop);
      }
    }
  }

  // Every formula of the school list lays out with every glyph in the embedded faces, its
  // frame holding its ink, and paints ink at scale 1 and 2.
  void everySchoolFormulaPaints_data() {
    QTest::addColumn<QString>("tex");
    QTest::addColumn<double>("scale");
    for (const content::TexListEntry& e : SchoolList()) {
      for (const double scale : {1.0, 2.0}) {
        QTest::newRow(qPrintable(QString("line %1 @%2").arg(e.line).arg(scale)))
            << QString::fromStdString(e.tex) << scale;
      }
    }
  }
  void everySchoolFormulaPaints() {
    QFETCH(QString, tex);
    QFETCH(double, scale);
    const FormulaPicture p = Layout(qPrintable(tex));
    QVERIFY(!p.glyphs.empty());
    for (const formula::PlacedGlyph& g : p.glyphs) {
      QVERIFY2(g.glyph != 0, "a glyph missing from its face");
    }
    QVERIFY(p.frame.contains(p.ink));
    QVERIFY(p.width > 0 && p.height > 0);
    constexpr double kPixelsPerEm = 20;
    const QSize size = (p.frame.size() * kPixelsPerEm).toSize() + QSize(4, 4);
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setPen(Qt::black);
      formula::PaintFormulaAt(
          painter, p, QPointF(2 - p.frame.left() * kPixelsPerEm, 2 - p.frame.top() * kPixelsPerEm),
          kPixelsPerEm);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        inked += qAlpha(line[x]) > 128 ? 1 : 0;
      }
    }
    // At least a few pixels of ink per glyph, none lost.
    QVERIFY2(inked >= static_cast<int>(p.glyphs.size()) * 3 * scale * scale,
             qPrintable(QString("%1 inked pixels").arg(inked)));
  }
};

QTEST_MAIN(TexLayoutTest)
#include "TexLayoutTest.moc"
