// Writes one PNG with every formula of the twenty task windows at its container size, each
// labelled by window and container: formula-sheet [OUTPUT.png] [SCALE]
// With --measure it prints, instead, how each formula is stretched into its container (pixels
// per em across and down), then the worst ratio of the two axes' scales over all formulas and
// the largest spread in painted digit height between one-line formulas in containers of the
// same height within one window, and the least space between each option's ink and its frame
// when chosen, from the pixels it paints at scale 1 and 2.
//   formula-sheet --tex LIST OUTPUT.png [SCALE]   every TeX formula of a list, in one PNG
//   formula-sheet --against-tex LIST [PICTURE.png [N,N,...]]  each against TeX itself (LuaLaTeX),
//     and, in PICTURE, ours beside TeX's: all of them or those numbered
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "PrivateRuntime.h"
#include "content/QuestionBank.h"
#include "forms/TaskLayouts.h"
#include "formula/FormulaLayout.h"
#include "formula/FormulaPainter.h"
#include "formula/FormulaView.h"
#include "tex_sheet.h"

namespace {

struct Container {
  QString name;
  const content::Formula* formula;
  forms::Twips box;
};

std::vector<Container> ContainersOf(int k, int v) {
  const content::TaskContent& task = content::QuestionBank::Instance().Get(k, v);
  const forms::TaskLayout& layout = forms::TaskLayoutOf(k, v);
  std::vector<Container> items;
  items.push_back({"OLE", &task.Question, layout.ole});
  for (int n = 0; n < 4; ++n) {
    items.push_back({QString("OLE%1").arg(n + 1), &task.Options[static_cast<std::size_t>(n)],
                     layout.options[static_cast<std::size_t>(n)]});
  }
  if (task.Placeholder) {
    items.push_back({"OLE5", &*task.Placeholder, *layout.ole5});
  }
  return items;
}

// A formula on one line: no fraction and no growing parentheses.
bool OneLine(const formula::FormulaPicture& picture) {
  return picture.fractions.empty() &&
         std::none_of(picture.fences.begin(), picture.fences.end(),
                      [](const formula::FenceMark& f) { return f.growing; });
}

int Measure() {
  formula::FormulaFonts& fonts = formula::FormulaFonts::Instance();
  const QRectF digit = fonts.Metrics(formula::Face::Upright, U'0').ink;
  double worstRatio = 0;
  QString worstName;
  double worstSpread = 0;
  QString spreadName;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k) {
      std::map<int, std::pair<double, double>> digitHeights;  // container height: min, max
      for (const Container& c : ContainersOf(k, v)) {
        const formula::FormulaPicture& picture = formula::PictureOf(*c.formula);
        const QRect box = c.box.ToPixels();
        const double sx = box.width() / picture.frame.width();
        const double sy = box.height() / picture.frame.height();
        const double ratio = std::max(sx, sy) / std::min(sx, sy);
        const QString name = QString("Formz%1v%2 %3").arg(k).arg(v).arg(c.name);
        std::printf("%s: %.1f x %.1f px per em, ratio %.2f\n", qPrintable(name), sx, sy, ratio);
        if (ratio > worstRatio) {
          worstRatio = ratio;
          worstName = name;
        }
        const bool hasDigit =
            std::any_of(c.formula->line.begin(), c.formula->line.end(), [](const auto& e) {
              return e.kind == content::ElementKind::Character && e.character >= U'0' &&
                     e.character <= U'9';
            });
        if (OneLine(picture) && hasDigit) {
          const double painted = digit.height() * sy;
          auto [it, fresh] = digitHeights.try_emplace(box.height(), painted, painted);
          it->second.first = std::min(it->second.first, painted);
          it->second.second = std::max(it->second.second, painted);
        }
      }
      for (const auto& [height, range] : digitHeights) {
        const double spread = (range.second - range.first) / range.second * 100;
        if (spread > worstSpread) {
          worstSpread = spread;
          spreadName = QString("Formz%1v%2").arg(k).arg(v);
        }
      }
    }
  }
  std::printf("worst axis ratio in %s; widest digit spread in %s\n", qPrintable(worstName),
              qPrintable(spreadName.isEmpty() ? QString("none") : spreadName));
  std::printf("formula fit: worst axis ratio %.2f, digit spread %.1f %%\n", worstRatio,
              worstSpread);

  // Clearance wanted: one pixel at scale 1, two at scale 2.
  int least[2] = {1 << 20, 1 << 20};
  int touching = 0;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k) {
      for (const Container& c : ContainersOf(k, v)) {
        if (c.name == "OLE" || c.name == "OLE5") {
          continue;
        }
        bool touches = false;
        for (const int scale : {1, 2}) {
          const int clearance =
              formula::FormulaView::FrameClearance(*c.formula, c.box.ToPixels().size(), scale);
          least[scale - 1] = std::min(least[scale - 1], clearance);
          if (clearance < scale) {
            touches = true;
            std::printf("Formz%dv%d %s: %d px clear of its frame at scale %d\n", k, v,
                        qPrintable(c.name), clearance, scale);
          }
        }
        touching += touches ? 1 : 0;
      }
    }
  }
  std::printf("frame clearance: min %d px at scale 1, %d px at scale 2, %d options touching\n",
              least[0], least[1], touching);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM",
          qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
  const tools::PrivateRuntime runtime;
  QApplication app(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--measure") == 0) {
    return Measure();
  }
  if (argc > 3 && std::strcmp(argv[1], "--tex") == 0) {
    return TexGallery(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                      argc > 4 ? std::atof(argv[4]) : 1.0);
  }
  if (argc > 2 && std::strcmp(argv[1], "--against-tex") == 0) {
    return AgainstTex(QString::fromLocal8Bit(argv[2]),
                      argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(),
                      argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
  }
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
        formula::PaintFormula(painter, formula::PictureOf(*item.first), target,
                              name.startsWith("OLE") && name != "OLE" && name != "OLE5"
                                  ? formula::FormulaView::kOptionMargin
                                  : 0);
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
