// Lays out, scales and paints all 104 formulas into images of their container sizes, against a
// floor of one plain drawText of the same characters per formula, alternating in rounds; and
// the first paint of all of them in a fresh process (cold: every glyph rasterised), against a
// warm repaint. The same for the 200 TeX formulas of docs/formulas.tex, laid out by TeX's rules
// and painted at 20 pixels to the em, and the time to parse them.
// Usage: formula_paint_bench [ROUNDS] | cold | tex-cold
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "content/QuestionBank.h"
#include "content/TexNotation.h"
#include "forms/TaskLayouts.h"
#include "formula/FormulaLayout.h"
#include "formula/FormulaPainter.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::MsSince;
using bench::UsSince;

// The formula is borrowed, not copied, so whatever holds it must outlive the job and must not move
// it. The image is reused by every round.
struct Job {
  const content::Formula* formula;
  QImage image;
  QString plain;  // the formula's characters in order
};

// Walks the formula tree depth first and appends to `out`: an element's own character or text,
// then its three parts, then its rows cell by cell. An element with "1" in `first` and "2" in
// `second` adds "12". The floor thus draws the same characters without any layout.
void Characters(const content::Line& line, QString& out) {
  for (const content::Element& e : line) {
    if (e.kind == content::ElementKind::Character ||
        (e.kind == content::ElementKind::Operator && e.text.empty())) {
      const char32_t c = e.character;
      out += QString::fromUcs4(&c, 1);
    }
    out += QString::fromStdU32String(e.text);
    Characters(e.first, out);
    Characters(e.second, out);
    Characters(e.third, out);
    for (const auto& row : e.rows) {
      for (const content::Line& cell : row) {
        Characters(cell, out);
      }
    }
  }
}

// Layout measures in ems, so this factor turns a formula's frame into pixels, both for the image
// size and for painting.
constexpr double kTexPixelsPerEm = 20;

