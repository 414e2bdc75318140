#include "ClassSheet.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <optional>

#include "SheetPages.h"
#include "TaskTable.h"
#include "journal/Collation.h"
#include "journal/Sources.h"
#include "ui/Strings.h"
#include "ui/WindowFonts.h"

namespace journalapp {

using ui::Qs;

// QString::number ignores the locale and writes a point, which is then swapped for the Russian
// decimal comma: 4.256 becomes "4,26".
QString Mean(double value) {
  return QString::number(value, 'f', 2).replace('.', ',');
}

QString TaskCellText(const journal::TaskSums& t, journal::TaskColumn column) {
  switch (column) {
    case journal::TaskColumn::Variant:
      return QString::number(t.variant);
    case journal::TaskColumn::Task:
      return QString::number(t.task);
    case journal::TaskColumn::Answered:
      return QString::number(t.answered);
    case journal::TaskColumn::PercentRight:
      return t.answered > 0 ? QString::number(t.PercentRight(), 'f', 0) : QString();
    case journal::TaskColumn::Option1:
    case journal::TaskColumn::Option2:
    case journal::TaskColumn::Option3:
    case journal::TaskColumn::Option4:
      // A task of fewer options has none in the others' cells.
      return journal::OptionOf(column) > t.options
                 ? QString()
                 : QString::number(
                       t.chosen[static_cast<std::size_t>(journal::OptionOf(column) - 1)]);
    case journal::TaskColumn::RightOption:
      return t.rightOption > 0 ? QString::number(t.rightOption) : QString();
    case journal::TaskColumn::Median:
      return t.answered > 0
                 ? QLocale(QLocale::Russian, QLocale::Russia).toString(t.medianSeconds, 'f', 1)
                 : QString();
  }
  return {};
}

// Picks the Russian plural form. The last two digits are tested first, since 11 to 14 take the
// form for many in spite of their last digit: 21 gives one, 22 gives few, 12 and 112 give many.
// Expects n not to be negative.
QString CountOf(int n, const char* one, const char* few, const char* many) {
  const int tens = n % 100;
  const int ones = n % 10;
  const char* word = (tens >= 11 && tens <= 14) ? many
                     : ones == 1                ? one
                     : (ones >= 2 && ones <= 4) ? few
                                                : many;
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

QString Pupils(int n) {
  return CountOf(n, "ученик", "ученика", "учеников");
}

namespace {

QFont SheetFont(double points, bool bold = false) {
  QFont font = ui::WindowFont(points);
  font.setPointSizeF(points);  // points, so the text keeps its size on paper
  font.setBold(bold);
  return font;
}

// "1 попытка", "3 попытки", "5 попыток".
QString AttemptCount(int n) {
  return CountOf(n, "попытка", "попытки", "попыток");
}

// When the tests of the records were taken: the lesson chosen, else the first and the last day
// of those whose details are known; empty when none are.
QString TakenWhen(const SheetContent& content, const std::vector<std::size_t>& records) {
  if (!content.lesson.isEmpty()) {
    return QStringLiteral("Урок: %1").arg(content.lesson);
  }
  const std::optional<journal::TakenSpan> span = journal::SpanOf(content.shown, records);
  if (!span) {
    return {};
  }
  const QString first = Qs(span->first->Date());
  const QString last = Qs(span->last->Date());
  return first == last ? QStringLiteral("Дата теста: %1").arg(first)
                       : QStringLiteral("Даты теста: с %1 по %2").arg(first, last);
}

// The title, the filters, when the tests were taken and where the rows come from: wrapped to
// the page's width.
QString HeadingHtml(const SheetContent& content, const std::vector<std::size_t>& records) {
  const journal::Filter& filter = content.filter;
  QString html = QStringLiteral("<h2>Результаты теста по математике</h2><p>");
  if (!content.testTitle.isEmpty()) {
    html += QStringLiteral("Тест: <b>%1</b><br>").arg(content.testTitle.toHtmlEscaped());
  }
  html += QStringLiteral("Класс: <b>%1</b>; вариант: <b>%2</b>")
              .arg(filter.klass.empty() ? QStringLiteral("все классы")
                                        : Qs(filter.klass).toHtmlEscaped(),
                   filter.variant == 0 ? QStringLiteral("все варианты")
                                       : QString::number(filter.variant));
  if (filter.attempts != journal::Attempts::All) {
    html += QStringLiteral("; попытка каждого ученика: %1")
                .arg(filter.attempts == journal::Attempts::First ? QStringLiteral("первая")
                     : filter.attempts == journal::Attempts::Last ? QStringLiteral("последняя")
                                                                  : QStringLiteral("лучшая"));
  }
  if (!filter.search.empty()) {
    html += QStringLiteral("; поиск: «%1»").arg(Qs(filter.search).toHtmlEscaped());
  }
  if (const QString when = TakenWhen(content, records); !when.isEmpty()) {
    html += QStringLiteral("<br>") + when.toHtmlEscaped();
  }
  html += QStringLiteral("<br>Напечатано %1 из %2</p>")
              .arg(content.printed.toString(QStringLiteral("dd.MM.yyyy")),
                   content.files > 1 ? Qs(journal::FilesCountAfterOf(content.files))
                                     : QStringLiteral("файла ") + content.fileName.toHtmlEscaped());
  return html;
}

// A line of the summary: its words in bold first, then the rest.
struct SumsLine {
  QString bold;
  QString text;
};

// Who the sums count: with every attempt shown, the attempts and whose they are; with one
// attempt a pupil, the pupils.
QString Counted(const journal::Sums& sums, bool everyAttempt) {
  return everyAttempt
             ? QStringLiteral("%1, %2").arg(AttemptCount(sums.attempts), Pupils(sums.pupils))
             : Pupils(sums.attempts);
}

std::vector<SumsLine> SumsLines(const journal::Document& document,
                                const std::vector<std::size_t>& records,
                                journal::Attempts attempts) {
  const journal::Summary summary = journal::Summarize(document, records);
  const bool every = attempts == journal::Attempts::All;
  std::vector<SumsLine> lines;
  lines.push_back({QStringLiteral("Итого:"),
                   QStringLiteral(" %1, средняя оценка %2.")
                       .arg(Counted(summary.all, every), Mean(summary.all.meanGrade))});
  std::array<int, 6> grades{};
  for (const std::size_t i : records) {
    const int grade = document.entries()[i].record.grade;
    if (grade >= 0 && grade <= 5) {
      ++grades[static_cast<std::size_t>(grade)];
    }
  }
  // The grades of the rows shown: of the attempts, or of each pupil's attempt chosen.
  QString text =
      attempts == journal::Attempts::All ? QStringLiteral("Оценки всех попыток:")
      : attempts == journal::Attempts::First ? QStringLiteral("Оценки учеников в первой попытке:")
      : attempts == journal::Attempts::Last ? QStringLiteral("Оценки учеников в последней попытке:")
                                            : QStringLiteral("Оценки учеников в лучшей попытке:");
  for (int g = 5; g >= 0; --g) {
    text += QStringLiteral(" «%1» — %2%3")
                .arg(g)
                .arg(grades[static_cast<std::size_t>(g)])
                .arg(g > 0 ? ";" : ".");
  }
  lines.push_back({{}, text});
  if (summary.byClass.size() > 1) {
    std::vector<std::pair<std::string, journal::Sums>> classes(summary.byClass.begin(),
                                                               summary.byClass.end());
    std::stable_sort(classes.begin(), classes.end(), [](const auto& a, const auto& b) {
      return journal::CompareClasses(a.first, b.first) < 0;
    });
    for (const auto& [klass, sums] : classes) {
      lines.push_back({{},
                       QStringLiteral("Класс %1: %2, средняя оценка %3.")
                           .arg(klass.empty() ? QStringLiteral("(без класса)") : Qs(klass),
                                Counted(sums, every), Mean(sums.meanGrade))});
    }
  }
  return lines;
}

// A table's columns across the page, in the device's pixels.
struct Grid {
  std::vector<QString> titles;
  std::vector<double> left;
  std::vector<double> width;
  std::vector<bool> alignRight;
  // Needs at least one column, since back() of an empty vector is undefined.
  double Right() const { return left.back() + width.back(); }
  // Turns widths into left edges by a running sum: 10, 20 and 5 give edges 0, 10 and 30, and
  // Right() is then 35. It appends, so it is to be called once for a grid.
  void Place(const std::vector<double>& widths) {
    double x = 0;
    for (const double w : widths) {
      left.push_back(x);
      width.push_back(w);
      x += w;
    }
  }
};

// Lays the sheet out for a device and paints it, a page at a time: a row's cells are read from
// the document when its page is painted, and only the distinct texts are kept, laid out.
class SheetPainter {
 public:
  SheetPainter(const SheetContent& content, QPagedPaintDevice& device)
      : content_(content),
        document_(*content.document),
        device_(device),
        k_(device.logicalDpiY() / 72.0),
        body_(SheetFont(10.5)),
        bodyBold_(SheetFont(10.5, true)),
        header_(SheetFont(9, true)),
        title_(SheetFont(12, true)),
        small_(SheetFont(9)),
        bodyMetrics_(body_, &device),
        bodyBoldMetrics_(bodyBold_, &device),
        headerMetrics_(header_, &device),
        titleMetrics_(title_, &device),
        smallMetrics_(small_, &device),
        pad_(2.5 * k_),
        row_(bodyMetrics_.height() + 2 * pad_),
        headerRow_(headerMetrics_.height() + 2 * pad_),
        width_(device.width()),
        height_(device.height()) {
    for (const std::size_t i : content.rows) {
      if (document_.entries()[i].isRecord) {
        records_.push_back(i);
      }
    }
    heading_.documentLayout()->setPaintDevice(&device);
    heading_.setDefaultFont(body_);
    heading_.setDocumentMargin(0);
    heading_.setHtml(HeadingHtml(content, records_));
    heading_.setTextWidth(width_);
    sums_ = SumsLines(document_, records_, content.filter.attempts);
    if (content.shown.attemptNumbers.empty()) {
      counted_ = journal::AttemptNumbers(document_);
    }
    hardest_ = journal::HardestTask(content.tasks);
    PlaceRecordColumns();
    {
      // The face as laid out for the device, at the device's size.
      QTextLayout sample(QStringLiteral("0"), body_, &device);
      sample.beginLayout();
      sample.createLine();
      sample.endLayout();
      face_ = sample.glyphRuns().value(0).rawFont();
    }
    LayOutTasks();
    PlaceTaskColumns();
  }

  int Print() {
    SheetHeights h;
    h.page = height_ - smallMetrics_.lineSpacing() - 4 * k_;
    h.heading = heading_.size().height() + 0.5 * bodyMetrics_.lineSpacing();
    h.header = headerRow_;
    h.row = row_;
    h.rows = records_.size();
    h.sumsGap = 0.6 * bodyMetrics_.lineSpacing();
    h.sumsLine = bodyMetrics_.lineSpacing();
    h.sumsLines = sums_.size();
    h.signature = 2.5 * bodyMetrics_.lineSpacing();
    h.analysisGap = 1.5 * bodyMetrics_.lineSpacing();
    h.analysisHeading = titleMetrics_.lineSpacing() + smallMetrics_.lineSpacing() + 3 * k_;
    h.taskHeader = h.header;
    h.taskRow = taskRow_;
    h.tasks = content_.tasks.size();
    const std::vector<SheetPage> pages = PaginateSheet(h);

    QPainter painter(&device_);
    if (!painter.isActive()) {
      return 0;
    }
    for (std::size_t page = 0; page < pages.size(); ++page) {
      if (page > 0) {
        device_.newPage();
      }
      for (const PlacedPart& part : pages[page]) {
        Draw(painter, part);
      }
      painter.setFont(small_);
      const QString number = QString::number(page + 1);
      painter.drawText(QPointF(width_ - smallMetrics_.horizontalAdvance(number),
                               height_ - smallMetrics_.descent()),
                       number);
    }
    return static_cast<int>(pages.size());
  }

 private:
  void PlaceRecordColumns() {
    // The figures and the class as wide as their titles (or the longest number), the names
    // share the rest.
    const QString longestNumber(static_cast<qsizetype>(QString::number(records_.size()).size()),
                                QLatin1Char('0'));
    std::vector<double> widths;
    double fixed = 0;
    // With the files' column the figures take short titles, leaving the room to the names.
    const bool files = content_.shown.HasFiles();
    const auto title = [files](journal::Column column) {
      if (files) {
        switch (column) {
          case journal::Column::Variant:
            return QStringLiteral("Вар.");
          case journal::Column::Right:
            return QStringLiteral("Прав.");
          case journal::Column::Wrong:
            return QStringLiteral("Неправ.");
          default:
            break;
        }
      }
      return QString::fromUtf8(journal::ColumnTitle(column));
    };
    for (int c = 0; c < journal::kColumnCount; ++c) {
      const auto column = static_cast<journal::Column>(c);
      recordsGrid_.titles.push_back(title(column));
      recordsGrid_.alignRight.push_back(!journal::IsTextColumn(column));
      const QString widest = column == journal::Column::Number  ? longestNumber
                             : column == journal::Column::Klass ? QStringLiteral("10ав")
                                                                : QStringLiteral("00");
      widths.push_back(std::max(headerMetrics_.horizontalAdvance(recordsGrid_.titles.back()),
                                bodyMetrics_.horizontalAdvance(widest)) +
                       2 * pad_ + 2 * k_);
      fixed += widths.back();
    }
    if (files) {
      // The file last, as in the window: as wide as its longest name, at most a fifth of the
      // page; a longer one is cut short in its middle, where a computer's folders repeat.
      recordsGrid_.titles.push_back(QString::fromUtf8(journal::kFileColumnTitle));
      recordsGrid_.alignRight.push_back(false);
      double widest = headerMetrics_.horizontalAdvance(recordsGrid_.titles.back());
      for (const std::string& file : content_.shown.files) {
        widest = std::max(widest, bodyMetrics_.horizontalAdvance(Qs(file)));
      }
      widths.push_back(std::min(widest + 2 * pad_ + 2 * k_, width_ * 0.3));
      fixed += widths.back();
      fileCells_.resize(content_.shown.files.size());
    }
    // Of the rest the surname takes more than the first name.
    const auto surname = static_cast<std::size_t>(journal::Column::Surname);
    const auto firstName = static_cast<std::size_t>(journal::Column::FirstName);
    const double names = width_ - fixed + widths[surname] + widths[firstName];
    widths[surname] = names * 0.58;
    widths[firstName] = names * 0.42;
    recordsGrid_.Place(widths);
  }

  // With the test, each task's question and options laid out in device pixels at 9 pt, and the
  // tasks' rows as tall as the tallest picture needs.
  void LayOutTasks() {
    taskRow_ = row_;
    if (content_.test == nullptr) {
      return;
    }
    QFont font = SheetFont(9);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(9 * k_))));
    for (const journal::TaskSums& t : content_.tasks) {
      const content::GiftTask* task = TaskOf(*content_.test, t.variant, t.task);
      taskPictures_.push_back(task != nullptr ? LayOutTask(*task, font, 0, font) : TaskPictures());
      const TaskPictures& pictures = taskPictures_.back();
      double tallest = pictures.question ? pictures.question->size().height() : 0;
      for (const auto& option : pictures.options) {
        tallest = std::max(tallest, option->size().height());
      }
      // A picture is scaled down to fit where it is taller than two lines.
      taskRow_ = std::max(taskRow_, std::min(tallest, 2.2 * bodyMetrics_.lineSpacing()) + 2 * pad_);
    }
  }

