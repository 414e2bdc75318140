/*
 * Sets one pupil's test attempt as a page, shows it in a window, prints it and saves it as a PDF.
 * The layout's constructor runs down the page once and turns the attempt into a flat list of
 * positioned pieces, with height_ as the cursor that each step moves on. Painting only replays
 * that list, so the screen, the printer and the PDF go through the same code and differ in width
 * and scale. The view lays the page out anew when its width or font changes, and the window sets
 * that width from the resize events of its scroll area's viewport.
 */
#include "AttemptWindow.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "formula/RichText.h"
#include "journal/Export.h"
#include "ui/WindowFonts.h"

namespace journalapp {

namespace {

// fromStdString reads UTF-8, so the Russian literals joined to std::string here must be compiled
// as UTF-8 too.
QString Qs(const std::string& text) {
  return QString::fromStdString(text);
}

// The right option's mark: green on the screen, dark grey on a black-and-white printout, and
// said in words besides.
const QColor kRight(0x1a, 0x7f, 0x37);
const QColor kNote(0x44, 0x44, 0x44);

// A4 with the class sheet's margins of 15 mm, in pixels at 96 per inch: the page's width on
// paper, and on the screen where the window is as wide.
constexpr double kPageWidth = 180.0 / 25.4 * 96;
// A4 less both margins: 297 - 30 = 267 mm is about 1009 pixels, as 210 - 30 = 180 mm is about 680
// pixels of width.
constexpr double kPageHeight = 267.0 / 25.4 * 96;

// Rounds to whole pixels, as QFont takes them, and never goes below 1, since a size of 0 is
// refused. At a 14 pixel text the heading's 14 * 1.35 = 18.9 becomes 19.
QFont Sized(const QFont& font, double pixels, bool bold = false) {
  if (bold) {
    ui::RegisterWindowFont(true, false);  // the bold face itself, not one made up from the regular
  }
  QFont f = font;
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixels))));
  f.setBold(bold);
  return f;
}

// A font set in points reports a pixel size of -1; QFontInfo then gives the size it is really
// shown at.
double PixelSize(const QFont& font) {
  return font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
}

// A choice of 0 means that no option was chosen; the time spent is then left out.
QString Verdict(const journal::AttemptTask& task) {
  if (task.chosen == 0) {
    return QStringLiteral("нет ответа");
  }
  return (task.right ? QStringLiteral("верно") : QStringLiteral("неверно")) +
         QStringLiteral(" · ") + Qs(journal::SecondsText(task.seconds));
}

