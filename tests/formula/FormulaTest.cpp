/*
 * Checks how the formulas of the question bank are laid out, painted and shown as widgets. Most
 * tests run once per formula: a list of formulas and their pixel containers is built from the bank
 * and the window layouts, a data slot adds a row holding an index into that list, and the test
 * looks the formula up again and examines its picture. That works because the list comes out in
 * the same order at each build. Geometry tests read the marks a picture carries, painting tests
 * render into transparent images and look for ink, and widget tests send clicks and keys to a
 * view.
 */
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include <map>

#include "content/QuestionBank.h"
#include "forms/TaskLayouts.h"
#include "formula/FormulaFonts.h"
#include "formula/FormulaLayout.h"
#include "formula/FormulaPainter.h"
#include "formula/FormulaView.h"

using content::QuestionBank;
using formula::FormulaPicture;

namespace {

struct Item {
  QString name;
  // Points into the question bank, so it stays usable only while the bank keeps that content in
  // place.
  const content::Formula* formula;
  QRect box;  // the container, pixels
};

// Every formula of the bank with its container.
std::vector<Item> AllItems() {
  // Walks variants 1 to 4 and, in each, windows 1 to 5, adding the question, four options and,
  // where there is one, the placeholder. The names matter beyond the test log: other tests take
  // the window from the part before the space and the kind of formula from the ending.
  std::vector<Item> items;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k) {
      const content::TaskContent& t = QuestionBank::Instance().Get(k, v);
      const forms::TaskLayout& l = forms::TaskLayoutOf(k, v);
      const QString window = QString("Formz%1v%2").arg(k).arg(v);
      items.push_back({window + " OLE", &t.Question, l.ole.ToPixels()});
      for (int n = 0; n < 4; ++n) {
        items.push_back({window + QString(" OLE%1").arg(n + 1),
                         &t.Options[static_cast<std::size_t>(n)],
                         l.options[static_cast<std::size_t>(n)].ToPixels()});
      }
      if (t.Placeholder) {
        // The layout must have an ole5 box wherever the content has a placeholder, since the box
        // is dereferenced without a check of its own.
        items.push_back({window + " OLE5", &*t.Placeholder, l.ole5->ToPixels()});
      }
    }
  }
  return items;
}

// A row carries the index and not the Item, so QFETCH deals with a plain int and no metatype has
// to be declared. The test turns it back into a formula through ItemAt.
void AddFormulaRows() {
  QTest::addColumn<int>("index");
  const auto items = AllItems();
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    QTest::newRow(qPrintable(items[static_cast<std::size_t>(i)].name)) << i;
  }
}

// Builds the list on the first call and keeps it, so the returned reference stays valid to the end
// of the run. The index must come from a row made from AllItems; it isn't range checked.
const Item& ItemAt(int index) {
  static const std::vector<Item> items = AllItems();
  return items[static_cast<std::size_t>(index)];
}

// Bounds of the pixels that hold ink (alpha above a threshold).
QRect InkBounds(const QImage& image, int threshold = 40) {
  // The bounds start inside out, so the first inked pixel sets all four sides. If right is still
  // -1 at the end, no pixel passed the threshold and a null rectangle is returned.
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    // Reading a scan line as QRgb needs an image with 32 bits per pixel, such as the
    // ARGB32_Premultiplied ones made here.
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(line[x]) > threshold) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

// QTest runs each private slot as a test, and a slot of the same name ending in _data first
// supplies its rows. A new data-driven test therefore needs both names to match.
class FormulaTest : public QObject {
  Q_OBJECT

 private slots:
  void fractionsStandClearOfTheirBar_data() { AddFormulaRows(); }
  void fractionsStandClearOfTheirBar() {
    QFETCH(int, index);
    const FormulaPicture& p = formula::PictureOf(*ItemAt(index).formula);
    for (const formula::FractionMark& f : p.fractions) {
      // Picture coordinates grow downwards, so a numerator above the bar has a bottom smaller than
      // the bar's top. Both comparisons are strict: touching the bar fails too.
      QVERIFY2(f.numerator.bottom() < f.bar.top(), "numerator reaches the bar");
      QVERIFY2(f.denominator.top() > f.bar.bottom(), "denominator reaches the bar");
      // The bar must span the wider of the two parts. The 1e-9 only absorbs floating-point
      // rounding.
      QVERIFY(f.bar.left() <= std::min(f.numerator.left(), f.denominator.left()) + 1e-9);
      QVERIFY(f.bar.right() >= std::max(f.numerator.right(), f.denominator.right()) - 1e-9);
      QVERIFY(f.bar.height() > 0);
    }
  }