  bool Pictured() const { return content_.test != nullptr; }

  void PlaceTaskColumns() {
    // Each as wide as its title; the rest of the page shared out evenly, or with the test's
    // pictures given to the question and the options.
    double fixed = 0;
    std::vector<double> widths;
    // With the pictures the figures' columns take short titles, leaving the room to them.
    const auto title = [this](journal::TaskColumn column) {
      if (Pictured()) {
        switch (column) {
          case journal::TaskColumn::Variant:
            return QStringLiteral("Вар.");
          case journal::TaskColumn::Task:
            return QStringLiteral("Зад.");
          case journal::TaskColumn::Answered:
            return QStringLiteral("Отв.");
          case journal::TaskColumn::PercentRight:
            return QStringLiteral("Верно, %");
          case journal::TaskColumn::Median:
            return QStringLiteral("Мед., с");
          default:
            break;
        }
      }
      return QString::fromUtf8(journal::TaskColumnTitle(column));
    };
    for (const journal::TaskColumn column : journal::kShownTaskColumns) {
      tasksGrid_.titles.push_back(title(column));
      tasksGrid_.alignRight.push_back(true);
      widths.push_back(headerMetrics_.horizontalAdvance(tasksGrid_.titles.back()) + 2 * pad_);
      fixed += widths.back();
    }
    if (Pictured()) {
      tasksGrid_.titles.insert(tasksGrid_.titles.begin() + kQuestionColumn,
                               QStringLiteral("Вопрос"));
      tasksGrid_.alignRight.insert(tasksGrid_.alignRight.begin() + kQuestionColumn, false);
      widths.insert(widths.begin() + kQuestionColumn, 0);
      const double free = width_ - fixed;
      widths[kQuestionColumn] = free * 0.4;
      for (std::size_t c = 0; c < widths.size(); ++c) {
        if (OptionOfColumn(c) > 0) {
          widths[c] += free * 0.6 / 4;
        }
      }
    } else {
      for (double& w : widths) {
        w += (width_ - fixed) / static_cast<double>(widths.size());
      }
    }
    tasksGrid_.Place(widths);
  }