// The box bounds the middle of the stroke: with a pen a fifth of the box's width, the round ends
// reach a tenth of that width beyond it.
void PaintTick(QPainter& painter, const QRectF& box) {
  QPainterPath tick;
  tick.moveTo(box.left(), box.top() + 0.55 * box.height());
  tick.lineTo(box.left() + 0.38 * box.width(), box.bottom());
  tick.lineTo(box.right(), box.top());
  painter.save();
  painter.setPen(QPen(kRight, box.width() / 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(tick);
  painter.restore();
}

}  // namespace

// One thing to paint, in the layout's pixels from its top left corner; the kind decides which of
// the other fields are read. PlaceTask fills some pieces with braced lists, which go by position,
// so a field moved or put in between shifts their values. The line width serves rules as well as
// frames.
struct AttemptLayout::Piece {
  enum class Kind { Text, Rich, Frame, Tick, Rule };
  Kind kind = Kind::Text;
  QRectF rect;  // where it is painted; a rule's line runs along its top
  QString text;
  QFont font;
  int flags = 0;
  QColor colour = Qt::black;
  std::shared_ptr<const formula::RichTextLayout> rich;
  double line = 1;   // a frame's pen
  double scale = 1;  // a rich text's, where it is drawn smaller to fit its cell
};

AttemptLayout::AttemptLayout(const journal::AttemptPage& page, const QFont& font, double width)
    : font_(font), width_(width) {
  const double px = PixelSize(font);
  // From here on the font is in pixels. One in points would be sized by the resolution of the
  // device it is painted on, and on a printer the text would no longer fit the places measured
  // here.
  font_ = Sized(font, px);
  AddText(Qs("Попытка: " + page.pupil + (page.klass.empty() ? "" : ", " + page.klass)),
          Sized(font, px * 1.35, true), 0, width_, Qt::TextWordWrap, Qt::black);
  height_ += 0.3 * px;
  for (const std::string& fact : page.facts) {
    AddText(Qs(fact), font_, 0, width_, Qt::TextWordWrap, Qt::black);
  }
  height_ += 0.5 * px;
  if (!page.note.empty()) {
    AddText(Qs(page.note), font_, 0, width_, Qt::TextWordWrap, kNote);
  }
  if (page.shown == journal::AttemptShown::Tasks) {
    AddText(QStringLiteral("Ответ ученика обведён рамкой, верный ответ отмечен галочкой."), font_,
            0, width_, Qt::TextWordWrap, kNote);
  }
  for (const journal::AttemptTask& task : page.tasks) {
    if (page.shown == journal::AttemptShown::Tasks) {
      PlaceTask(task);
    } else {
      PlaceNumbers(task);
    }
  }
}

AttemptLayout::~AttemptLayout() = default;

// Measures the text in a box of practically endless height, places it at height_ and moves height_
// to its bottom. Paint must draw with the same flags and font, or the lines would break elsewhere
// than measured. An empty text still takes one line.
void AttemptLayout::AddText(const QString& text, const QFont& font, double x, double width,
                            int flags, const QColor& colour) {
  const QFontMetricsF metrics(font);
  const QRectF bounds =
      metrics.boundingRect(QRectF(x, 0, width, 1e6), flags | Qt::AlignLeft | Qt::AlignTop, text);
  Piece piece;
  piece.rect = QRectF(x, height_, width, std::max(bounds.height(), metrics.lineSpacing()));
  piece.text = text;
  piece.font = font;
  piece.flags = flags;
  piece.colour = colour;
  height_ = piece.rect.bottom();
  pieces_.push_back(std::move(piece));
}

// Places a rule, the heading with the verdict, the question, the row of options and the line with
// the tick, in that order, then records where they came to stand. The task's content is read
// throughout, so it must be there for pages shown as Tasks.
void AttemptLayout::PlaceTask(const journal::AttemptTask& task) {
  const double px = PixelSize(font_);
  const QFont content = Sized(font_, px * 1.2);
  const QFont bold = Sized(font_, px, true);
  PlacedTask placed;
  placed.number = task.number;
  placed.verdict = Verdict(task);
  height_ += 0.8 * px;
  placed.block.setTop(height_);
  pieces_.push_back({Piece::Kind::Rule, QRectF(0, height_, width_, 0), {}, {}, 0, kNote, {}, 0.5});
  height_ += 0.3 * px;
  const double top = height_;
  AddText(QStringLiteral("Задание %1").arg(task.number), bold, 0, width_ / 2, 0, Qt::black);
  // The cursor goes back up so that the verdict starts level with the heading, in the right half
  // of the same line.
  height_ = top;
  AddText(placed.verdict, font_, width_ / 2, width_ / 2, Qt::AlignRight, Qt::black);

  const content::QuestionParts question = content::SplitQuestion(task.content->prompt);
  for (const content::RichText* part : {&question.prompt, &question.standing}) {
    if (part->empty()) {
      continue;
    }
    auto rich = std::make_shared<formula::RichTextLayout>(*part, content, width_);
    Piece piece;
    piece.kind = Piece::Kind::Rich;
    // A standing formula wider than a narrow page drawn smaller, never cut at its right.
    piece.scale = rich->size().width() > width_ ? width_ / rich->size().width() : 1;
    // The rectangle takes the scaled size, while the piece keeps the unscaled layout and its
    // factor. On a page 680 wide, a formula 850 wide gets 680 / 850 = 0.8 and fills the width
    // exactly.
    piece.rect = QRectF(QPointF(0, height_ + 0.2 * px), rich->size() * piece.scale);
    piece.rich = rich;
    height_ = piece.rect.bottom();
    pieces_.push_back(std::move(piece));
  }

  // The options side by side in equal cells, each centred in its own, as a row of buttons.
  const auto& options = task.content->options;
  // Dividing by at least 1 keeps a task without options from dividing by zero. Four options on a
  // page 680 wide get 170 each.
  const double cell = width_ / static_cast<double>(std::max<std::size_t>(options.size(), 1));
  const double pad = std::max(5.0, 0.5 * px);
  std::vector<std::shared_ptr<const formula::RichTextLayout>> laid;
  std::vector<double> scales;
  double tallest = 0;
  // At a 14 pixel text, a cell of 170 leaves 170 - 14 - 22.4 = 133.6 for the option itself. The
  // 22.4 is what the number and its gap may use before the box runs past the cell.
  const double room = cell - 2 * pad - 1.6 * px;  // the option's number stands left of its box
  for (const content::GiftOption& option : options) {
    // On one line as wide as it is where it fits, else wrapped within its cell; a formula that
    // cannot wrap drawn smaller, so that it keeps out of its neighbours' cells.
    const content::RichText text = content::OptionContent(option.content);
    auto one = std::make_shared<formula::RichTextLayout>(text, content, 0);
    laid.push_back(one->size().width() <= room
                       ? one
                       : std::make_shared<formula::RichTextLayout>(text, content, room));
    const double width = laid.back()->size().width();
    // With many options on a narrow page room can fall to zero or below; the scale then stays 1
    // rather than turning zero or negative.
    scales.push_back(width > room && room > 0 ? room / width : 1);
    // Taken after scaling, as it sets one common height for all the boxes in the row.
    tallest = std::max(tallest, laid.back()->size().height() * scales.back());
  }
  height_ += 0.5 * px;
  const double boxTop = height_;
  const double frameLine = std::max(1.5, px / 9);
  for (std::size_t o = 0; o < laid.size(); ++o) {
    const int number = static_cast<int>(o) + 1;
    const QSizeF size = laid[o]->size() * scales[o];
    // Centred in its cell, right of its number.
    Piece label;
    label.font = Sized(font_, px * 0.85);
    label.text = QStringLiteral("%1)").arg(number);
    const double labelWidth = QFontMetricsF(label.font).horizontalAdvance(label.text);
    const double cellLeft = cell * static_cast<double>(o);
    // Centred, but never so far left that the number would leave the cell. In a cell of 170, a
    // text 40 wide with a pad of 7 gives a box from 58 to 112, whose middle is the cell's 85. The
    // lower limit of labelWidth + 3 keeps the number at least one pixel inside its own cell.
    const QRectF box(
        std::max(cellLeft + (cell - size.width()) / 2 - pad, cellLeft + labelWidth + 3), boxTop,
        size.width() + 2 * pad, tallest + 2 * pad);
    placed.options.push_back(box);
    placed.optionTexts.push_back(laid[o]->PlainText());
    // One pixel wider than measured, as drawText clips to its rectangle, which still leaves a
    // pixel free before the box.
    label.rect = QRectF(box.left() - labelWidth - 2, boxTop, labelWidth + 1, px * 1.3);
    label.colour = kNote;
    pieces_.push_back(std::move(label));
    Piece rich;
    rich.kind = Piece::Kind::Rich;
    // A text lower than the tallest one is centred in the common height.
    rich.rect = QRectF(box.left() + pad, boxTop + pad + (tallest - size.height()) / 2, size.width(),
                       size.height());
    rich.rich = laid[o];
    rich.scale = scales[o];
    pieces_.push_back(std::move(rich));
    // Options count from 1 here, as chosen and key do, so an unanswered task with a choice of 0
    // frames nothing.
    if (number == task.chosen) {
      placed.framed = number;
      pieces_.push_back({Piece::Kind::Frame, box, {}, {}, 0, Qt::black, {}, frameLine});
    }
  }
  height_ = boxTop + tallest + 2 * pad + 0.3 * px;
  // A key outside the options gets no tick, yet a line's height is still left below, so the
  // spacing between tasks hardly changes.
  if (task.key >= 1 && task.key <= static_cast<int>(placed.options.size())) {
    placed.marked = task.key;
    const double cellLeft = cell * (task.key - 1);
    const QFont mark = Sized(font_, px * 0.95, true);
    const QString words = QStringLiteral("верный ответ");
    const double tick = px * 0.8;
    const double wordsWidth = QFontMetricsF(mark).horizontalAdvance(words);
    // Under its option only: in a narrow cell the words go on two lines beside the tick.
    const double wordsRoom = cell - tick - 0.3 * px;
    const bool oneLine = wordsWidth <= wordsRoom;
    // Centres the tick, the gap and the words together as one group. Words wider than their room
    // would make the offset negative, so the group then starts at the cell's left edge.
    const double left = std::max(cellLeft, cellLeft + (wordsRoom - wordsWidth) / 2);
    const double line = QFontMetricsF(mark).lineSpacing();
    // Centred on the first line of the words, even where they wrap to two. The line width of 0 is
    // not read, as PaintTick takes its pen from the box.
    pieces_.push_back({Piece::Kind::Tick,
                       QRectF(left, height_ + (line - tick) / 2, tick, tick),
                       {},
                       {},
                       0,
                       kRight,
                       {},
                       0});
    const double top = height_;
    AddText(words, mark, left + tick + 0.3 * px, oneLine ? wordsWidth + 1 : wordsRoom,
            oneLine ? 0 : Qt::TextWordWrap, kRight);
    height_ = std::max(height_, top + line);
  } else {
    height_ += QFontMetricsF(font_).lineSpacing();
  }
  // The top was set at the rule. setLeft keeps the right edge and so changes the width, which is
  // why the width is set after it.
  placed.block.setLeft(0);
  placed.block.setWidth(width_);
  placed.block.setBottom(height_);
  tasks_.push_back(std::move(placed));
}

// The short form, for pages that do not show the tasks themselves: one wrapped line with the
// number, the choice and the verdict. The right answer is added only after a wrong choice and only
// where the key is above 0.
void AttemptLayout::PlaceNumbers(const journal::AttemptTask& task) {
  PlacedTask placed;
  placed.number = task.number;
  placed.verdict = Verdict(task);
  placed.block = QRectF(0, height_, width_, 0);
  QString line = QStringLiteral("Задание %1: ").arg(task.number);
  if (task.chosen == 0) {
    line += QStringLiteral("нет ответа");
  } else {
    line += QStringLiteral("выбран ответ %1, ").arg(task.chosen) + placed.verdict;
    if (!task.right && task.key > 0) {
      line += QStringLiteral(", верный ответ %1").arg(task.key);
    }
  }
  height_ += 0.2 * PixelSize(font_);
  AddText(line, font_, 0, width_, Qt::TextWordWrap, Qt::black);
  placed.block.setBottom(height_);
  tasks_.push_back(std::move(placed));
}

// One line for each text or formula, in the order they were placed. Frames, rules and ticks add
// nothing, but the words beside a tick are a text piece and so are kept.
QString AttemptLayout::PlainText() const {
  QStringList texts;
  for (const Piece& piece : pieces_) {
    if (piece.kind == Piece::Kind::Text) {
      texts << piece.text;
    } else if (piece.kind == Piece::Kind::Rich) {
      texts << piece.rich->PlainText();
    }
  }
  return texts.join(QLatin1Char('\n'));
}

// Draws in the painter's current coordinates, so the caller sets origin and scale beforehand.
// Pieces go in list order, which puts a frame over the option it surrounds.
void AttemptLayout::Paint(QPainter& painter) const {
  painter.save();
  for (const Piece& piece : pieces_) {
    switch (piece.kind) {
      case Piece::Kind::Text:
        painter.setFont(piece.font);
        painter.setPen(piece.colour);
        painter.drawText(piece.rect, piece.flags | Qt::AlignTop, piece.text);
        break;
      case Piece::Kind::Rich:
        painter.setPen(Qt::black);
        piece.rich->Paint(painter, piece.rect.topLeft(), piece.scale);
        break;
      case Piece::Kind::Frame:
        painter.setPen(QPen(piece.colour, piece.line));
        painter.setBrush(Qt::NoBrush);
        // Drawn in by half the pen, so that the stroke's outer edge falls on the box: a pen of 1.5
        // moves each side in by 0.75.
        painter.drawRect(
            piece.rect.adjusted(piece.line / 2, piece.line / 2, -piece.line / 2, -piece.line / 2));
        break;
      case Piece::Kind::Tick:
        PaintTick(painter, piece.rect);
        break;
      case Piece::Kind::Rule:
        painter.setPen(QPen(piece.colour, piece.line));
        painter.drawLine(piece.rect.topLeft(), piece.rect.topRight());
        break;
    }
  }
  painter.restore();
}

// Prints the attempt on a single page, however long it is, and returns the number of pages: 1, or
// 0 where painting could not start on the device.
int PrintAttempt(const journal::AttemptPage& page, QPagedPaintDevice& device) {
  // Must come before the painter starts, as a page already begun keeps its layout. It also
  // replaces any paper size or orientation chosen in the print dialog.
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
  QFont font = ui::WindowFont(10.5);
  font.setPixelSize(14);  // 10.5 pt at 96 pixels to the inch, as the class sheet's text
  const AttemptLayout layout(page, font, kPageWidth);
  QPainter painter(&device);
  if (!painter.isActive()) {
    return 0;
  }
  // From 96 pixels per inch to the device's own: 300 / 96 = 3.125 for the PDF, so the 680 pixels
  // of width become about 2126.
  const double toDevice = device.logicalDpiX() / 96.0;
  const QFont small = Sized(font, 11);
  const double footer = QFontMetricsF(small).lineSpacing() * 1.5;
  // Shrinks a long attempt to the space above the footer and never enlarges a short one. With a
  // footer of 20, a layout 1250 high gets about 989 / 1250 = 0.79; the width shrinks alike, which
  // leaves the right side empty.
  const double fit = std::min(1.0, (kPageHeight - footer) / layout.height());
  painter.scale(toDevice, toDevice);
  // The fit holds for the layout only; restoring before the footer keeps that at full size and at
  // the page's bottom.
  painter.save();
  painter.scale(fit, fit);
  layout.Paint(painter);
  painter.restore();
  painter.setFont(small);
  painter.setPen(kNote);
  painter.drawText(QRectF(0, kPageHeight - footer, kPageWidth, footer),
                   Qt::AlignLeft | Qt::AlignBottom,
                   QStringLiteral("Журнал результатов теста по математике, напечатано ") +
                       QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
  return 1;
}

QByteArray AttemptPdf(const journal::AttemptPage& page) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in a block of its own, as it writes through the buffer and must be gone
    // before the buffer closes.
    QPdfWriter writer(&buffer);
    writer.setTitle(Qs("Попытка: " + page.pupil));
    writer.setCreator(QStringLiteral("Журнал результатов"));
    writer.setResolution(300);
    PrintAttempt(page, writer);
  }
  buffer.close();
  return bytes;
}