  void exponentsAreRaisedAndSmaller_data() { AddFormulaRows(); }
  void exponentsAreRaisedAndSmaller() {
    QFETCH(int, index);
    const FormulaPicture& p = formula::PictureOf(*ItemAt(index).formula);
    for (const formula::ExponentMark& e : p.exponents) {
      QVERIFY(e.scriptBaseline < e.baseBaseline);
      QVERIFY2(e.script.bottom() < e.baseBaseline, "exponent dips to the baseline");
      QVERIFY2(e.script.bottom() < e.base.bottom(), "exponent not above its base's bottom");
      // The script may reach back over its base by at most 0.05 of a picture unit.
      QVERIFY2(e.script.left() >= e.base.right() - 0.05, "exponent overlaps its base");
      QCOMPARE(e.size, 7.0 / 12.0);
    }
    // Every glyph that lies in an exponent is set at script size.
    for (const formula::PlacedGlyph& g : p.glyphs) {
      for (const formula::ExponentMark& e : p.exponents) {
        // The glyph's centre decides, so ink that sticks out of the script's rectangle a little
        // still counts as part of the exponent.
        if (e.script.contains(g.ink.center())) {
          QCOMPARE(g.size, 7.0 / 12.0);
        }
      }
    }
  }

  void growingParenthesesCoverTheirContentTypedOnesDoNot_data() { AddFormulaRows(); }
  void growingParenthesesCoverTheirContentTypedOnesDoNot() {
    QFETCH(int, index);
    const FormulaPicture& p = formula::PictureOf(*ItemAt(index).formula);
    for (const formula::FenceMark& f : p.fences) {
      // A fence without recorded content has nothing to be measured against.
      if (f.content.isNull()) {
        continue;
      }
      if (f.growing) {
        for (const QRectF& side : {f.left, f.right}) {
          QVERIFY2(side.top() <= f.content.top() + 1e-9, "fence shorter than its content");
          QVERIFY2(side.bottom() >= f.content.bottom() - 1e-9, "fence shorter than its content");
        }
      } else {
        // Typed ones keep the text height, however tall their content.
        const formula::GlyphMetrics& paren =
            formula::FormulaFonts::Instance().Metrics(formula::Face::Upright, U'(');
        // Compares with the parenthesis glyph's own ink at size 1, so this holds only for typed
        // parentheses set at full size.
        QVERIFY(std::abs(f.left.height() - paren.ink.height()) < 1e-6);
      }
    }
  }

  void typedParenthesesAroundAFractionAreShorterThanIt() {
    const FormulaPicture& p = formula::PictureOf(QuestionBank::Instance().Get(1, 1).Question);
    // Without this flag the test would pass with no typed pair around the fraction found, having
    // checked nothing.
    bool seen = false;
    for (const formula::FenceMark& f : p.fences) {
      if (!f.growing && !p.fractions.empty() && f.content.contains(p.fractions[0].bar)) {
        QVERIFY(f.left.height() < f.content.height());
        seen = true;
      }
    }
    QVERIFY(seen);
  }