  // The option a column of the tasks' grid counts, 1 to 4; 0 for the others.
  int OptionOfColumn(std::size_t c) const {
    if (Pictured()) {
      if (c == kQuestionColumn) {
        return 0;
      }
      c = c < kQuestionColumn ? c : c - 1;
    }
    return journal::OptionOf(journal::kShownTaskColumns[c]);
  }

  // A picture in a cell at most as large as written, scaled down to fit beside `reserve` pixels
  // at the right; centred, or flush left.
  void DrawPicture(QPainter& painter, const formula::RichTextLayout& picture, std::size_t column,
                   double top, double reserve, bool centred) const {
    const QRectF room(tasksGrid_.left[column] + pad_, top + pad_,
                      tasksGrid_.width[column] - 2 * pad_ - reserve, taskRow_ - 2 * pad_);
    const QSizeF need = picture.size();
    if (need.width() <= 0 || need.height() <= 0 || room.width() <= 0) {
      return;
    }
    const double scale =
        std::min({1.0, room.width() / need.width(), room.height() / need.height()});
    const double x =
        centred ? room.left() + (room.width() - need.width() * scale) / 2 : room.left();
    picture.Paint(painter, QPointF(x, room.top() + (room.height() - need.height() * scale) / 2),
                  scale);
  }