// The list's path is fixed at build time by a macro, which has to expand to a string literal for
// QStringLiteral to accept it.
std::vector<content::TexListEntry> TexList() {
  QFile file(QStringLiteral(MATHTEST_FORMULA_LIST));
  file.open(QIODevice::ReadOnly);
  return content::SplitTexList(file.readAll().toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // Has to precede the QGuiApplication, which picks its platform plugin while being constructed.
  // The child processes started below inherit the setting.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const bool coldOnly = argc > 1 && std::strcmp(argv[1], "cold") == 0;
  const bool texColdOnly = argc > 1 && std::strcmp(argv[1], "tex-cold") == 0;
  // The two mode words are kept away from atoi, which would read them as 0 rounds. The default is
  // odd, so the median is one real middle round.
  const int rounds = argc > 1 && !coldOnly && !texColdOnly ? std::atoi(argv[1]) : 41;

  // The TeX formulas: parsed once, each painted into an image of its own box.
  const std::vector<content::TexListEntry> texList = TexList();
  // Filled completely before any job is made: the jobs point into this vector, and a later
  // push_back could reallocate it and leave them dangling.
  std::vector<content::Formula> texFormulas;
  for (const content::TexListEntry& e : texList) {
    texFormulas.push_back(content::ParseTex(e.tex).formula);
  }
  std::vector<Job> texJobs;
  for (const content::Formula& f : texFormulas) {
    const QRectF frame = formula::LayoutFormula(f).frame;
    // A frame of 3 by 1.5 em gives 60 by 30 pixels, and the 2 added make 62 by 32: a margin of one
    // pixel on each side.
    Job job{&f,
            QImage((frame.size() * kTexPixelsPerEm).toSize() + QSize(2, 2),
                   QImage::Format_ARGB32_Premultiplied),
            {}};
    job.image.fill(Qt::transparent);
    Characters(f.line, job.plain);
    texJobs.push_back(std::move(job));
  }

  std::vector<Job> jobs;
  for (int v = 1; v <= 4; ++v) {
    for (int k = 1; k <= 5; ++k) {
      // The task number comes first and the variant second. The jobs keep pointers into this task,
      // so it has to be a reference to content that outlives the loop.
      const content::TaskContent& t = content::QuestionBank::Instance().Get(k, v);
      const forms::TaskLayout& l = forms::TaskLayoutOf(k, v);
      // The question and four options of 20 tasks make 100 items; the placeholders, which only
      // some tasks have, supply the rest.
      std::vector<std::pair<const content::Formula*, forms::Twips>> items = {{&t.Question, l.ole}};
      for (std::size_t n = 0; n < 4; ++n) {
        items.push_back({&t.Options[n], l.options[n]});
      }
      // A task with a placeholder must have an `ole5` box in its layout, since the box is
      // dereferenced without a check of its own.
      if (t.Placeholder) {
        items.push_back({&*t.Placeholder, *l.ole5});
      }
      for (const auto& [formula, box] : items) {
        Job job{formula, QImage(box.ToPixels().size(), QImage::Format_ARGB32_Premultiplied), {}};
        // Touched once here, so that no figure counts the system handing the bench the
        // memory of its own canvases.
        job.image.fill(Qt::transparent);
        Characters(formula->line, job.plain);
        jobs.push_back(std::move(job));
      }
    }
  }

  // Constructing the QFile only stores the name. It can be opened only after the next line has
  // made the resource available.
  QFile serif(":/fonts/serif-regular.ttf");
  formula::FormulaFonts::Instance();  // registers the resources
  serif.open(QIODevice::ReadOnly);
  const int id = QFontDatabase::addApplicationFontFromData(serif.readAll());
  QFont floorFont(QFontDatabase::applicationFontFamilies(id).value(0));

  // Layout is done anew on each pass, so the figure covers layout and painting together. Clearing
  // the image is counted too, but the floor pays for it as well.
  const auto paintOurs = [&] {
    for (Job& job : jobs) {
      job.image.fill(Qt::transparent);
      const formula::FormulaPicture picture = formula::LayoutFormula(*job.formula);
      QPainter painter(&job.image);
      painter.setPen(Qt::black);
      formula::PaintFormula(painter, picture, QRectF(job.image.rect()));
    }
  };
  const auto paintFloor = [&] {
    for (Job& job : jobs) {
      job.image.fill(Qt::transparent);
      QPainter painter(&job.image);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      // Two thirds of the box height, but at least 8: a height of 30 gives 20 pixels, while 9
      // would give 6 and is raised to 8.
      floorFont.setPixelSize(std::max(8, job.image.height() * 2 / 3));
      painter.setFont(floorFont);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(job.image.rect()), Qt::AlignCenter, job.plain);
    }
  };
  const auto paintTex = [&] {
    for (Job& job : texJobs) {
      job.image.fill(Qt::transparent);
      const formula::FormulaPicture picture = formula::LayoutFormula(*job.formula);
      QPainter painter(&job.image);
      painter.setPen(Qt::black);
      // Shifts the origin so that the frame's top left corner lands on pixel (1, 1), inside the
      // margin. With a left edge of -0.1 em, x is 1 + 2 = 3.
      formula::PaintFormulaAt(painter, picture,
                              QPointF(1 - picture.frame.left() * kTexPixelsPerEm,
                                      1 - picture.frame.top() * kTexPixelsPerEm),
                              kTexPixelsPerEm);
    }
  };
  const auto paintTexFloor = [&] {
    for (Job& job : texJobs) {
      job.image.fill(Qt::transparent);
      QPainter painter(&job.image);
      painter.setRenderHint(QPainter::TextAntialiasing, true);
      floorFont.setPixelSize(static_cast<int>(kTexPixelsPerEm));
      painter.setFont(floorFont);
      painter.setPen(Qt::black);
      painter.drawText(QRectF(job.image.rect()), Qt::AlignCenter, job.plain);
    }
  };
  // Has to come before paintOurs, which would warm the glyph caches and make this first paint look
  // cheaper.
  if (texColdOnly) {
    const auto start = Clock::now();
    paintTex();
    std::printf("%.3f\n", MsSince(start));
    return 0;
  }
  const auto coldStart = Clock::now();
  paintOurs();  // warms the glyph caches
  if (coldOnly) {
    // The parent process converts the child's entire output to one number, so a cold run must
    // print nothing else to stdout.
    std::printf("%.3f\n", MsSince(coldStart));
    return 0;
  }
  paintFloor();

  // Cold: the median of fresh processes' first paints.
  std::vector<double> colds;
  // The runs follow one another, as each is waited for. The child times only its own painting, so
  // process start and setup are not in the figure.
  for (int run = 0; run < 7; ++run) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("cold")});
    process.waitForFinished(60000);
    colds.push_back(QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble());
  }

  std::vector<double> ours;
  std::vector<double> floor;
  const double count = static_cast<double>(jobs.size());
  // Both sides are timed within each round, so a slow spell of the machine tends to affect them
  // alike and disturbs the ratio less.
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    paintOurs();
    ours.push_back(UsSince(start) / count);
    start = Clock::now();
    paintFloor();
    floor.push_back(UsSince(start) / count);
  }
  const double a = Median(ours);
  const double b = Median(floor);
  std::printf("formulas: %zu, rounds: %d\n", jobs.size(), rounds);
  std::printf("formula paint: %.1f us per formula, floor %.1f us, ratio %.2f\n", a, b, a / b);
  const double cold = Median(colds);
  // Back from microseconds per formula to milliseconds for the whole set, the unit of `cold`: 50
  // us over 104 formulas is 5.2 ms.
  const double warm = a * count / 1000;
  std::printf("formula paint (cold): %.1f ms for %zu formulas, warm %.2f ms, ratio %.1f\n", cold,
              jobs.size(), warm, cold / warm);

  // TeX's formulas: cold in fresh processes, then warm against the floor, then parsing.
  std::vector<double> texColds;
  for (int run = 0; run < 7; ++run) {
    QProcess process;
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("tex-cold")});
    process.waitForFinished(60000);
    texColds.push_back(QString::fromLatin1(process.readAllStandardOutput()).trimmed().toDouble());
  }
  // An untimed pass of each, because the cold runs warmed only the caches of their own processes.
  paintTex();
  paintTexFloor();
  std::vector<double> texOurs;
  std::vector<double> texFloor;
  std::vector<double> parses;
  for (int r = 0; r < rounds; ++r) {
    auto start = Clock::now();
    paintTex();
    // Unlike the figures above, this is the time for the whole list, not per formula, so later
    // only the division by 1000 is needed.
    texOurs.push_back(UsSince(start));
    start = Clock::now();
    paintTexFloor();
    texFloor.push_back(UsSince(start));
    start = Clock::now();
    // Summing the lengths gives the parsed results a use, so the work cannot be dropped as dead
    // code. A sum of zero means nothing was parsed, and the benchmark fails.
    std::size_t parsed = 0;
    for (const content::TexListEntry& e : texList) {
      parsed += content::ParseTex(e.tex).formula.line.size();
    }
    parses.push_back(UsSince(start));
    if (parsed == 0) {
      return 1;
    }
  }
  const double ta = Median(texOurs);
  const double tb = Median(texFloor);
  std::printf("formula paint (tex): %.0f us for the %zu formulas, floor %.0f us, ratio %.2f\n", ta,
              texJobs.size(), tb, ta / tb);
  const double texCold = Median(texColds);
  std::printf("formula paint (tex, cold): %.1f ms for the %zu formulas, warm %.2f ms, ratio %.1f\n",
              texCold, texJobs.size(), ta / 1000, texCold / (ta / 1000));
  std::printf("formula parse (tex): %.0f us for the %zu formulas\n", Median(parses),
              texList.size());
  return 0;
}
