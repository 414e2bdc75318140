/*
 * Turns a checked test into a printable A4 document: each variant starts a page of its own, and
 * one answer key for the teacher closes the document. TestLayout measures the test into Blocks,
 * lists of positioned Pieces with a known height. PaginateTasks sees only those heights and
 * decides page, offset and scale, and PrintTest then paints the blocks. All measuring is done in
 * 96-per-inch pixels; a single painter scale converts them to the device. PrintTestFileToPdf wraps
 * this with loading the file, reporting its errors and writing the PDF, which is first built whole
 * in memory.
 */
#include "PrintedTest.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "content/GiftCheck.h"
#include "content/TestFile.h"
#include "formula/RichText.h"
#include "journal/Export.h"
#include "ui/Strings.h"
#include "ui/WindowFonts.h"

namespace journalapp {

using ui::Qs;

// Options count from 1, so 1 gives "а" and 4 gives "г". Any other number gives an empty string,
// which leaves a blank cell in the key.
QString OptionLetter(int option) {
  static const char16_t kLetters[] = u"абвг";
  return option >= 1 && option <= 4 ? QString(QChar(kLetters[option - 1])) : QString();
}

// Fills pages greedily in task order, each offset measured from the page's top. With room 1000,
// heading 200, gap 20 and tasks of 500 and 400, the first stands at 200 and ends at 700; the
// second would end at 1120, so it opens page two at 0. The heading takes space on the first page
// only.
std::vector<TestPage> PaginateTasks(double room, double heading, const std::vector<double>& tasks,
                                    double gap) {
  // Starts with one page, so a variant without tasks still gets a page for its heading.
  std::vector<TestPage> pages(1);
  double bottom = heading;  // of what the page holds so far
  for (std::size_t i = 0; i < tasks.size(); ++i) {
    // No gap before a page's first task: the heading's height already includes the space under it.
    double top = pages.back().empty() ? bottom : bottom + gap;
    // A page is left only once it holds a task. Otherwise a task taller than the room would open
    // empty pages, and a first task that is too tall under the heading is shrunk there, not moved
    // on.
    if (!pages.back().empty() && top + tasks[i] > room) {
      pages.emplace_back();
      top = 0;
    }
    // First on its page and still too tall: drawn smaller, never cut.
    const double left = room - top;
    // A 900 tall task under a heading of 200 with room 1000 has 800 left and is scaled by 0.889.
    // The test for a positive height keeps the division from zero, and the max keeps the scale
    // from going negative when the heading alone exceeds the room.
    const double scale = tasks[i] > left && tasks[i] > 0 ? std::max(left, 0.0) / tasks[i] : 1.0;
    pages.back().push_back({i, top, scale});
    // Advances by the height as drawn, so a shrunk task ends exactly at the room's edge and the
    // next one opens a new page.
    bottom = top + tasks[i] * scale;
  }
  return pages;
}

namespace {

// A4 with the class sheet's margins of 15 mm, in pixels at 96 per inch.
constexpr double kPageWidth = 180.0 / 25.4 * 96;
// A4 is 210 by 297 mm, less 15 mm on each side: about 680.3 by 1009.1 pixels. Both sizes must
// agree with the margins PrintTest sets on the device, or text runs off the printable area.
constexpr double kPageHeight = 267.0 / 25.4 * 96;
// 12 pt, as school tests are printed; the formulas' em is the same.
constexpr double kBody = 16;

// The point size passed to WindowFont is replaced by the pixel size, rounded to a whole number:
// the small font of 12.8 becomes 13. Pixels keep the layout independent of the device's
// resolution, which the painter's scale handles.
QFont Sized(double pixels, bool bold = false) {
  if (bold) {
    ui::RegisterWindowFont(true, false);  // the bold face itself, not one made up from the regular
  }
  QFont font = ui::WindowFont(10.5, bold);
  font.setPixelSize(static_cast<int>(std::lround(pixels)));
  font.setBold(bold);
  // Laid out at the size it has on paper, not at a screen's hinted whole pixels.
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

// What a block of the page is made of, placed from the block's top left.
struct Piece {
  enum class Kind { Text, Rich, Line };
  Kind kind = Kind::Text;
  QRectF rect;  // a text's box; a rich text's top left and size; a line's ends, corner to corner
  QString text;
  QFont font;
  int flags = 0;
  // Shared, so copying a Block copies pointers and not the formulas' layouts.
  std::shared_ptr<const formula::RichTextLayout> rich;
  Qt::Alignment align = Qt::AlignLeft;  // a rich text's lines within its width
  QColor colour = Qt::black;
};

// A part of a page that is never split: a variant's heading, a task, the key.
struct Block {
  // The Add functions do not update this. Whoever builds the block sets it last, with the space
  // wanted underneath, and PaginateTasks relies on it.
  double height = 0;
  std::vector<Piece> pieces;

  // A text of one or more lines within `width`; returns its height.
  double AddText(const QString& text, const QFont& font, double x, double y, double width,
                 int flags, const QColor& colour = Qt::black) {
    const QFontMetricsF metrics(font);
    // The huge height lets the wrapped text grow freely, so only the width limits it. Paint must
    // draw with the same font, flags and width, or lines would break differently from what was
    // measured.
    const QRectF bounds = metrics.boundingRect(QRectF(x, y, width, 1e6),
                                               flags | Qt::AlignTop | Qt::TextWordWrap, text);
    Piece piece;
    // At least one line high, so an empty text still takes up its line.
    piece.rect = QRectF(x, y, width, std::max(bounds.height(), metrics.lineSpacing()));
    piece.text = text;
    piece.font = font;
    piece.flags = flags | Qt::AlignTop | Qt::TextWordWrap;
    piece.colour = colour;
    pieces.push_back(piece);
    return piece.rect.height();
  }
  void AddRich(std::shared_ptr<const formula::RichTextLayout> rich, double x, double y,
               Qt::Alignment align = Qt::AlignLeft) {
    Piece piece;
    piece.kind = Piece::Kind::Rich;
    // The size is read before the pointer is moved away on the next line.
    piece.rect = QRectF(QPointF(x, y), rich->size());
    piece.rich = std::move(rich);
    piece.align = align;
    pieces.push_back(std::move(piece));
  }
  void AddLine(double x1, double x2, double y, const QColor& colour = Qt::black) {
    Piece piece;
    piece.kind = Piece::Kind::Line;
    piece.rect = QRectF(x1, y, x2 - x1, 0);
    piece.colour = colour;
    pieces.push_back(std::move(piece));
  }

  // Translates before scaling, so `at` is in page pixels and the block shrinks towards its own top
  // left. Save and restore keep one block's scale, font and pen from reaching the next.
  void Paint(QPainter& painter, const QPointF& at, double scale) const {
    painter.save();
    painter.translate(at);
    painter.scale(scale, scale);
    for (const Piece& piece : pieces) {
      switch (piece.kind) {
        case Piece::Kind::Text:
          painter.setFont(piece.font);
          painter.setPen(piece.colour);
          painter.drawText(piece.rect, piece.flags, piece.text);
          break;
        case Piece::Kind::Rich:
          // Set again here because an earlier piece may have left a coloured pen.
          painter.setPen(Qt::black);
          piece.rich->Paint(painter, piece.rect.topLeft(), 1, piece.align);
          break;
        case Piece::Kind::Line:
          painter.setPen(QPen(piece.colour, 0.8));
          painter.drawLine(piece.rect.topLeft(), piece.rect.bottomRight());
          break;
      }
    }
    painter.restore();
  }
};

// Lays the test out in blocks, every one at the page's width.
class TestLayout {
 public:
  // Keeps a reference to the test, which must outlive the layout; the title is copied.
  TestLayout(const content::GiftTest& test, const QString& title)
      : test_(test),
        title_(title),
        body_(Sized(kBody)),
        bold_(Sized(kBody, true)),
        heading_(Sized(kBody * 1.25, true)),
        small_(Sized(kBody * 0.8)),
        bodyMetrics_(body_),
        boldMetrics_(bold_) {
    // The numbers stand in a column of their own, as wide as the widest.
    numbers_ =
        boldMetrics_.horizontalAdvance(QString::number(test.TaskCount()) + '.') + 0.6 * kBody;
  }

  const QFont& small() const { return small_; }
  double gap() const { return 1.1 * kBody; }

  // The title, "Вариант N", the lines for the pupil and what to do; space under it.
  Block Heading(int variant) const {
    // `y` runs down the page, each text adding the height it really took, so a title that wraps
    // pushes everything below it down.
    Block block;
    double y = block.AddText(title_, heading_, 0, 0, kPageWidth, Qt::AlignHCenter);
    y += 0.2 * kBody;
    y += block.AddText(QStringLiteral("Вариант %1").arg(variant), heading_, 0, y, kPageWidth,
                       Qt::AlignHCenter);
    y += 0.9 * kBody;
    // "Фамилия, имя ______  Класс ____  Дата ____", each line to its field's end.
    const struct {
      const char* label;
      double end;  // of the field, in the page's width
    } fields[] = {{"Фамилия, имя", 0.6}, {"Класс", 0.78}, {"Дата", 1.0}};
    double from = 0;
    for (const auto& field : fields) {
      const QString label = QString::fromUtf8(field.label);
      // Given the whole page width so that a label does not wrap; only its own letters are drawn,
      // and the line starts after them.
      block.AddText(label, body_, from, y, kPageWidth, Qt::AlignLeft);
      const double lineFrom = from + bodyMetrics_.horizontalAdvance(label) + 0.3 * kBody;
      // The surname's field ends at 0.6 of 680.3, about 408.2. Its line stops 12.8 earlier, at
      // 395.4, to stay clear of the next label; the last line runs to the page's edge.
      const double to = field.end * kPageWidth - (field.end < 1 ? 0.8 * kBody : 0);
      block.AddLine(lineFrom, to, y + bodyMetrics_.ascent() + 2);
      from = field.end * kPageWidth;
    }
    y += bodyMetrics_.lineSpacing() + 0.8 * kBody;
    y += block.AddText(
        QStringLiteral("В каждом задании выберите один верный ответ и обведите его букву."), small_,
        0, y, kPageWidth, Qt::AlignLeft, QColor(0x44, 0x44, 0x44));
    y += 0.4 * kBody;
    block.AddLine(0, kPageWidth, y, QColor(0x88, 0x88, 0x88));
    // Counts 14.4 pixels of space below the rule, which is why pagination adds no gap before the
    // first task.
    block.height = y + 0.9 * kBody;
    return block;
  }

  // The number, the prompt wrapped beside it, the standing formulas centred, the options.
  Block Task(const content::GiftTask& task, int number) const {
    Block block;
    const double inner = kPageWidth - numbers_;
    const content::QuestionParts parts = content::SplitQuestion(task.prompt);
    double y = 0;
    // Puts the number at the block's top when there is no prompt to align it with.
    double baseline = boldMetrics_.ascent();
    if (!parts.prompt.empty()) {
      auto prompt = std::make_shared<formula::RichTextLayout>(parts.prompt, body_, inner);
      if (!prompt->lines().empty()) {
        // A tall formula in the first line lowers its baseline; the number follows it down, so
        // both stand on one line.
        baseline = prompt->lines().front().baseline;
      }
      // Read before the move below, which empties the pointer.
      y = prompt->size().height();
      block.AddRich(std::move(prompt), numbers_, 0);
    }
    block.AddText(QStringLiteral("%1.").arg(number), bold_, 0, baseline - boldMetrics_.ascent(),
                  numbers_, Qt::AlignLeft);
    if (!parts.standing.empty()) {
      auto standing = std::make_shared<formula::RichTextLayout>(parts.standing, body_, inner);
      y += 0.3 * kBody;
      const double height = standing->size().height();
      // Centred on the page's width within the column beside the numbers.
      block.AddRich(std::move(standing), numbers_, y, Qt::AlignHCenter);
      y += height;
    }
    y += 0.5 * kBody;
    // The options set the final height, which includes the small space left after their last row.
    block.height = PlaceOptions(block, task.options, y);
    return block;
  }

  // "Ключ к тесту «…»", whom it is for, the table of the right letters, the scale.
  Block Key() const {
    Block block;
    double y = block.AddText(QStringLiteral("Ключ к тесту «%1»").arg(title_), heading_, 0, 0,
                             kPageWidth, Qt::AlignHCenter);
    y += 0.3 * kBody;
    y += block.AddText(QStringLiteral("Для учителя: верные ответы каждого варианта. Ученикам не "
                                      "раздавать."),
                       body_, 0, y, kPageWidth, Qt::AlignHCenter);
    y += 0.9 * kBody;
    const int variants = static_cast<int>(test_.variants.size());
    const int tasks = test_.TaskCount();
    const double pad = 0.5 * kBody;
    const double first = boldMetrics_.horizontalAdvance(QStringLiteral("Задание")) + 2 * pad;
    // At least 64 pixels, so narrow headings still leave a comfortable cell.
    const double column =
        std::max(boldMetrics_.horizontalAdvance(QStringLiteral("Вариант 4")) + 2 * pad, 4 * kBody);
    const double width = first + column * variants;
    // Centres the table, or starts it at the left edge when it is wider than the page.
    const double left = std::max(0.0, (kPageWidth - width) / 2);
    const double row = bodyMetrics_.lineSpacing() + 0.45 * kBody;
    // Centres a single line vertically in its row, so the text must fit the cell's width; a
    // wrapped one would spill into the row below.
    const auto cell = [&](const QString& text, const QFont& font, double x, double w, double top) {
      block.AddText(text, font, x, top + (row - QFontMetricsF(font).lineSpacing()) / 2, w,
                    Qt::AlignHCenter);
    };
    cell(QStringLiteral("Задание"), bold_, left, first, y);
    for (int v = 0; v < variants; ++v) {
      cell(QStringLiteral("Вариант %1").arg(test_.variants[static_cast<std::size_t>(v)].number),
           bold_, left + first + column * v, column, y);
    }
    for (int t = 0; t < tasks; ++t) {
      // Row 0 holds the headings, so task `t` stands in row t + 1.
      const double top = y + row * (t + 1);
      cell(QString::number(t + 1), body_, left, first, top);
      for (int v = 0; v < variants; ++v) {
        const content::GiftVariant& variant = test_.variants[static_cast<std::size_t>(v)];
        // Indexes every variant by the test's common task count, so each needs at least that many
        // tasks.
        const int right = variant.tasks[static_cast<std::size_t>(t)].RightOption();
        cell(OptionLetter(right), bold_, left + first + column * v, column, top);
      }
    }
    const QColor grid(0x60, 0x60, 0x60);
    // One line more than there are rows: 30 tasks and the heading row make 31 rows and 32 lines.
    for (int r = 0; r <= tasks + 1; ++r) {
      block.AddLine(left, left + width, y + row * r, grid);
    }
    const double bottom = y + row * (tasks + 1);
    for (int c = 0; c <= variants + 1; ++c) {
      const double x = c == 0 ? left : left + first + column * (c - 1);
      // Built by hand because AddLine draws horizontal lines only.
      Piece line;
      line.kind = Piece::Kind::Line;
      line.colour = grid;
      line.rect = QRectF(x, y, 0, bottom - y);
      block.pieces.push_back(line);
    }
    y = bottom + 0.9 * kBody;
    y += block.AddText(ScaleText(), body_, 0, y, kPageWidth, Qt::AlignHCenter);
    block.height = y;
    return block;
  }

  // The page's foot: what it is and which page of how many.
  QString Foot(const QString& what, int page, int pages) const {
    return QStringLiteral("%1 — стр. %2 из %3").arg(what).arg(page).arg(pages);
  }

 private:
  // How the answers grade: "Оценки: «5» — 27–30 верных, «4» — 21–26, …".
  QString ScaleText() const {
    // Walks down from a full score, gathering neighbouring counts with the same grade. If 27 to 30
    // of 30 earn «5», `lowest` stops at 27 and the next step starts at 26. `right` drops on each
    // pass, so the loop ends, and the last range reaches 0.
    const int tasks = test_.TaskCount();
    QStringList steps;
    int right = tasks;
    while (right >= 0) {
      const int grade = test_.Grade(right);
      int lowest = right;
      while (lowest > 0 && test_.Grade(lowest - 1) == grade) {
        --lowest;
      }
      const QString range =
          lowest == right ? QString::number(right) : QStringLiteral("%1–%2").arg(lowest).arg(right);
      steps << QStringLiteral("«%1» — %2").arg(grade).arg(range);
      right = lowest - 1;
    }
    return QStringLiteral("Оценки по числу верных ответов: %1.")
        .arg(steps.join(QStringLiteral(", ")));
  }

  // The options lettered: in one row where each fits its share of the width, else two to a
  // row, else one under another, wrapped. Each row's options stand on their first lines'
  // baseline. Returns the bottom of the last row.
  double PlaceOptions(Block& block, const std::vector<content::GiftOption>& options,
                      double y) const {
    const double width = kPageWidth - numbers_;
    double label = 0;
    for (std::size_t o = 0; o < options.size(); ++o) {
      // The widest letter sets the label column for all options, so their contents line up.
      label = std::max(label, bodyMetrics_.horizontalAdvance(OptionLetter(static_cast<int>(o) + 1) +
                                                             QStringLiteral(")")));
    }
    label += 0.35 * kBody;
    const double gap = 1.0 * kBody;
    std::vector<std::shared_ptr<const formula::RichTextLayout>> laid;
    for (const content::GiftOption& option : options) {
      // Laid with width 0 first; the widths that result are what `fits` compares with a cell.
      laid.push_back(std::make_shared<formula::RichTextLayout>(
          content::OptionContent(option.content), body_, 0));
    }
    // Every option must fit, so one long option changes the arrangement of all. If the width is
    // 640, four columns give cells of 160 and two give 320, each having to hold label, option and
    // a gap of 16.
    const auto fits = [&](std::size_t columns) {
      const double cell = width / static_cast<double>(columns);
      return std::all_of(laid.begin(), laid.end(), [&](const auto& one) {
        return label + one->size().width() + gap <= cell;
      });
    };
    // Two options have already been tried in two columns, so only longer lists try that again.
    // With no options `columns` is 0, the placing loop does not run and `y` comes back unchanged.
    std::size_t columns = fits(options.size())            ? options.size()
                          : options.size() > 2 && fits(2) ? 2
                                                          : 1;
    // Laid again within the real width, less the label, so long options wrap.
    if (columns == 1) {
      for (std::size_t o = 0; o < options.size(); ++o) {
        laid[o] = std::make_shared<formula::RichTextLayout>(
            content::OptionContent(options[o].content), body_, width - label);
      }
    }
    const double cell = width / static_cast<double>(columns);
    // Fills rows from left to right: four options in two columns read а, б, then в, г.
    for (std::size_t first = 0; first < laid.size(); first += columns) {
      const std::size_t end = std::min(laid.size(), first + columns);
      double baseline = bodyMetrics_.ascent();
      for (std::size_t o = first; o < end; ++o) {
        if (!laid[o]->lines().empty()) {
          // The lowest first baseline in the row wins. With first baselines of 15 and 24, the
          // first option is moved down by 9 to meet the second.
          baseline = std::max(baseline, laid[o]->lines().front().baseline);
        }
      }
      double bottom = y + bodyMetrics_.lineSpacing();
      for (std::size_t o = first; o < end; ++o) {
        const double x = numbers_ + cell * static_cast<double>(o - first);
        block.AddText(OptionLetter(static_cast<int>(o) + 1) + QStringLiteral(")"), body_, x,
                      y + baseline - bodyMetrics_.ascent(), label, Qt::AlignLeft);
        const double firstBaseline =
            laid[o]->lines().empty() ? bodyMetrics_.ascent() : laid[o]->lines().front().baseline;
        const double top = y + baseline - firstBaseline;
        // The row is as deep as its deepest option after that shift, so a tall fraction does not
        // run into the row below.
        bottom = std::max(bottom, top + laid[o]->size().height());
        block.AddRich(laid[o], x + label, top);
      }
      y = bottom + 0.3 * kBody;
    }
    return y;
  }

  const content::GiftTest& test_;
  const QString title_;
  const QFont body_, bold_, heading_, small_;
  // Declared after the fonts, since members are initialised in this order and the metrics are made
  // from them.
  const QFontMetricsF bodyMetrics_, boldMetrics_;
  double numbers_ = 0;  // the column of the tasks' numbers
};

// Takes a line and a half at the page's bottom. PrintTest keeps two lines free of tasks, so half a
// line stays clear above it.
void PaintFoot(QPainter& painter, const QFont& font, const QString& text) {
  const double height = QFontMetricsF(font).lineSpacing() * 1.5;
  painter.save();
  painter.setFont(font);
  painter.setPen(QColor(0x44, 0x44, 0x44));
  painter.drawText(QRectF(0, kPageHeight - height, kPageWidth, height),
                   Qt::AlignHCenter | Qt::AlignBottom, text);
  painter.restore();
}

}  // namespace

// Returns the number of pages, the key's included, or 0 when painting cannot start on the device.
// Three variants of two pages each give 7.
int PrintTest(const content::GiftTest& test, const QString& title, QPagedPaintDevice& device) {
  // Set before the painter begins, since a page already being painted keeps its layout.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
  const TestLayout layout(test, title);
  QPainter painter(&device);
  if (!painter.isActive()) {
    return 0;
  }
  // At 300 dots per inch this is 3.125, so the 680.3 pixels of page width become about 2126 dots,
  // which is 180 mm.
  const double toDevice = device.logicalDpiX() / 96.0;
  painter.scale(toDevice, toDevice);
  const double room = kPageHeight - QFontMetricsF(layout.small()).lineSpacing() * 2;
  int printed = 0;
  // The painter opens the first page itself, so newPage is called only from the second on;
  // otherwise the document would begin with a blank sheet.
  const auto next = [&] {
    if (printed > 0) {
      device.newPage();
    }
    ++printed;
  };
  for (const content::GiftVariant& variant : test.variants) {
    const Block heading = layout.Heading(variant.number);
    std::vector<Block> tasks;
    std::vector<double> heights;
    for (std::size_t t = 0; t < variant.tasks.size(); ++t) {
      // Pushed in step with `heights`, so a placed block's index finds its task in `tasks`.
      tasks.push_back(layout.Task(variant.tasks[t], static_cast<int>(t) + 1));
      heights.push_back(tasks.back().height);
    }
    const std::vector<TestPage> pages = PaginateTasks(room, heading.height, heights, layout.gap());
    for (std::size_t p = 0; p < pages.size(); ++p) {
      next();
      if (p == 0) {
        heading.Paint(painter, QPointF(0, 0), 1);
      }
      for (const PlacedBlock& placed : pages[p]) {
        tasks[placed.index].Paint(painter, QPointF(0, placed.top), placed.scale);
      }
      PaintFoot(painter, layout.small(),
                layout.Foot(QStringLiteral("Вариант %1").arg(variant.number),
                            static_cast<int>(p) + 1, static_cast<int>(pages.size())));
    }
  }
  // The key on a page of its own, after every variant.
  next();
  const Block key = layout.Key();
  // The key is not paginated: one taller than the room is shrunk to a single page, and a shorter
  // one keeps its size.
  key.Paint(painter, QPointF(0, 0), std::min(1.0, room / key.height));
  PaintFoot(painter, layout.small(), QStringLiteral("Ключ — для учителя"));
  return printed;
}

QByteArray TestPdf(const content::GiftTest& test, const QString& title) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // Scoped so that the writer is gone before the buffer it writes to is closed.
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Журнал результатов"));
    // Must come before PrintTest, which takes its scale from the device's resolution.
    writer.setResolution(300);
    PrintTest(test, title, writer);
  }
  buffer.close();
  return bytes;
}

