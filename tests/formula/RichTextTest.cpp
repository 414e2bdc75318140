#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "content/TexNotation.h"
#include "formula/FormulaLayout.h"
#include "formula/RichText.h"
#include "formula/RichTextView.h"
#include "ui/WindowFonts.h"

using formula::RichItem;
using formula::RichLine;
using formula::RichTextLayout;
using formula::RichTextView;

namespace {

// Text written as a teacher writes it: \( … \) an inline formula, $$ … $$ a display one; the
// text between them is kept with its spaces.
content::RichText Rich(const QString& source) {
  content::RichText rich;
  const std::string s = source.toStdString();
  std::size_t at = 0;
  while (at < s.size()) {
    const std::size_t inl = s.find("\\(", at);
    const std::size_t disp = s.find("$$", at);
    const std::size_t open = std::min(inl, disp);
    if (open > at) {
      rich.push_back({content::SegmentKind::Text, s.substr(at, open - at), {}});
    }
    if (open == std::string::npos) {
      break;
    }
    const bool display = open == disp;
    const std::size_t close = s.find(display ? "$$" : "\\)", open + 2);
    const std::string tex = s.substr(open + 2, close - open - 2);
    content::TexResult parsed = content::ParseTex(tex);
    if (!parsed.error.empty()) {
      qFatal("bad TeX in a test: %s", tex.c_str());
    }
    rich.push_back(
        {display ? content::SegmentKind::DisplayFormula : content::SegmentKind::InlineFormula, tex,
         std::move(parsed.formula)});
    at = close + 2;
  }
  return rich;
}

QFont PromptFont() {
  return ui::WindowFont(13.5);  // 18 pixels
}

// A line as its items read: text as it is, each formula as "$".
QString Signature(const RichLine& line) {
  QString s;
  for (const RichItem& item : line.items) {
    s += item.kind == RichItem::Kind::Text ? item.text : QStringLiteral("$");
  }
  return s;
}

QStringList Signatures(const RichTextLayout& layout) {
  QStringList lines;
  for (const RichLine& line : layout.lines()) {
    lines << (line.display ? QStringLiteral("[") + Signature(line) + "]" : Signature(line));
  }
  return lines;
}

// Bounds of the pixels with ink in them.
QRect InkBounds(const QImage& image, const QRect& within = QRect()) {
  const QRect area = within.isNull() ? image.rect() : within.intersected(image.rect());
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qAlpha(line[x]) > 60) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

QImage Painted(const RichTextLayout& layout, double scale = 1) {
  QImage image((layout.size() * scale).toSize() + QSize(4, 4), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  layout.Paint(painter, QPointF(2, 2), scale);
  return image;
}

// A view's pixels on a plain white window.
QImage Grab(QWidget& view) {
  return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Dark pixels of a view grabbed on white, as ink.
QImage DarkAsInk(const QImage& grabbed) {
  QImage ink(grabbed.size(), QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < grabbed.height(); ++y) {
    for (int x = 0; x < grabbed.width(); ++x) {
      const int darkness = 255 - qGray(grabbed.pixel(x, y));
      ink.setPixel(x, y, qRgba(0, 0, 0, darkness));
    }
  }
  return ink;
}

}  // namespace

class RichTextTest : public QObject {
  Q_OBJECT

 private slots:
  // Lines as they wrap. `fits`: text whose width the layout gets to wrap at (empty: none).
  void linesWrapAsWritten_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("fits");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("one word") << "Да"
                              << "" << QStringList{"Да"};
    QTest::newRow("no width, no wrap")
        << "Найдите значение выражения и запишите ответ"
        << "" << QStringList{"Найдите значение выражения и запишите ответ"};
    QTest::newRow("wraps at spaces")
        << "Найдите значение выражения и запишите ответ"
        << "Найдите значение" << QStringList{"Найдите значение", "выражения и", "запишите ответ"};
    QTest::newRow("a word too long for the width stands alone")
        << "а преобразуйте б"
        << "а б" << QStringList{"а", "преобразуйте", "б"};
    QTest::newRow("punctuation stays with its formula")
        << "Верно ли, что \\( \\sqrt{a^{2}}=|a| \\) при любом \\( a \\)?"
        << "Верно ли, что" << QStringList{"Верно ли, что", "$ при", "любом $?"};
    QTest::newRow("spaces round formulas kept as written") << "a\\(x\\) b \\(y\\)c  \\(z\\)"
                                                           << "" << QStringList{"a$ b $c  $"};
    QTest::newRow("spaces at the ends of lines dropped") << "  раз   два  "
                                                         << "раз" << QStringList{"раз", "два"};
    QTest::newRow("display formula on its own line")
        << "Вычислите $$ \\frac{1}{2}+\\frac{1}{3} $$"
        << "Вычислите значение" << QStringList{"Вычислите", "[$]"};
    QTest::newRow("display formula between text")
        << "Найдите $$x^{2}$$ при x = 3"
        << "" << QStringList{"Найдите", "[$]", "при x = 3"};
    QTest::newRow("formula wider than the width alone")
        << "Найдите \\( 1+2+3+4+5+6+7+8+9+10+11+12 \\) и всё"
        << "Найдите и всё" << QStringList{"Найдите", "$", "и всё"};
    QTest::newRow("Latin and digits") << "Find 2 + 2"
                                      << "" << QStringList{"Find 2 + 2"};
  }
  void linesWrapAsWritten() {
    QFETCH(QString, source);
    QFETCH(QString, fits);
    QFETCH(QStringList, lines);
    const QFont font = PromptFont();
    const double width = fits.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(fits) + 0.5;
    const RichTextLayout layout(Rich(source), font, width);
    QCOMPARE(Signatures(layout), lines);

    // Lines follow each other without gaps or overlaps; the size holds the widest.
    double top = 0;
    double widest = 0;
    for (const RichLine& line : layout.lines()) {
      QCOMPARE(line.top, top);
      QVERIFY(line.baseline > line.top && line.baseline < line.top + line.height);
      top += line.height;
      widest = std::max(widest, line.width);
      if (width > 0 && line.items.size() > 1) {
        QVERIFY2(line.width <= width, qPrintable(Signature(line)));  // only a lone piece is wider
      }
    }
    QCOMPARE(layout.size().height(), top);
    QVERIFY(layout.size().width() >= widest);
  }

  // Each item starts where the one before it ends, spaces written beside a formula included.
  void itemsFollowOnWithTheirSpaces() {
    const QFont font = PromptFont();
    const QFontMetricsF metrics(font);
    const RichTextLayout layout(Rich("что \\( x \\) при"), font, 0);
    QCOMPARE(layout.lines().size(), std::size_t(1));
    const std::vector<RichItem>& items = layout.lines()[0].items;
    QCOMPARE(items.size(), std::size_t(3));
    QCOMPARE(items[0].x, 0.0);
    QCOMPARE(items[0].width, metrics.horizontalAdvance("что "));
    QCOMPARE(items[1].x, items[0].width);
    const formula::FormulaPicture picture = formula::LayoutTex(Rich("\\(x\\)")[0].formula, false);
    QCOMPARE(items[1].width, picture.frame.width() * 18);  // one em: the font's 18 pixels
    QCOMPARE(items[2].x, items[1].x + items[1].width);
    QCOMPARE(items[2].text, QString(" при"));
    QCOMPARE(layout.lines()[0].width, items[2].x + metrics.horizontalAdvance(" при"));
  }

  // A line of text is as tall as the font's line spacing, a fraction in it makes it taller and
  // moves its baseline down, and the next line starts below it.
  void fractionMakesItsLineTaller() {
    const QFont font = PromptFont();
    const QFontMetricsF metrics(font);
    const RichTextLayout layout(
        Rich("раз \\( x+1 \\) $$ y $$ два \\( \\frac{1}{2} \\) ю $$ y $$ три"), font, 0);
    QCOMPARE(Signatures(layout), (QStringList{"раз $", "[$]", "два $ ю", "[$]", "три"}));
    const auto& lines = layout.lines();
    QCOMPARE(lines[0].height, metrics.lineSpacing());
    QCOMPARE(lines[0].baseline, metrics.ascent());
    // A small display formula: the line spacing and a quarter em of room above and below.
    QCOMPARE(lines[1].height, metrics.lineSpacing() + 9);
    QCOMPARE(lines[1].baseline - lines[1].top, metrics.ascent() + 4.5);
    QVERIFY(lines[2].height > metrics.lineSpacing() + 2);
    QVERIFY(lines[2].baseline - lines[2].top > metrics.ascent());
    const RichItem& fraction = lines[2].items[1];
    QCOMPARE(lines[2].baseline - lines[2].top, fraction.ascent);
    QVERIFY(lines[2].top + lines[2].height >= lines[2].baseline + fraction.descent);
    QCOMPARE(lines[3].top, lines[2].top + lines[2].height);
    QCOMPARE(lines[4].height, metrics.lineSpacing());
    QCOMPARE(lines[4].top, lines[3].top + lines[3].height);
  }

  // Painted, a formula stands on the text's baseline: the bottoms of the letters without
  // descenders, in the text and in the formula, are on one row; and the formula's letters are
  // of the text's size.
  void paintedFormulaStandsOnTheTextBaseline() {
    const QFont font = PromptFont();
    const RichTextLayout layout(Rich("xx \\( x \\) xx \\( 1 \\) 1"), font, 0);
    const QImage image = Painted(layout);
    const auto& items = layout.lines()[0].items;
    const auto column = [&](double from, double to) {
      return QRect(static_cast<int>(from) + 2, 0, static_cast<int>(to - from), image.height());
    };
    const QRect textX = InkBounds(image, column(items[0].x, items[0].x + items[0].width));
    const QRect formulaX = InkBounds(image, column(items[1].x, items[1].x + items[1].width));
    const QRect formulaOne = InkBounds(image, column(items[3].x, items[3].x + items[3].width));
    const QRect textOne =
        InkBounds(image, column(items[4].x + items[4].width / 2, items[4].x + items[4].width));
    QVERIFY(!textX.isNull() && !formulaX.isNull() && !formulaOne.isNull() && !textOne.isNull());
    const int baselineRow = static_cast<int>(layout.lines()[0].baseline) + 2;
    QVERIFY(std::abs(textX.bottom() - baselineRow) <= 1);
    QVERIFY2(std::abs(formulaX.bottom() - textX.bottom()) <= 1,
             qPrintable(QString("formula %1, text %2").arg(formulaX.bottom()).arg(textX.bottom())));
    QVERIFY(std::abs(formulaOne.bottom() - textOne.bottom()) <= 1);
    // The digit 1 in the formula is within a fifth of the text's height.
    const double ratio = static_cast<double>(formulaOne.height()) / textOne.height();
    QVERIFY2(ratio > 0.8 && ratio < 1.25, qPrintable(QString::number(ratio)));
  }

  // A display formula is set in display style (a larger fraction than inline), centred in the
  // width; the layout is that wide.
  void displayFormulaIsCentredInTheWidth() {
    const QFont font = PromptFont();
    const RichTextLayout display(Rich("Вычислите $$ \\frac{1}{2} $$"), font, 300);
    const RichTextLayout inlined(Rich("\\( \\frac{1}{2} \\)"), font, 300);
    QCOMPARE(display.size().width(), 300.0);
    const RichLine& line = display.lines().at(1);
    QVERIFY(line.display);
    const RichItem& f = line.items.at(0);
    QCOMPARE(f.x + f.width / 2, 150.0);
    QVERIFY(f.ascent > inlined.lines().at(0).items.at(0).ascent);
    // Whatever the alignment asked, the display line stays centred; text lines follow it.
    QCOMPARE(display.LineOffset(line, Qt::AlignRight), 0.0);
    const RichLine& text = display.lines().at(0);
    QCOMPARE(display.LineOffset(text, Qt::AlignRight), 300 - text.width);
    QCOMPARE(display.LineOffset(text, Qt::AlignHCenter), (300 - text.width) / 2);
    // Painted, its ink is centred too.
    const QImage image = Painted(display);
    const QRect ink = InkBounds(image, QRect(0, static_cast<int>(line.top) + 2, image.width(),
                                             static_cast<int>(line.height)));
    QVERIFY(std::abs((ink.left() + ink.right()) / 2.0 - 152) <= 1.5);
  }

  void plainTextReadsFormulasLinearly() {
    const content::RichText rich = Rich("Верно ли, что \\( a^{2}=4 \\) при $$x$$ любом?");
    const QString formula = QString::fromStdString(content::LinearText(rich[1].formula));
    QVERIFY(!formula.isEmpty());
    QCOMPARE(RichTextLayout(rich, PromptFont(), 0).PlainText(),
             "Верно ли, что " + formula + " при x любом?");
  }

  // Squeezed, the view scales its content on both axes alike: the ink keeps its proportions and
  // stays inside the view.
  void squeezedViewKeepsTheAspectRatio_data() {
    QTest::addColumn<double>("widthShare");
    QTest::addColumn<double>("heightShare");
    QTest::newRow("narrower") << 0.5 << 1.0;
    QTest::newRow("lower") << 1.0 << 0.6;
    QTest::newRow("larger") << 2.0 << 3.0;  // stays at scale 1
  }
  void squeezedViewKeepsTheAspectRatio() {
    QFETCH(double, widthShare);
    QFETCH(double, heightShare);
    const content::RichText rich = Rich("Найдите \\( \\frac{3}{4}+\\sqrt{16} \\) сейчас");
    const QFont font = PromptFont();
    const QSizeF natural = RichTextView::NaturalSize(rich, font, 0, true);
    QWidget window;
    window.setStyleSheet("background: white");
    window.resize(600, 300);
    RichTextView full(rich, true, font, 0, &window);
    full.resize(natural.toSize() + QSize(1, 1));
    RichTextView view(rich, true, font, 0, &window);
    view.resize(QSize(static_cast<int>(natural.width() * widthShare),
                      static_cast<int>(natural.height() * heightShare)));
    const double m = 2 * RichTextView::kOptionMargin;
    const double expected = std::min({1.0, (view.width() - m) / (natural.width() - m),
                                      (view.height() - m) / (natural.height() - m)});
    QCOMPARE(view.scale(), expected);
    QCOMPARE(full.scale(), 1.0);

    const QRect a = InkBounds(DarkAsInk(Grab(full)));
    const QRect b = InkBounds(DarkAsInk(Grab(view)));
    QVERIFY(!a.isNull() && !b.isNull());
    const double aspectA = static_cast<double>(a.width()) / a.height();
    const double aspectB = static_cast<double>(b.width()) / b.height();
    QVERIFY2(std::abs(aspectB / aspectA - 1) < 0.12,
             qPrintable(QString("%1 against %2").arg(aspectB).arg(aspectA)));
    QVERIFY(std::abs(b.width() - a.width() * view.scale()) <= 3);
    const int r = static_cast<int>(view.devicePixelRatio());  // 2 in the scaled run
    QVERIFY(QRect(QPoint(r, r), view.size() * r - QSize(2 * r, 2 * r)).contains(b));
  }

  // An option is a button as a formula option is: framed on the edge, clicked by mouse, Space
  // and Enter, disabled deaf to them and unchanged; a prompt is none of that.
  void optionIsFramedAndClicked() {
    QWidget window;
    window.resize(300, 120);
    const content::RichText rich = Rich("\\( x=2 \\) и \\( y=3 \\)");
    RichTextView view(rich, true, PromptFont(), 0, &window);
    view.setGeometry(10, 10, 160, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(view.isOption());
    QCOMPARE(view.focusPolicy(), Qt::StrongFocus);
    QCOMPARE(view.accessibleName(), view.plainText());
    QVERIFY(view.plainText().contains(u" и "));
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(button);
    QCOMPARE(button->role(), QAccessible::Button);
    QCOMPARE(button->text(QAccessible::Name), view.plainText());

    const QImage plain = Grab(view);
    view.setBorder(true);
    const QImage framed = Grab(view);
    const int r = static_cast<int>(view.devicePixelRatio());  // 2 in the scaled run
    // Each edge's outermost device pixels, at the middle and near the corners (the corner pixel
    // itself stays empty at twice the scale, the line's ends meeting inside it).
    for (const QPoint p : {QPoint(80, 0), QPoint(3, 0), QPoint(80, 59), QPoint(156, 59),
                           QPoint(0, 30), QPoint(0, 56), QPoint(159, 30), QPoint(159, 3)}) {
      const QPoint q(p.x() * r + (p.x() == 159 ? r - 1 : 0), p.y() * r + (p.y() == 59 ? r - 1 : 0));
      QCOMPARE(QColor(framed.pixel(q)), QColor(Qt::black));
      QVERIFY(QColor(plain.pixel(q)) != QColor(Qt::black));
    }
    // The ink keeps the option's margin clear of the frame.
    const QRect ink = InkBounds(DarkAsInk(plain));
    QVERIFY(QRect(2 * r, 2 * r, 156 * r, 56 * r).contains(ink));

    QSignalSpy clicks(&view, &RichTextView::clicked);
    QTest::mouseClick(&view, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Space);
    QTest::keyClick(&view, Qt::Key_Enter);
    QCOMPARE(clicks.count(), 3);

    view.setFocusCue(true);
    QVERIFY(view.focusCueShown());
    QVERIFY(Grab(view) != framed);
    view.setFocusCue(false);

    view.setEnabled(false);
    QTest::mouseClick(&view, Qt::LeftButton);
    QTest::keyClick(&view, Qt::Key_Space);
    QCOMPARE(clicks.count(), 3);
    QCOMPARE(Grab(view), framed);  // still shows its content unchanged

    RichTextView prompt(rich, false, PromptFont(), 0, &window);
    QCOMPARE(prompt.focusPolicy(), Qt::NoFocus);
    QCOMPARE(QAccessible::queryAccessibleInterface(&prompt)->role(), QAccessible::StaticText);
    QVERIFY(!prompt.isEnabled());
    QCOMPARE(prompt.alignment(), Qt::AlignLeft | Qt::AlignTop);
    QCOMPARE(view.alignment(), Qt::AlignCenter);
  }

  // Printed, the text is text a PDF reader finds, and the formulas are outlines, not images.
  void pdfHoldsTextAndNoImages() {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfimages").isEmpty()) {
      QSKIP("pdftotext or pdfimages is not installed");
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath("rich.pdf");
    {
      QPdfWriter writer(pdf);
      const RichTextLayout layout(Rich("Верно ли, что \\( \\sqrt{a^{2}}=|a| \\) при любом "
                                       "\\( a \\)? $$ \\frac{1}{2}+x^{2} $$"),
                                  PromptFont(), 400);
      QPainter painter(&writer);
      painter.setPen(Qt::black);
      layout.Paint(painter, QPointF(100, 100), writer.resolution() / 96.0);
    }
    QProcess text;
    text.start("pdftotext", {pdf, "-"});
    QVERIFY(text.waitForFinished(10000));
    const QString words = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(words.contains("Верно ли, что") && words.contains("при любом"), qPrintable(words));
    QProcess images;
    images.start("pdfimages", {"-list", pdf});
    QVERIFY(images.waitForFinished(10000));
    const QStringList rows =
        QString::fromUtf8(images.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(rows.size(), 2);  // the header and its rule, no image
  }
};

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  RichTextTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "RichTextTest.moc"