  void paintedInkStaysClearOfTheContainerEdge_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<double>("ratio");
    const auto items = AllItems();
    for (double ratio : {1.0, 2.0}) {
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        QTest::newRow(
            qPrintable(QString("%1 @%2").arg(items[static_cast<std::size_t>(i)].name).arg(ratio)))
            << i << ratio;
      }
    }
  }
  void paintedInkStaysClearOfTheContainerEdge() {
    QFETCH(int, index);
    QFETCH(double, ratio);
    const Item& item = ItemAt(index);
    constexpr int kPad = 20;  // room around the container, so ink outside it would show
    const QSize size = item.box.size() + QSize(2 * kPad, 2 * kPad);
    // The image is made in device pixels and then given its ratio, so painting goes on in logical
    // ones. A box of 89 by 57 at ratio 2 gives an image of 258 by 194, with the container at (40,
    // 40) and 178 by 114 in size.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image's pixels are read.
      QPainter painter(&image);
      painter.setPen(Qt::black);
      formula::PaintFormula(painter, formula::PictureOf(*item.formula),
                            QRectF(kPad, kPad, item.box.width(), item.box.height()));
    }
    const QRect ink = InkBounds(image);
    const QRect container(QPoint(kPad, kPad) * ratio, item.box.size() * ratio);
    // Must come before the containment check, so that an empty painting is reported as such.
    QVERIFY2(!ink.isNull(), "nothing painted");
    // An option's frame is the container's outermost pixel row and column: ink never meets it.
    QVERIFY2(container.adjusted(1, 1, -1, -1).contains(ink), "ink touches the container's edge");
    QVERIFY2(ink.width() >= 0.4 * container.width(), "ink lost in its container");
  }

  // Chosen, every option keeps a pixel of space between its frame and its ink (two at twice
  // the scale), counting every painted pixel, however faint.
  void chosenOptionsKeepTheirInkClearOfTheFrame_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("scale");
    const auto items = AllItems();
    for (int scale : {1, 2}) {
      for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const QString& name = items[static_cast<std::size_t>(i)].name;
        // Keeps the four options, OLE1 to OLE4, and leaves out the question and the placeholder.
        // The leading space and the exact ending tell " OLE" from " OLE1".
        if (name.endsWith(QLatin1String(" OLE")) || name.endsWith(QLatin1String(" OLE5"))) {
          continue;
        }
        QTest::newRow(qPrintable(QString("%1 @%2").arg(name).arg(scale))) << i << scale;
      }
    }
  }
  void chosenOptionsKeepTheirInkClearOfTheFrame() {
    QFETCH(int, index);
    QFETCH(int, scale);
    const Item& item = ItemAt(index);
    // The clearance is compared with the scale itself, so it counts in device pixels: at least 1
    // at scale 1 and 2 at scale 2.
    QVERIFY(formula::FormulaView::FrameClearance(*item.formula, item.box.size(), scale) >= scale);
  }

  // One-line formulas in containers of one height within a window sit on one baseline with
  // digits of one height, whatever else they hold (a comma's tail, an exponent, a bracket).
  void oneLineFormulasShareBaselineAndDigitHeight() {
    const QRectF digit =
        formula::FormulaFonts::Instance().Metrics(formula::Face::Upright, U'0').ink;
    std::map<std::pair<QString, int>, std::vector<std::pair<double, double>>> groups;
    for (const Item& item : AllItems()) {
      const FormulaPicture& p = formula::PictureOf(*item.formula);
      const bool oneLine = p.fractions.empty() &&
                           std::none_of(p.fences.begin(), p.fences.end(),
                                        [](const formula::FenceMark& f) { return f.growing; });
      if (!oneLine) {
        continue;
      }
      // Pixels per picture unit when the frame fills the box's height. The baseline is y = 0 in
      // the picture, so it lies -frame.top() * sy below the top of the box. For example, a frame
      // from -1 to 0.5 in a box 57 high gives sy = 38 and a baseline at 38.
      const double sy = item.box.height() / p.frame.height();
      // Grouped by window and box height: "Formz2v4 OLE1" goes under "Formz2v4" with its height.
      // Boxes of different heights have different scales and can't be compared.
      groups[{item.name.section(' ', 0, 0), item.box.height()}].push_back(
          {-p.frame.top() * sy, digit.height() * sy});
    }
    int compared = 0;
    for (const auto& [key, rows] : groups) {
      for (const auto& [baseline, digitHeight] : rows) {
        // Each row is held against the first of its group, with one pixel allowed for the box
        // heights being whole pixels.
        QVERIFY2(std::abs(baseline - rows.front().first) <= 1.0,
                 qPrintable(key.first + ": baselines differ"));
        QVERIFY2(std::abs(digitHeight - rows.front().second) <= 1.0,
                 qPrintable(key.first + ": digit heights differ"));
        ++compared;
      }
    }
    // Counts every one-line formula, the first of each group included, and guards against the
    // filter above leaving too few to compare.
    QVERIFY(compared > 40);
  }

  void exponentsAfterACharacterShareOneRaise_data() { AddFormulaRows(); }
  void exponentsAfterACharacterShareOneRaise() {
    QFETCH(int, index);
    const FormulaPicture& p = formula::PictureOf(*ItemAt(index).formula);
    std::map<long, double> raiseOnBaseline;  // by the base's baseline
    for (const formula::ExponentMark& e : p.exponents) {
      const double raise = e.baseBaseline - e.scriptBaseline;
      if (!e.afterBox) {
        // Rounds the baseline to thousandths to get a key that tiny floating-point differences
        // don't split: -0.7 becomes -700. The first exponent on a line sets the raise that the
        // later ones must match.
        const long line = std::lround(e.baseBaseline * 1000);
        const auto [it, fresh] = raiseOnBaseline.emplace(line, raise);
        QVERIFY2(std::abs(it->second - raise) < 1e-9, "a^2 and b^2 raised differently");
      }
      // With y growing downwards, a script baseline greater than the top of the parenthesis lies
      // below that top.
      if (e.baseCharacter == U')') {
        QVERIFY2(e.scriptBaseline > e.base.top(), "exponent floats above the parenthesis");
      }
      // Raised so it reads as raised, in a denominator too.
      QVERIFY2(e.baseBaseline - e.script.bottom() >= 0.25, "exponent reads as inline");
    }
  }

  void nestedGrowingParenthesesGrowOutwards() {
    int nested = 0;
    for (const Item& item : AllItems()) {
      const FormulaPicture& p = formula::PictureOf(*item.formula);
      for (const formula::FenceMark& outer : p.fences) {
        for (const formula::FenceMark& inner : p.fences) {
          // A pair counts as nested when the outer content holds the whole left parenthesis of the
          // inner one. The address check keeps a fence from being compared with itself.
          if (outer.growing && inner.growing && &outer != &inner &&
              outer.content.contains(inner.left)) {
            QVERIFY2(outer.left.height() > inner.left.height() + 0.1,
                     qPrintable(item.name + ": nested parentheses of one height"));
            ++nested;
          }
        }
      }
    }
    QVERIFY(nested > 0);  // the question of Formz2v4
  }

  void fractionBarsNeverVanish_data() {
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("height");
    for (double ratio : {1.0, 1.25, 1.5, 2.0}) {
      // The width stays at 89 in the test, so these heights squeeze the formula, and with it the
      // bar's thickness, vertically. Together with the fractional ratios they put the bar at
      // different positions between device pixels.
      for (int height : {12, 23, 57}) {
        QTest::newRow(qPrintable(QString("@%1 h%2").arg(ratio).arg(height))) << ratio << height;
      }
    }
  }
  void fractionBarsNeverVanish() {
    QFETCH(double, ratio);
    QFETCH(int, height);
    const FormulaPicture& p = formula::PictureOf(QuestionBank::Instance().Get(1, 1).Options[1]);
    const QRectF target(0, 0, 89, height);
    QImage image((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      painter.setPen(Qt::black);
      formula::PaintFormula(painter, p, target);
    }
    // Uses the transform for the same picture and target as the painting, so the bar is looked for
    // where it was drawn. The picture must have a rule, and the first one is taken as the bar.
    const QRectF bar = formula::FormulaTransform(p, target).mapRect(p.rules.at(0));
    // Leaves out the end columns, which the bar may cover only partly. A bar from 10.3 to 78.6 at
    // ratio 1 is checked from column 12 to 77, which is 66 pixels.
    const int x0 = static_cast<int>(std::ceil(bar.left() * ratio)) + 1;
    const int x1 = static_cast<int>(std::floor(bar.right() * ratio)) - 1;
    bool solidRow = false;
    // Searches one row further on each side, since the painter may shift the bar to whole device
    // pixels, and stays within the image.
    for (int y = std::max(0, static_cast<int>(bar.top() * ratio) - 1);
         y <= std::min(image.height() - 1, static_cast<int>(bar.bottom() * ratio) + 1); ++y) {
      int solid = 0;
      for (int x = x0; x <= x1; ++x) {
        solid += qAlpha(image.pixel(x, y)) == 255 ? 1 : 0;
      }
      // One row with full alpha all along is enough; a bar smeared over two half-transparent rows
      // fails.
      solidRow = solidRow || solid == x1 - x0 + 1;
    }
    QVERIFY2(solidRow, "no solid row of device pixels under the bar");
  }

  void optionReportsClicksAndKeysDisabledNot() {
    const content::Formula& formula = QuestionBank::Instance().Get(1, 1).Options[0];
    QWidget window;
    window.resize(200, 100);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(255, 224, 192));  // for every colour group
    window.setPalette(palette);
    // Declared after the window so that it is destroyed first and leaves its parent; the other way
    // round, the window would try to delete an object on the stack.
    formula::FormulaView view(formula, true, &window);
    view.setGeometry(10, 10, 89, 57);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy clicks(&view, &formula::FormulaView::clicked);
    // Taken without focus, because the view loses focus when it is disabled and the two pictures
    // are compared at the end.
    view.clearFocus();
    const QImage enabled = view.grab().toImage();
    QTest::mouseClick(&view, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_Return);
    // The count runs on through the test: one click and then two keys make 3, and it must still be
    // 3 after the input to the disabled view.
    QCOMPARE(clicks.count(), 3);

    view.setEnabled(false);
    QTest::mouseClick(&view, Qt::LeftButton);
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(view.grab().toImage(), enabled);  // still shows its formula unchanged
  }

  void questionTakesNeitherFocusNorClicks() {
    QWidget window;
    formula::FormulaView view(QuestionBank::Instance().Get(1, 1).Question, false, &window);
    QSignalSpy clicks(&view, &formula::FormulaView::clicked);
    window.show();
    QTest::mouseClick(&view, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(view.focusPolicy(), Qt::NoFocus);
  }

  // The embedded formula faces are cut down to what formulas are written with: a character
  // left out would be drawn as the empty box of a missing glyph.
  void everyCharacterOfAFormulaIsInItsFace_data() { AddFormulaRows(); }
  void everyCharacterOfAFormulaIsInItsFace() {
    QFETCH(int, index);
    const FormulaPicture& p = formula::PictureOf(*ItemAt(index).formula);
    // Without any glyph the loop below would pass with nothing checked.
    QVERIFY(!p.glyphs.empty());
    for (const formula::PlacedGlyph& g : p.glyphs) {
      // Glyph 0 is the one OpenType fonts reserve for a missing character.
      QVERIFY2(g.glyph != 0, qPrintable(QString("a glyph of face %1 is missing at x %2")
                                            .arg(static_cast<int>(g.face))
                                            .arg(g.x)));
    }
  }

  void aBlankGlyphGivesNoBitmap() {
    formula::FormulaFonts& fonts = formula::FormulaFonts::Instance();
    const quint32 space = fonts.Metrics(formula::Face::Upright, U' ').glyph;
    // Shows that the face does have a space, so the null image below comes from a glyph without
    // ink and not from a missing one. The digit, asked for with the same arguments, must give an
    // image.
    QVERIFY(space != 0);
    QVERIFY(fonts.GlyphBitmap(formula::Face::Upright, space, 30, 30, 0).image.isNull());
    const quint32 two = fonts.Metrics(formula::Face::Upright, U'2').glyph;
    QVERIFY(!fonts.GlyphBitmap(formula::Face::Upright, two, 30, 30, 0).image.isNull());
  }

  void borderIsOneLineRoundTheContainer() {
    QWidget window;
    formula::FormulaView view(QuestionBank::Instance().Get(3, 1).Options[2], true, &window);
    view.setGeometry(0, 0, 89, 49);
    // Grabbed before the border is switched on, to show that the corner isn't black already.
    const QImage plain = view.grab().toImage();
    view.setBorder(true);
    const QImage framed = view.grab().toImage();
    QCOMPARE(plain.pixelColor(0, 0).alpha() == 255 && plain.pixelColor(0, 0) == Qt::black, false);
    QCOMPARE(framed.pixelColor(0, 0), QColor(Qt::black));
    // The last pixel of a view of 89 by 49. These positions fit only where a grab has one device
    // pixel per widget pixel.
    QCOMPARE(framed.pixelColor(88, 48), QColor(Qt::black));
    QCOMPARE(framed.pixelColor(44, 0), QColor(Qt::black));
    QVERIFY(framed.pixelColor(1, 24) != QColor(Qt::black));  // a single line, not a band
  }
};

// The tests create widgets, so the main function made here has to set up a QApplication, which it
// does when the Qt Widgets module is in use.
QTEST_MAIN(FormulaTest)
#include "FormulaTest.moc"
