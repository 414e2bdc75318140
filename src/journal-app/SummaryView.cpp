/*
 * Turns the journal's sums into texts and a bar chart and paints them in a scrolling pane.
 * SetSummary makes the texts and the groups per class and per variant, gives the whole to screen
 * readers as one description, and calls Relayout. Relayout sets the texts and bars out as pieces
 * for the present width, handing the groups to LayGroups, and fixes the inner widget's height to
 * what they took. Paint draws the stored pieces and measures nothing, so a change to the data or
 * the size shows once Relayout has run. The inner widget passes its paint and resize events back
 * to the view.
 */
#include "SummaryView.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ClassSheet.h"
#include "journal/Collation.h"
#include "ui/Strings.h"

namespace journalapp {

namespace {

using ui::Qs;

// "1 попытка", "3 попытки", "5 попыток".
QString Tries(int n) {
  // The last two digits are tested before the last one: 11 gives "попыток" although it ends in 1,
  // while 21 falls through to "попытка" and 112 is "попыток" again.
  const int tens = n % 100;
  const int ones = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? "попыток"
                     : ones == 1                ? "попытка"
                     : (ones >= 2 && ones <= 4) ? "попытки"
                                                : "попыток";
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

// Who the sums count: with every attempt shown, the attempts and whose they are; with one
// attempt a pupil, the pupils.
QString Counted(const journal::Sums& sums, bool everyAttempt, bool pupilsKnown) {
  // With one attempt a pupil the number of attempts is the number of pupils, so it is what gets
  // worded as pupils.
  if (!everyAttempt) {
    return Pupils(sums.attempts);
  }
  return pupilsKnown ? QStringLiteral("%1, %2").arg(Tries(sums.attempts), Pupils(sums.pupils))
                     : Tries(sums.attempts);
}

}  // namespace

// The sums as the pane lays them out, painted; laid out afresh at each width.
class SummaryView::Sums : public QWidget {
 public:
  explicit Sums(SummaryView* owner) : QWidget(owner), owner_(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    owner_->Paint(p);
  }
  // Relayout may fix this widget's height and so bring another resize here. The height it finds
  // does not depend on the widget's own, so at the same width the second pass finds it already set
  // and stops.
  void resizeEvent(QResizeEvent*) override { owner_->Relayout(); }