  // One line in a cell: cut short with "…" where it is wider, figures to the right.
  void DrawCell(QPainter& painter, const QFontMetricsF& metrics, const QString& text,
                const Grid& grid, std::size_t column, double top) const {
    // The metrics must belong to the font set on the painter, as the width tests and the right
    // alignment rest on them.
    const double room = grid.width[column] - 2 * pad_;
    const QString shown = metrics.horizontalAdvance(text) > room
                              ? metrics.elidedText(text, Qt::ElideRight, room)
                              : text;
    // Measured again from the text as shown, since a shortened text is narrower than the original.
    const double x = grid.alignRight[column]
                         ? grid.width[column] - pad_ - metrics.horizontalAdvance(shown)
                         : pad_;
    painter.drawText(QPointF(grid.left[column] + x, top + pad_ + metrics.ascent()), shown);
  }

  // Titles are centred whatever alignRight says. The painter is left with the header font, so
  // whoever draws next sets its own.
  void DrawHeader(QPainter& painter, const Grid& grid, double top) const {
    painter.setFont(header_);
    for (std::size_t c = 0; c < grid.titles.size(); ++c) {
      const QString shown =
          headerMetrics_.elidedText(grid.titles[c], Qt::ElideRight, grid.width[c] - 2 * pad_);
      const double x = grid.left[c] + (grid.width[c] - headerMetrics_.horizontalAdvance(shown)) / 2;
      painter.drawText(QPointF(x, top + pad_ + headerMetrics_.ascent()), shown);
    }
    DrawLines(painter, grid, top, headerRow_, 1);
  }