AttemptPageView::AttemptPageView(const journal::AttemptPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  setAccessibleName(QStringLiteral("Попытка"));
  SetPageWidth(kPageWidth);
}

// The width is the whole widget's, margins included, so a view 680 wide lays out 648. Its lines
// can therefore break elsewhere than on paper, where the layout gets the full page width.
void AttemptPageView::SetPageWidth(double width) {
  // paintEvent moves the painter by the same 16 pixels; the two must change together.
  const int margin = 16;
  layout_ = std::make_unique<AttemptLayout>(page_, font(), width - 2 * margin);
  setFixedSize(static_cast<int>(std::ceil(width)),
               static_cast<int>(std::ceil(layout_->height())) + 2 * margin);
  setAccessibleDescription(layout_->PlainText());
  update();
}

void AttemptPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The text is painted black whatever the desktop's colours, so the page is filled white rather
  // than with the palette's background.
  painter.fillRect(rect(), Qt::white);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(16, 16);
  layout_->Paint(painter);
}

void AttemptPageView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A font change can arrive before the first layout exists. The width passed on is already a
  // whole number with its margins, so repeated changes do not widen the view.
  if (event->type() == QEvent::FontChange && layout_ != nullptr) {
    SetPageWidth(width());
  }
}

AttemptWindow::AttemptWindow(const journal::Document& document, const journal::Entry& entry,
                             const record::Details* details, const QString& resultsPath,
                             const content::GiftTest* test, QWidget* parent)
    : QWidget(parent, Qt::Window),
      page_(journal::DescribeAttempt(document, entry, details, test)),
      resultsPath_(resultsPath) {
  // Closing deletes the window, so it must be created with new, and a plain pointer to it is not
  // valid after that.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(Qs("Попытка: " + page_.pupil) + QStringLiteral(" — Журнал результатов"));
  auto* layout = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  print_ = new QPushButton(QStringLiteral("&Печать…"), this);
  auto* save = new QPushButton(QStringLiteral("&Сохранить в PDF…"), this);
  auto* close = new QPushButton(QStringLiteral("&Закрыть"), this);
  buttons->addWidget(print_);
  buttons->addWidget(save);
  buttons->addStretch();
  buttons->addWidget(close);
  layout->addLayout(buttons);
  connect(print_, &QPushButton::clicked, this, &AttemptWindow::Print);
  connect(save, &QPushButton::clicked, this, &AttemptWindow::SaveAs);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  new QShortcut(QKeySequence::Print, this, this, &AttemptWindow::Print);
  new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

  scroll_ = new QScrollArea(this);
  scroll_->setBackgroundRole(QPalette::Dark);
  scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  view_ = new AttemptPageView(page_, scroll_);
  scroll_->setWidget(view_);
  // Watches the viewport, not the scroll area, as its width already leaves out the frame and the
  // scroll bar. The filter reads scroll_ and view_, so both are set before it is installed.
  scroll_->viewport()->installEventFilter(this);
  layout->addWidget(scroll_);

  // As wide as the page where the screen allows, as tall as it or nearly the screen.
  const QRect free = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  // The vertical scroll bar is counted in from the start; otherwise, when it appears beside a tall
  // page, it would narrow the viewport below the page's width.
  const int chrome = 2 * scroll_->frameWidth() + scroll_->verticalScrollBar()->sizeHint().width() +
                     layout->contentsMargins().left() + layout->contentsMargins().right();
  const int height = view_->height() + print_->sizeHint().height() + layout->spacing() +
                     layout->contentsMargins().top() + layout->contentsMargins().bottom() +
                     2 * scroll_->frameWidth();
  // On a screen of 1024 by 768 the window gets at most 1008 by 691.
  resize(std::min(view_->width() + chrome, free.width() - 16),
         std::min(height, free.height() * 9 / 10));
}