 private:
  SummaryView* owner_;
};

SummaryView::SummaryView(QWidget* parent) : QScrollArea(parent) {
  setAccessibleName(QStringLiteral("Сводка"));
  setMinimumWidth(240);
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The inner widget follows the viewport's width, and with no horizontal bar the texts have to
  // wrap to it.
  setWidgetResizable(true);
  setWidget(new Sums(this));
  // On the pane's own background, as before it scrolled.
  viewport()->setAutoFillBackground(false);
  // This has to come after setWidget, which turns the widget's background filling on.
  widget()->setAutoFillBackground(false);
}

// The inner widget's height is fixed, so a viewport that changes in height alone sends it no
// resize event; the layout is asked for here.
void SummaryView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Relayout();  // the chart takes a share of the room shown
}

void SummaryView::SetSummary(const journal::Summary& summary, journal::Attempts attempts) {
  summary_ = summary;
  const bool every = attempts == journal::Attempts::All;
  total_ = QStringLiteral("Всего: %1").arg(Counted(summary.all, every, summary.pupilsKnown));
  mean_ = QStringLiteral("Средняя оценка: %1")
              .arg(summary.all.attempts > 0 ? Mean(summary.all.meanGrade) : QStringLiteral("—"));
  switch (attempts) {
    case journal::Attempts::All:
      counted_ = QStringLiteral("попыток по числу правильных ответов");
      break;
    case journal::Attempts::First:
      counted_ = QStringLiteral("учеников по числу правильных ответов в первой попытке");
      break;
    case journal::Attempts::Last:
      counted_ = QStringLiteral("учеников по числу правильных ответов в последней попытке");
      break;
    case journal::Attempts::Best:
      counted_ = QStringLiteral("учеников по числу правильных ответов в лучшей попытке");
      break;
  }
  // LayGroups matches these titles to a group's figures by index, so the order here and the order
  // in which `group` adds figures must change together.
  columns_ = every ? QStringList{QStringLiteral("учеников"), QStringLiteral("попыток"),
                                 QStringLiteral("средняя")}
                   : QStringList{QStringLiteral("учеников"), QStringLiteral("средняя")};
  // `name` goes into the table's cell and `said` into the spoken line: a variant is "2" under its
  // title but "вариант 2" in a sentence.
  const auto group = [&](const QString& name, const QString& said, const journal::Sums& sums) {
    Group g{name,
            {},
            QStringLiteral("%1: %2, средняя %3")
                .arg(said, Counted(sums, every, summary.pupilsKnown), Mean(sums.meanGrade))};
    g.figures << (!every                ? QString::number(sums.attempts)
                  : summary.pupilsKnown ? QString::number(sums.pupils)
                                        : QString());
    if (every) {
      g.figures << QString::number(sums.attempts);
    }
    g.figures << Mean(sums.meanGrade);
    return g;
  };
  // Copied to a vector because the classes are shown in the order of CompareClasses, not in the
  // order byClass holds them; classes that compare equal keep the latter.
  std::vector<std::pair<std::string, journal::Sums>> classes(summary.byClass.begin(),
                                                             summary.byClass.end());
  std::stable_sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
    return journal::CompareClasses(a.first, b.first) < 0;
  });
  classes_.clear();
  for (const auto& [klass, sums] : classes) {
    const QString name = klass.empty() ? QStringLiteral("без класса") : Qs(klass);
    classes_.push_back(group(name, name, sums));
  }
  variants_.clear();
  for (const auto& [variant, sums] : summary.byVariant) {
    variants_.push_back(
        group(QString::number(variant), QStringLiteral("вариант %1").arg(variant), sums));
  }

  QString text = total_ + QStringLiteral(". ") + mean_ + QStringLiteral(". ");
  // The caption is lower case under the chart but opens a sentence here, so its first letter is
  // raised.
  text += counted_.left(1).toUpper() + counted_.mid(1) + QStringLiteral(": ");
  // SpreadEnd is the last index shown, itself included, so rightAnswers must hold at least end + 1
  // counts. Counts 1, 0, 3 with an end of 2 read "0 — 1; 1 — 0; 2 — 3."
  const int end = summary.all.SpreadEnd();
  for (int k = 0; k <= end; ++k) {
    text += QStringLiteral("%1 — %2%3")
                .arg(k)
                .arg(summary.all.rightAnswers[static_cast<std::size_t>(k)])
                .arg(k < end ? "; " : ".");
  }
  const auto lines = [](const std::vector<Group>& groups) {
    QStringList said;
    for (const Group& g : groups) {
      said << g.line;
    }
    return said.join(QStringLiteral("; "));
  };
  if (!classes_.empty()) {
    text += QStringLiteral(" По классам: ") + lines(classes_) + QStringLiteral(". По вариантам: ") +
            lines(variants_) + QStringLiteral(".");
  }
  setAccessibleDescription(text);
  Relayout();
}

