// Lays out and paints a task's prompt of text and three inline formulas, wrapped at a window's
// width, into an image: the median over the rounds of the time for one prompt, the formulas'
// glyph bitmaps already made (a window repaints or a new task window lays out its prompt).
// Usage: rich_text_bench [ROUNDS]
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "content/TexNotation.h"
#include "formula/RichText.h"
#include "ui/WindowFonts.h"

namespace {

content::Segment Text(const std::string& text) {
  return {content::SegmentKind::Text, text, {}};
}

content::Segment Inline(const std::string& tex) {
  return {content::SegmentKind::InlineFormula, tex, content::ParseTex(tex).formula};
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ui::UseEmbeddedFontsOnly();
  QGuiApplication app(argc, argv);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
  constexpr int kPerRound = 50;

  const content::RichText prompt = {Text("Верно ли, что "),
                                    Inline("\\sqrt{a^{2}}=|a|"),
                                    Text(" при любом "),
                                    Inline("a"),
                                    Text(", если "),
                                    Inline("\\frac{1}{2}a+\\frac{3}{4}>0"),
                                    Text(" и выражение не меняет знака?")};
  const QFont font = ui::WindowFont(13.5);
  QImage image(560, 200, QImage::Format_ARGB32_Premultiplied);
  const auto once = [&] {
    const formula::RichTextLayout layout(prompt, font, 540);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    layout.Paint(painter, QPointF(10, 10), 1);
    return layout.lines().size();
  };
  if (once() < 2) {
    std::fprintf(stderr, "the prompt did not wrap\n");
    return 1;
  }
  std::vector<double> times;
  for (int r = 0; r < rounds; ++r) {
    const auto start = bench::Clock::now();
    for (int i = 0; i < kPerRound; ++i) {
      once();
    }
    times.push_back(bench::UsSince(start) / kPerRound);
  }
  std::printf("rich text: %.0f us to lay out and paint a prompt with three inline formulas\n",
              bench::Median(times));
  return 0;
}
