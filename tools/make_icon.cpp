// Draws the program's icon at the sizes Windows asks for, as PNG files that icotool joins into
// src/test-app/windows/mathtest.ico:
//   make-icon DIR && icotool -c -o src/test-app/windows/mathtest.ico DIR/icon-0*.png -r
//   DIR/icon-256.png
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "PrivateRuntime.h"

int main(int argc, char** argv) {
  const tools::PrivateRuntime runtime;
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  // A font that fails to load has id -1 and no families; value(0) then yields an empty name where
  // plain indexing would be out of range. Fonts can be added only once the application object
  // exists.
  const auto family = [](const char* resource) {
    return QFontDatabase::applicationFontFamilies(
               QFontDatabase::addApplicationFont(QString::fromLatin1(resource)))
        .value(0);
  };
  const QString italicFamily = family(":/fonts/serif-italic.ttf");
  const QString uprightFamily = family(":/fonts/serif-regular.ttf");
  for (const int size : {16, 24, 32, 48, 64, 256}) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Every measure below is a fraction of the size, so each icon is drawn afresh, not scaled from
    // a larger one.
    const qreal s = size;
    QPainterPath card;
    // The half-pixel inset keeps the card within the image: at 16 it spans 0.5 to 15.5.
    card.addRoundedRect(QRectF(0.5, 0.5, s - 1, s - 1), s * 0.18, s * 0.18);
    p.fillPath(card, QColor(0, 0, 192));  // the verdict's dark blue
    QFont italic(italicFamily);
    italic.setItalic(true);
    // Pixel sizes are whole numbers: at 16, 9.92 becomes 10.
    italic.setPixelSize(qRound(s * 0.62));
    p.setFont(italic);
    p.setPen(Qt::white);
    p.drawText(QRectF(s * 0.06, s * 0.12, s * 0.62, s * 0.8), Qt::AlignCenter, QStringLiteral("x"));
    QFont upright(uprightFamily);
    upright.setPixelSize(qRound(s * 0.40));
    p.setFont(upright);
    p.drawText(QRectF(s * 0.50, s * 0.08, s * 0.38, s * 0.45), Qt::AlignCenter,
               QStringLiteral("2"));
    p.end();
    // Zero padding to three digits gives icon-016.png, so the pattern icon-0*.png takes every size
    // but 256, which is passed separately.
    image.save(QStringLiteral("%1/icon-%2.png").arg(dir).arg(size, 3, 10, QLatin1Char('0')));
  }
  return 0;
}