  // The cells' borders of `rows` rows from `top`.
  void DrawLines(QPainter& painter, const Grid& grid, double top, double rowHeight,
                 std::size_t rows) const {
    const double bottom = top + rowHeight * static_cast<double>(rows);
    std::vector<QLineF> lines;
    // Holds rows + 1 horizontal lines, one line at each column's left and one at the right edge: 3
    // rows of 4 columns make 4 + 4 + 1 = 9 lines.
    lines.reserve(rows + grid.left.size() + 2);
    for (std::size_t r = 0; r <= rows; ++r) {
      const double y = top + rowHeight * static_cast<double>(r);
      lines.emplace_back(0, y, grid.Right(), y);
    }
    for (const double x : grid.left) {
      lines.emplace_back(x, top, x, bottom);
    }
    lines.emplace_back(grid.Right(), top, grid.Right(), bottom);
    // Saved so that the grey pen does not colour the text drawn afterwards.
    painter.save();
    painter.setPen(QPen(QColor(96, 96, 96), 0.5 * k_));
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    painter.restore();
  }

  void Draw(QPainter& painter, const PlacedPart& part) const {
    switch (part.part) {
      case SheetPart::Heading:
        painter.save();
        painter.translate(0, part.top);
        heading_.drawContents(&painter);
        painter.restore();
        return;
      case SheetPart::Header:
        DrawHeader(painter, recordsGrid_, part.top);
        return;
      case SheetPart::Rows:
        DrawRecords(painter, part);
        return;
      case SheetPart::Sums:
        for (std::size_t line = part.first; line < part.end; ++line) {
          const double baseline =
              part.top + bodyMetrics_.lineSpacing() * static_cast<double>(line - part.first) +
              bodyMetrics_.ascent();
          const SumsLine& sums = sums_[line];
          double x = 0;
          if (!sums.bold.isEmpty()) {
            painter.setFont(bodyBold_);
            painter.drawText(QPointF(0, baseline), sums.bold);
            x = bodyBoldMetrics_.horizontalAdvance(sums.bold);
          }
          painter.setFont(body_);
          painter.drawText(QPointF(x, baseline),
                           bodyMetrics_.elidedText(sums.text, Qt::ElideRight, width_ - x));
        }
        return;
      case SheetPart::Signature:
        painter.setFont(body_);
        painter.drawText(
            QPointF(0, part.top + 1.5 * bodyMetrics_.lineSpacing() + bodyMetrics_.ascent()),
            QStringLiteral("Подпись учителя: ______________________________"));
        return;
      case SheetPart::AnalysisHeading:
        painter.setFont(title_);
        painter.drawText(QPointF(0, part.top + titleMetrics_.ascent()),
                         QStringLiteral("Разбор заданий"));
        painter.setFont(small_);
        painter.drawText(
            QPointF(0, part.top + titleMetrics_.lineSpacing() + 3 * k_ + smallMetrics_.ascent()),
            smallMetrics_.elidedText(
                content_.test != nullptr
                    ? QStringLiteral("Сколько раз выбран каждый ответ; правильный — жирным и в "
                                     "рамке. Серым — задание, которое решили хуже всех.")
                    : QStringLiteral("Сколько раз выбран каждый ответ; правильный — жирным. "
                                     "Серым — задание, которое решили хуже всех."),
                Qt::ElideRight, width_));
        return;
      case SheetPart::TaskHeader:
        DrawHeader(painter, tasksGrid_, part.top);
        return;
      case SheetPart::TaskRows:
        DrawTasks(painter, part);
        return;
    }
  }