// Everything is laid out anew from the top, `y` being the first free line after each step. The
// order of the calls is therefore the order on the pane.
void SummaryView::Relayout() {
  QWidget* sums = widget();
  const QFontMetrics fm(font());
  const int line = fm.height();
  const int left = 8;
  // A margin of 8 pixels on either side; the floor keeps the width positive while the widget is
  // still tiny.
  const int width = std::max(sums->width() - 16, 6);
  pieces_.clear();
  // A text from the top of its line, wrapped where the pane is narrow; returns its height.
  const auto say = [&](int y, const QString& text, int flags = Qt::AlignLeft) {
    flags |= Qt::AlignTop | Qt::TextWordWrap;
    // The rectangle of 1000 lines is just room to wrap in; the height used comes from the measured
    // result.
    const QRect used = fm.boundingRect(QRect(left, y, width, 1000 * line), flags, text);
    const int height = std::max(line, used.height());
    pieces_.push_back({QRect(left, y, width, height), text, flags});
    return height;
  };
  int y = line / 4;
  y += say(y, total_);
  y += say(y, mean_);

  // The spread of right answers, 0 to the test's tasks, as bars: the counts above, the axis
  // below; where the bars are too narrow for every figure, the counts above only where not 0 and
  // every fifth under them. A bar of one stays a few pixels tall however many the tallest counts.
  const int end = summary_.all.SpreadEnd();
  const int chartTop = y + line / 2;
  const int chartHeight = std::max(6 * line, viewport()->height() / 3);
  // There are end + 1 bars, as 0 right answers has one too: a width of 304 and an end of 10 give
  // 304 / 11 = 27 pixels each. The floor of 1 keeps the slot from becoming 0 when bars outnumber
  // pixels.
  const int slot = std::max(1, width / (end + 1));
  const bool roomy = slot >= fm.horizontalAdvance(QStringLiteral("00"));
  // Starting from 1 keeps the division below defined when nobody is counted.
  int most = 1;
  for (const int n : summary_.all.rightAnswers) {
    most = std::max(most, n);
  }
  // One line above the bars and one below are kept for figures, which leaves the bars at least
  // four lines.
  const int barRoom = chartHeight - 2 * line;
  const int thinnest = std::max(3, line / 5);
  for (int k = 0; k <= end; ++k) {
    const int n = summary_.all.rightAnswers[static_cast<std::size_t>(k)];
    // Multiplied before dividing, as these are whole numbers. With a room of 80, a tallest count
    // of 40 and a line of 16, a count of 20 is 40 pixels tall, and a count of 1 would be 2 but is
    // raised to 3.
    const int h = n > 0 ? std::max(thinnest, barRoom * n / most) : 0;
    // A figure over its bar, or where bars are narrow over its neighbours' too, within the pane.
    const auto label = [&](int top) {
      // Three slots centred on the bar; for the first bar this begins left of the pane, and the
      // intersection cuts it back to the first two slots.
      const QRect wide(left + (k - 1) * slot, top, 3 * slot, line);
      return roomy ? QRect(left + k * slot, top, slot, line)
                   : wide.intersected(QRect(left, top, width, line));
    };
    if (roomy || n > 0) {
      pieces_.push_back({label(chartTop), QString::number(n), Qt::AlignCenter});
    }
    pieces_.push_back(
        {QRect(left + k * slot + slot / 6, chartTop + line + barRoom - h, slot * 2 / 3, h), {}});
    // The last figure is shown even off the step of five: narrow bars up to 12 are marked 0, 5, 10
    // and 12.
    if (roomy || k % 5 == 0 || k == end) {
      pieces_.push_back({label(chartTop + line + barRoom), QString::number(k), Qt::AlignCenter});
    }
  }
  y = chartTop + line + barRoom + line;
  y += say(y, counted_, Qt::AlignHCenter);
  y += line / 2;

  // Per class and per variant: who was counted and the mean grade.
  y = LayGroups(y, width, QStringLiteral("По классам"), classes_);
  y = LayGroups(y, width, QStringLiteral("По вариантам"), variants_);
  const int height = y + line / 2;
  // Setting the height only when it differs is what ends the round of resize and layout.
  if (sums->minimumHeight() != height || sums->maximumHeight() != height) {
    sums->setFixedHeight(height);  // the scroll area shows the rest when scrolled to
  }
  // The pieces may have changed at the same size, when no resize would bring a repaint.
  sums->update();
}