// Empty when the test can be printed. A file that could not be read is told first, as there are
// then no line errors to list.
std::string TestFileProblem(const content::TestFile& file) {
  if (!file.error.empty()) {
    return "Не удалось прочитать тест " + file.path + ": " + file.error + ".";
  }
  if (file.read.ok()) {
    return {};
  }
  std::string text = "В файле теста " + file.path + " есть ошибки, тест не напечатан:\n";
  constexpr std::size_t kShown = 5;
  for (std::size_t e = 0; e < file.read.errors.size() && e < kShown; ++e) {
    const content::GiftError& error = file.read.errors[e];
    text += "строка " + std::to_string(error.line) + ", столбец " + std::to_string(error.column) +
            ": " + error.reason + "\n";
  }
  // With seven errors, five are listed and this line counts the other two.
  if (file.read.errors.size() > kShown) {
    text += "и ещё " +
            content::CountOf(static_cast<int>(file.read.errors.size() - kShown), "ошибка", "ошибки",
                             "ошибок") +
            ".\n";
  }
  return text + "Проверьте файл: mathtest --check ФАЙЛ";
}

// Code 1 means the test has errors, 2 that the test could not be read or the PDF not written.
// `errors` lists every error found, while `message` is the shorter text of TestFileProblem. A test
// that cannot run returns before anything is written to `pdfPath`.
TestPrintOutcome PrintTestFileToPdf(const std::string& testPath, const std::string& pdfPath) {
  TestPrintOutcome outcome;
  const content::TestFile file = content::LoadTestFile(testPath);
  if (!file.Runnable()) {
    outcome.code = file.error.empty() ? 1 : 2;
    for (const content::GiftError& error : file.read.errors) {
      outcome.errors += content::FormatGiftError(testPath, error) + '\n';
    }
    if (outcome.code == 1) {
      outcome.errors += content::GiftSummary(file.read) + '\n';
    }
    outcome.message = TestFileProblem(file);
    return outcome;
  }
  const QByteArray pdf = TestPdf(file.read.test, Qs(file.Title()));
  // The view borrows the bytes of `pdf`, which stays alive through the call. The test's own path
  // goes along so that the writer can tell the output from its source.
  const journal::ExportOutcome written =
      journal::WriteTestPrint(pdfPath, std::string_view(pdf.constData(), pdf.size()), testPath);
  if (!written.ok) {
    outcome.code = 2;
    outcome.message = written.message;
  }
  return outcome;
}

}  // namespace journalapp