  // A record's cell shaped once: its glyphs in the body face from the cell's left on the
  // baseline, or, for a text the face cannot draw alone, the text to draw as such; a later
  // attempt's mark after the surname in glyphs of its own, drawn grey as the window shows it.
  struct ShapedCell {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QList<quint32> markGlyphs;
    QList<QPointF> markPositions;
    QString text;  // when not in glyphs
    double x = 0;  // from the cell's left
  };

  // A text on one line in the body face, and how wide it is.
  ShapedCell LayOut(const QString& shown, double& width) const {
    QTextLayout layout(shown, body_, &device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e9);
    layout.endLayout();
    width = line.naturalTextWidth();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ShapedCell cell;
    if (runs.size() == 1 && runs.front().rawFont() == face_) {
      cell.glyphs = runs.front().glyphIndexes();
      cell.positions = runs.front().positions();
      for (QPointF& at : cell.positions) {
        at.ry() -= line.ascent();
      }
    } else if (!shown.isEmpty()) {
      cell.text = shown;  // another face stands in for some of its letters
    }
    return cell;
  }

  ShapedCell Shape(const QString& text, std::size_t column,
                   Qt::TextElideMode elide = Qt::ElideRight) const {
    const double room = recordsGrid_.width[column] - 2 * pad_;
    double width = 0;
    ShapedCell cell = LayOut(text, width);
    if (width > room) {
      cell = LayOut(bodyMetrics_.elidedText(text, elide, room), width);
    }
    cell.x = recordsGrid_.alignRight[column] ? recordsGrid_.width[column] - pad_ - width : pad_;
    return cell;
  }