void SummaryView::Paint(QPainter& p) const {
  p.setRenderHint(QPainter::Antialiasing);
  QFont bold = font();
  bold.setBold(true);
  // Kept from before the loop, so that a text after a faint one gets the usual colour back.
  const QPen pen = p.pen();
  const QPen faint(palette().color(QPalette::PlaceholderText));
  for (const Piece& piece : pieces_) {
    if (piece.text.isEmpty()) {
      p.fillRect(piece.rect, QColor(0, 0, 192));
      continue;
    }
    p.setFont(piece.bold ? bold : font());
    p.setPen(piece.faint ? faint : pen);
    p.drawText(piece.rect, piece.flags, piece.text);
  }
}

// Measures all the columns first, then picks one of three forms: the title on the line of the
// column titles, the title on a line of its own above them, or no table at all.
int SummaryView::LayGroups(int y, int width, const QString& title,
                           const std::vector<Group>& groups) {
  const QFontMetrics fm(font());
  const int line = fm.height();
  const int left = 8;
  QFont bold = font();
  bold.setBold(true);
  const int titleWidth = QFontMetrics(bold).horizontalAdvance(title);
  // The figures in columns as wide as their titles and figures, right-aligned; the names in
  // what is left.
  const int gap = fm.horizontalAdvance(QStringLiteral("  "));
  std::vector<int> widths;
  for (const QString& column : columns_) {
    widths.push_back(fm.horizontalAdvance(column));
  }
  int widestName = 0;
  for (const Group& g : groups) {
    widestName = std::max(widestName, fm.horizontalAdvance(g.name));
    for (std::size_t c = 0; c < widths.size() && c < static_cast<std::size_t>(g.figures.size());
         ++c) {
      widths[c] = std::max(widths[c], fm.horizontalAdvance(g.figures[static_cast<int>(c)]));
    }
  }
  int figures = 0;
  for (const int w : widths) {
    figures += gap + w;
  }
  // `figures` already has a gap before each column, so names do not touch them. With a width of
  // 224, a widest name of 80 and figures of 136 the table fits at 216, but a title of 90 needs 226
  // and goes on its own line.
  const bool table = widestName + figures <= width;
  const bool titleBeside = table && titleWidth + figures <= width;

  y += line / 2;
  pieces_.push_back({QRect(left, y, std::max(width, titleWidth), line), title,
                     Qt::AlignLeft | Qt::AlignVCenter, true});
  // Works from the right edge leftwards. With a left of 8 and a width of 304 the edge is 312: a
  // last column 50 wide starts at 262, and after a gap of 8 the one before it ends at 254.
  const auto columns = [&](int at, const QStringList& texts, bool faint) {
    int right = left + width;
    for (std::size_t c = widths.size(); c-- > 0;) {
      if (static_cast<int>(c) < texts.size()) {
        pieces_.push_back({QRect(right - widths[c], at, widths[c], line),
                           texts[static_cast<int>(c)], Qt::AlignRight | Qt::AlignVCenter, false,
                           faint});
      }
      right -= widths[c] + gap;
    }
  };
  if (table) {
    if (!titleBeside) {
      y += line;
    }
    columns(y, columns_, true);
  }
  // Passes the title's line, or the column titles' line when those stand lower.
  y += line;
  for (const Group& g : groups) {
    // Too narrow for columns: each group becomes its spoken sentence, wrapped, so `y` moves by the
    // height measured.
    if (!table) {
      const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
      const QRect used = fm.boundingRect(QRect(left, y, width, 1000 * line), flags, g.line);
      const int height = std::max(line, used.height());
      pieces_.push_back({QRect(left, y, width, height), g.line, flags});
      y += height;
      continue;
    }
    pieces_.push_back(
        {QRect(left, y, width - figures, line), g.name, Qt::AlignLeft | Qt::AlignVCenter});
    columns(y, g.figures, false);
    y += line;
  }
  return y;
}

}  // namespace journalapp
