// Writes one PNG with every formula of the twenty task windows at its container size, each
// labelled by window and container: formula-sheet [OUTPUT.png] [SCALE]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>

#include "content/QuestionBank.h"
#include "forms/FormulaLayout.h"
#include "forms/FormulaPainter.h"
#include "forms/TaskLayouts.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : "formula-sheet.png";
  const double scale = argc > 2 ? std::atof(argv[2]) : 2.0;

  constexpr int kRowHeight = 100;
  constexpr int kLabelWidth = 90;
  constexpr int kWidth = 1500;
  QImage image(QSize(kWidth, kRowHeight * 20 + 10) * scale, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont labelFont("sans");
  labelFont.setPixelSize(11);
  painter.setFont(labelFont);

  const content::QuestionBank& bank = content::QuestionBank::Instance();
  int row = 0;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k, ++row) {
      const content::TaskContent& task = bank.Get(k, v);
      const forms::TaskLayout& layout = forms::TaskLayoutOf(k, v);
      const int top = 5 + row * kRowHeight;
      painter.setPen(Qt::black);
      painter.drawText(QPointF(5, top + 40), QString("Formz%1v%2").arg(k).arg(v));
      std::vector<std::pair<QString, std::pair<const content::Formula*, forms::Twips>>> items;
      items.push_back({"OLE", {&task.Question, layout.ole}});
      for (int n = 0; n < 4; ++n) {
        items.push_back({QString("OLE%1").arg(n + 1),
                         {&task.Options[static_cast<std::size_t>(n)],
                          layout.options[static_cast<std::size_t>(n)]}});
      }
      if (task.Placeholder) {
        items.push_back({"OLE5", {&*task.Placeholder, *layout.ole5}});
      }
      int x = kLabelWidth;
      for (const auto& [name, item] : items) {
        const QRect box = item.second.ToPixels();
        const QRectF target(x, top + 16, box.width(), box.height());
        painter.setPen(QColor(0, 0, 0, 140));
        painter.drawText(QPointF(x, top + 12), name);
        painter.fillRect(target, QColor(255, 224, 192));
        painter.setPen(Qt::black);
        forms::PaintFormula(painter, forms::PictureOf(*item.first), target);
        x += box.width() + 14;
      }
    }
  }
  painter.end();
  if (!image.save(output)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(output));
    return 1;
  }
  std::printf("wrote %s\n", qPrintable(output));
  return 0;
}