  // A surname with a later attempt's mark after it: the mark whole, the name cut short where
  // both do not fit.
  ShapedCell ShapeMarked(const QString& name, const QString& mark) const {
    const auto column = static_cast<std::size_t>(journal::Column::Surname);
    const double room = recordsGrid_.width[column] - 2 * pad_;
    double markWidth = 0;
    const ShapedCell laidMark = LayOut(mark, markWidth);
    double nameWidth = 0;
    QString shownName = name;
    ShapedCell cell = LayOut(shownName, nameWidth);
    if (nameWidth + markWidth > room) {
      shownName = bodyMetrics_.elidedText(name, Qt::ElideRight, std::max(0.0, room - markWidth));
      cell = LayOut(shownName, nameWidth);
    }
    cell.x = pad_;
    if (!cell.text.isEmpty() || !laidMark.text.isEmpty()) {
      cell.glyphs.clear();
      cell.positions.clear();
      cell.text = shownName + mark;
      return cell;
    }
    cell.markGlyphs = laidMark.glyphs;
    for (const QPointF& at : laidMark.positions) {
      cell.markPositions.append(at + QPointF(nameWidth, 0));
    }
    return cell;
  }

  // The rows' glyphs go out as one run, the marks of later attempts as another: laying out and
  // writing a text per cell would cost several times as much.
  void DrawRecords(QPainter& painter, const PlacedPart& part) const {
    painter.setFont(body_);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QList<quint32> markGlyphs;
    QList<QPointF> markPositions;
    const auto add = [&](const ShapedCell& cell, std::size_t column, double baseline) {
      const QPointF origin(recordsGrid_.left[column] + cell.x, baseline);
      if (!cell.text.isEmpty()) {
        painter.drawText(origin, cell.text);
        return;
      }
      glyphs.append(cell.glyphs);
      for (const QPointF& at : cell.positions) {
        positions.append(origin + at);
      }
      markGlyphs.append(cell.markGlyphs);
      for (const QPointF& at : cell.markPositions) {
        markPositions.append(origin + at);
      }
    };
    const std::vector<int>& numbers =
        content_.shown.attemptNumbers.empty() ? counted_ : content_.shown.attemptNumbers;
    constexpr auto kSurname = static_cast<std::size_t>(journal::Column::Surname);
    for (std::size_t r = part.first; r < part.end; ++r) {
      const double baseline =
          part.top + row_ * static_cast<double>(r - part.first) + pad_ + bodyMetrics_.ascent();
      const std::size_t index = records_[r];
      const journal::Entry& entry = document_.entries()[index];
      const int attempt = index < numbers.size() ? numbers[index] : 0;
      add(Shape(QString::number(r + 1), 0), 0, baseline);
      for (std::size_t c = 1; c < shaped_.size(); ++c) {
        // Names, classes and figures repeat down the sheet: each is laid out once.
        const QString text =
            Qs(journal::CellText(document_, entry, static_cast<journal::Column>(c)));
        const bool marked = c == kSurname && attempt > 1;
        const QString key = marked ? text + QChar(0) + QString::number(attempt) : text;
        auto cell = shaped_[c].constFind(key);
        if (cell == shaped_[c].constEnd()) {
          cell = shaped_[c].insert(
              key,
              marked ? ShapeMarked(text, QStringLiteral(" · ") + Qs(journal::AttemptMark(attempt)))
                     : Shape(text, c));
        }
        add(*cell, c, baseline);
      }
      // The file, one of a few: each laid out once, when first shown.
      if (index < content_.shown.fileOf.size() &&
          content_.shown.fileOf[index] < fileCells_.size()) {
        std::optional<ShapedCell>& file = fileCells_[content_.shown.fileOf[index]];
        if (!file) {
          file = Shape(Qs(content_.shown.FileOf(index)), journal::kColumnCount, Qt::ElideMiddle);
        }
        add(*file, journal::kColumnCount, baseline);
      }
    }
    const auto run = [&](const QList<quint32>& ids, const QList<QPointF>& at) {
      if (!ids.isEmpty()) {
        QGlyphRun glyphRun;
        glyphRun.setRawFont(face_);
        glyphRun.setGlyphIndexes(ids);
        glyphRun.setPositions(at);
        painter.drawGlyphRun(QPointF(0, 0), glyphRun);
      }
    };
    run(glyphs, positions);
    painter.save();
    painter.setPen(QColor(90, 90, 90));
    run(markGlyphs, markPositions);
    painter.restore();
    DrawLines(painter, recordsGrid_, part.top, row_, part.end - part.first);
  }