// Only looks on: the event goes to the base class in any case, so the scroll area still handles
// its own resizing.
bool AttemptWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == scroll_->viewport() && event->type() == QEvent::Resize) {
    // Narrower than the page on a small screen: laid out anew, never cut at the right.
    const int room = scroll_->viewport()->width();
    // Below 320 pixels the page stays at 320 and scrolls sideways; above the paper's width it does
    // not grow and stays centred.
    const double width = std::clamp(static_cast<double>(room), 320.0, kPageWidth);
    // The view's width is rounded up, so a full page is 681 against a wanted 680.3. Without this
    // tolerance, each resize of a wide window would lay the page out again for nothing.
    if (std::abs(width - view_->width()) >= 1) {
      view_->SetPageWidth(width);
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Builds the whole PDF in memory first, then hands it to WriteExport together with the path of the
// results. Returns whether it was written; on failure the message is shown without blocking, so
// the result comes back while the box is still open.
bool AttemptWindow::SavePdf(const QString& path) {
  const QByteArray bytes = AttemptPdf(page_);
  const journal::ExportOutcome written = journal::WriteExport(
      QDir::toNativeSeparators(path).toStdString(), std::string_view(bytes.data(), bytes.size()),
      QDir::toNativeSeparators(resultsPath_).toStdString());
  if (!written.ok) {
    // Made on the first failure and reused for later ones; as a child of the window it goes with
    // it.
    if (error_ == nullptr) {
      error_ =
          new QMessageBox(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, this);
    }
    error_->setText(Qs(written.message));
    error_->open();  // not waited for, as the journal's own
  }
  return written.ok;
}

void AttemptWindow::SaveAs() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Characters that Windows forbids in file names become underscores, so a class written 7/2 is
  // offered as 7_2.
  const QString name =
      Qs(page_.pupil + (page_.klass.empty() ? "" : " " + page_.klass))
          .replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("Сохранить попытку в PDF"),
      QDir(folder).filePath(name + QStringLiteral(".pdf")), QStringLiteral("PDF (*.pdf)"));
  // A cancelled dialog gives an empty path, and nothing is written.
  if (!path.isEmpty()) {
    SavePdf(path);
  }
}

void AttemptWindow::Print() {
  // Without a printer the print dialog would have nothing to offer, so saving as a PDF is proposed
  // instead, and the method ends there whatever the answer.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    if (QMessageBox::question(this, windowTitle(),
                              QStringLiteral("Принтер не установлен. Сохранить попытку в PDF?")) ==
        QMessageBox::Yes) {
      SaveAs();
    }
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  // The dialog writes the user's choices into the printer object, which PrintAttempt then paints
  // on; its resolution may be any, as the scale is worked out from the device.
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) {
    PrintAttempt(page_, printer);
  }
}

}  // namespace journalapp