  // How each task was answered: the right option in bold, the hardest task shaded; with the
  // test, the question and the options drawn, the right option framed.
  void DrawTasks(QPainter& painter, const PlacedPart& part) const {
    for (std::size_t k = part.first; k < part.end; ++k) {
      const double top = part.top + taskRow_ * static_cast<double>(k - part.first);
      const journal::TaskSums& t = content_.tasks[k];
      if (static_cast<int>(k) == hardest_) {
        painter.fillRect(QRectF(0, top, tasksGrid_.Right(), taskRow_), QColor(0xdd, 0xdd, 0xdd));
      }
      const TaskPictures* pictures = k < taskPictures_.size() ? &taskPictures_[k] : nullptr;
      for (std::size_t c = 0; c < tasksGrid_.titles.size(); ++c) {
        if (Pictured() && c == kQuestionColumn) {
          if (pictures != nullptr && pictures->question) {
            DrawPicture(painter, *pictures->question, c, top, 0, false);
          }
          continue;
        }
        const journal::TaskColumn column =
            journal::kShownTaskColumns[Pictured() && c > kQuestionColumn ? c - 1 : c];
        const int option = journal::OptionOf(column);
        const bool right = option > 0 && option == t.rightOption;
        painter.setFont(right ? bodyBold_ : body_);
        const QFontMetricsF& metrics = right ? bodyBoldMetrics_ : bodyMetrics_;
        const QString text = TaskCellText(t, column);
        const double middle = (taskRow_ - row_) / 2;  // figures on the middle of a taller row
        DrawCell(painter, metrics, text, tasksGrid_, c, top + middle);
        if (option > 0 && pictures != nullptr &&
            option <= static_cast<int>(pictures->options.size())) {
          DrawPicture(painter, *pictures->options[static_cast<std::size_t>(option - 1)], c, top,
                      metrics.horizontalAdvance(text) + 2 * pad_, true);
          if (right) {
            painter.save();
            painter.setPen(QPen(Qt::black, 1.2 * k_));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(tasksGrid_.left[c], top, tasksGrid_.width[c], taskRow_)
                                 .adjusted(1.5 * k_, 1.5 * k_, -1.5 * k_, -1.5 * k_));
            painter.restore();
          }
        }
      }
    }
    DrawLines(painter, tasksGrid_, part.top, taskRow_, part.end - part.first);
  }

  const SheetContent& content_;
  const journal::Document& document_;
  QPagedPaintDevice& device_;
  const double k_;  // the device's pixels in a point
  const QFont body_, bodyBold_, header_, title_, small_;
  const QFontMetricsF bodyMetrics_, bodyBoldMetrics_, headerMetrics_, titleMetrics_, smallMetrics_;
  const double pad_;        // inside a cell, above and below its text and beside it
  const double row_;        // every row's height
  const double headerRow_;  // a header row's
  const double width_, height_;
  std::vector<std::size_t> records_;  // the rows that are records, numbered 1.. on the sheet
  std::vector<int> counted_;          // the attempts' numbers when the content has none
  mutable QTextDocument heading_;     // painted, which is not const of it
  std::vector<SumsLine> sums_;
  int hardest_ = -1;
  Grid recordsGrid_, tasksGrid_;
  std::vector<TaskPictures> taskPictures_;  // by task of the analysis, with the test
  double taskRow_ = 0;                      // a task's row: taller with pictures
  QRawFont face_;                           // the body face as the device draws it
  mutable std::array<QHash<QString, ShapedCell>, journal::kColumnCount> shaped_;  // by column
  mutable std::vector<std::optional<ShapedCell>> fileCells_;  // by file, with several merged
};

}  // namespace

// The layout is set before SheetPainter is built, since its constructor reads the device's width
// and height once; margins changed later would not be noticed. content.document must not be null.
// Returns what Print returns.
int PrintClassSheet(const SheetContent& content, QPagedPaintDevice& device) {
  device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
  return SheetPainter(content, device).Print();
}

QByteArray ClassSheetPdf(const SheetContent& content) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the writer's life before the buffer it writes to is closed and the
    // bytes are returned.
    QPdfWriter writer(&buffer);
    writer.setTitle(QStringLiteral("Результаты теста по математике"));
    writer.setCreator(QStringLiteral("Журнал результатов"));
    // Set before printing, because k_ and all the font metrics are taken from the device's
    // resolution.
    writer.setResolution(300);
    PrintClassSheet(content, writer);
  }
  buffer.close();
  return bytes;
}

}  // namespace journalapp
