#include "TaskTable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "ClassSheet.h"
#include "ui/WindowFonts.h"

namespace journalapp {

namespace {

constexpr double kPad = 3;
// The pictures' columns are at most so wide, so that the whole table fits a window 1000 pixels
// wide: a prompt wraps within its column and shows its first lines, a text option wraps within
// its cell, and a formula wider than its cell is drawn smaller.
constexpr int kQuestionMostWidth = 170;
constexpr int kOptionMostWidth = 94;
constexpr int kPromptLines = 3;

// The option a column of the window's table counts, 1 to 4; 0 for the others.
int OptionAtColumn(int column) {
  if (column == kQuestionColumn || column < 0 ||
      column > static_cast<int>(journal::kShownTaskColumns.size())) {
    return 0;
  }
  const int shown = column < kQuestionColumn ? column : column - 1;
  return journal::OptionOf(journal::kShownTaskColumns[static_cast<std::size_t>(shown)]);
}

// The count beside an option's picture, with the gap between them.
double CountWidth(const QFont& font, const QString& count) {
  return count.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(count) + kPad;
}

// The scale that fits `need` into `room`, never larger than as laid out.
double FitScale(const QSizeF& need, const QSizeF& room) {
  if (need.width() <= 0 || need.height() <= 0) {
    return 1;
  }
  return std::max(0.0, std::min({1.0, room.width() / need.width(), room.height() / need.height()}));
}

// Where an option's picture goes in its cell: the cell less its padding and its count.
QRectF OptionRoom(const QRectF& cell, const QFont& font, const QString& count) {
  return cell.adjusted(kPad, kPad, -kPad - CountWidth(font, count), -kPad);
}

// The question's cell: the prompt at the top of the room, the standing formulas centred under
// it, each drawn smaller only where wider than the room (the prompt: a word or formula
// longer than a line).
struct QuestionPlaces {
  double promptScale = 1;
  double standingScale = 1;
  QPointF promptAt, standingAt;
};
QuestionPlaces PlaceQuestion(const TaskTable::Question& question, const QRectF& room) {
  QuestionPlaces places;
  double promptHeight = 0;
  if (question.prompt != nullptr) {
    places.promptScale = FitScale(question.prompt->size(), room.size());
    promptHeight = question.prompt->size().height() * places.promptScale;
  }
  double standingHeight = 0;
  double standingWidth = 0;
  if (question.standing != nullptr) {
    places.standingScale =
        FitScale(question.standing->size(), QSizeF(room.width(), room.height() - promptHeight));
    standingHeight = question.standing->size().height() * places.standingScale;
    standingWidth = question.standing->size().width() * places.standingScale;
  }
  const double top =
      room.top() + std::max(0.0, (room.height() - promptHeight - standingHeight) / 2);
  places.promptAt = QPointF(room.left(), top);
  places.standingAt =
      QPointF(room.left() + std::max(0.0, (room.width() - standingWidth) / 2), top + promptHeight);
  return places;
}

// A cell's picture, its count beside it at the right; the share right as a bar under its
// figure; the rest as the style draws items.
class TaskCell : public QStyledItemDelegate {
 public:
  explicit TaskCell(TaskTable* table) : QStyledItemDelegate(table), table_(table) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool question = index.column() == kQuestionColumn;
    const TaskTable::Question parts =
        question ? table_->QuestionAt(index.row()) : TaskTable::Question();
    const formula::RichTextLayout* picture = PictureOf(index);
    if (picture == nullptr && parts.prompt == nullptr && parts.standing == nullptr) {
      QStyledItemDelegate::paint(painter, option, index);
      PaintBar(painter, option, index);
      return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The question's text is its accessible form; an option's, how many chose it.
    const QString count = question ? QString() : item.text;
    item.text.clear();
    const QWidget* widget = item.widget;
    widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    painter->save();
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    if (question) {
      const QuestionPlaces places =
          PlaceQuestion(parts, QRectF(option.rect).adjusted(kPad, kPad, -kPad, -kPad));
      if (parts.prompt != nullptr) {
        parts.prompt->Paint(*painter, places.promptAt, places.promptScale);
      }
      if (parts.standing != nullptr) {
        parts.standing->Paint(*painter, places.standingAt, places.standingScale);
      }
    } else {
      const QRectF room = OptionRoom(option.rect, item.font, count);
      const QSizeF need = picture->size();
      const double scale = FitScale(need, room.size());
      const QPointF at(room.left() + (room.width() - need.width() * scale) / 2,
                       room.top() + (room.height() - need.height() * scale) / 2);
      picture->Paint(*painter, at, scale);
      const double countWidth = CountWidth(item.font, count);
      painter->setFont(item.font);
      painter->drawText(QRectF(room.right() + kPad, room.top(), countWidth - kPad, room.height()),
                        Qt::AlignRight | Qt::AlignVCenter, count);
    }
    painter->restore();
  }

  // The columns are sized to their contents whenever any cell changes, and a cell's text is
  // dear to lay out: each cell's size is kept until what it is made of changes.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const formula::RichTextLayout* picture = PictureOf(index);
    Kept& kept = kept_[{index.row(), index.column()}];
    if (kept.made && kept.text == item.text && kept.font == item.font &&
        kept.room == item.rect.size() && kept.alignment == item.displayAlignment &&
        kept.features == item.features && kept.picture == picture) {
      return kept.hint;
    }
    kept = {true,
            item.text,
            item.font,
            item.rect.size(),
            item.displayAlignment,
            item.features,
            picture,
            Measure(option, index, item, picture)};
    return kept.hint;
  }

  // The sizes kept are of pictures no longer there.
  void Forget() { kept_.clear(); }

 private:
  struct Kept {
    bool made = false;
    QString text;
    QFont font;
    QSize room;
    Qt::Alignment alignment;
    QStyleOptionViewItem::ViewItemFeatures features;
    const formula::RichTextLayout* picture = nullptr;
    QSize hint;
  };

  QSize Measure(const QStyleOptionViewItem& option, const QModelIndex& index,
                const QStyleOptionViewItem& item, const formula::RichTextLayout* picture) const {
    QSize base = QStyledItemDelegate::sizeHint(option, index);
    QSizeF need;
    if (index.column() == kQuestionColumn) {
      // The item's text is the whole question for the screen reader, not drawn: the cell is
      // as tall as its pictures need.
      QStyleOptionViewItem empty(item);
      empty.text.clear();
      const QWidget* widget = item.widget;
      base = widget->style()->sizeFromContents(QStyle::CT_ItemViewItem, &empty, QSize(), widget);
      // The standing formulas as small as the column's width will draw them.
      const TaskTable::Question parts = table_->QuestionAt(index.row());
      const double room = kQuestionMostWidth - 2 * kPad - 2;
      if (parts.prompt != nullptr) {
        need = parts.prompt->size();
      }
      if (parts.standing != nullptr) {
        const QSizeF standing = parts.standing->size();
        const double scale = std::min(1.0, room / standing.width());
        need = QSizeF(std::min(room, std::max(need.width(), standing.width())),
                      need.height() + standing.height() * scale);
      }
      if (need.isEmpty()) {
        return base;
      }
      return {
          std::min(static_cast<int>(std::ceil(need.width() + 2 * kPad + 2)), kQuestionMostWidth),
          std::max(base.height(), static_cast<int>(std::ceil(need.height() + 2 * kPad + 2)))};
    }
    if (picture == nullptr) {
      return base;
    }
    need = picture->size();
    const int width = std::min(
        static_cast<int>(std::ceil(need.width() + CountWidth(item.font, item.text) + 2 * kPad + 2)),
        kOptionMostWidth);
    // The formula as small as the cell's width draws it; the text under it is not drawn, its
    // width does not count.
    const double room = width - 2 * kPad - 2 - CountWidth(item.font, item.text);
    const double scale = need.width() > 0 ? std::min(1.0, room / need.width()) : 1;
    return {width, std::max(base.height(),
                            static_cast<int>(std::ceil(need.height() * scale + 2 * kPad + 2)))};
  }

  const formula::RichTextLayout* PictureOf(const QModelIndex& index) const {
    const int option = OptionAtColumn(index.column());
    return option == 0 ? nullptr : table_->Picture(index.row(), option);
  }

  // The share of right answers as a bar under its figure: the chart of the tasks, a bar a row.
  static void PaintBar(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) {
    bool ok = false;
    const double share = index.data(Qt::UserRole).toDouble(&ok);
    if (!ok) {
      return;
    }
    const double barHeight = std::min(option.rect.height() * 0.3, 8.0);
    const QRectF room =
        QRectF(option.rect).adjusted(3, option.rect.height() - barHeight - 2, -3, -2);
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(225, 225, 225));
    painter->drawRect(room);
    painter->setBrush(share < 50 ? QColor(200, 60, 40) : QColor(0, 0, 192));
    painter->drawRect(QRectF(room.topLeft(), QSizeF(room.width() * share / 100, room.height())));
    painter->restore();
  }

  TaskTable* table_;
  mutable std::map<std::pair<int, int>, Kept> kept_;  // by row and column
};

}  // namespace

int TaskColumnAt(journal::TaskColumn column) {
  const auto& shown = journal::kShownTaskColumns;
  const int at = static_cast<int>(std::find(shown.begin(), shown.end(), column) - shown.begin());
  return at < kQuestionColumn ? at : at + 1;
}

const content::GiftTask* TaskOf(const content::GiftTest& test, int variant, int task) {
  for (const content::GiftVariant& v : test.variants) {
    if (v.number == variant && task >= 1 && task <= static_cast<int>(v.tasks.size())) {
      return &v.tasks[static_cast<std::size_t>(task - 1)];
    }
  }
  return nullptr;
}

content::RichText QuestionOf(const content::GiftTask& task) {
  content::QuestionParts parts = content::SplitQuestion(task.prompt);
  return parts.standing.empty() ? parts.prompt : parts.standing;
}

TaskPictures LayOutTask(const content::GiftTask& task, const QFont& questionFont,
                        double questionWrap, const QFont& optionFont) {
  TaskPictures pictures;
  pictures.question =
      std::make_unique<formula::RichTextLayout>(QuestionOf(task), questionFont, questionWrap);
  for (const content::GiftOption& option : task.options) {
    pictures.options.push_back(std::make_unique<formula::RichTextLayout>(
        content::OptionContent(option.content), optionFont, 0));
  }
  return pictures;
}

TaskTable::TaskTable(QWidget* parent) : QTableWidget(parent) {
  setAccessibleName(QStringLiteral("Разбор заданий"));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  verticalHeader()->hide();
  QStringList titles;
  for (const journal::TaskColumn column : journal::kShownTaskColumns) {
    titles << QString::fromUtf8(journal::TaskColumnTitle(column));
  }
  titles.insert(kQuestionColumn, QStringLiteral("Вопрос"));
  setColumnCount(static_cast<int>(titles.size()));
  setHorizontalHeaderLabels(titles);
  horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 12);
  setColumnHidden(kQuestionColumn, true);
  setItemDelegate(new TaskCell(this));
  connect(this, &QTableWidget::cellClicked, this,
          [this](int row, int column) { emit taskChosen(row, OptionAtColumn(column)); });
}

const TaskTable::Shown* TaskTable::ShownAt(int row) const {
  if (test_ == nullptr || row < 0 || row >= static_cast<int>(sums_.size())) {
    return nullptr;
  }
  const journal::TaskSums& t = sums_[static_cast<std::size_t>(row)];
  const auto found = pictures_.find({t.variant, t.task});
  return found != pictures_.end() ? &found->second : nullptr;
}

const formula::RichTextLayout* TaskTable::Picture(int row, int option) const {
  const Shown* shown = ShownAt(row);
  if (shown == nullptr) {
    return nullptr;
  }
  const auto& options = shown->options;
  return option >= 1 && option <= static_cast<int>(options.size())
             ? options[static_cast<std::size_t>(option - 1)].get()
             : nullptr;
}

TaskTable::Question TaskTable::QuestionAt(int row) const {
  const Shown* shown = ShownAt(row);
  if (shown == nullptr) {
    return {};
  }
  return {shown->prompt.get(), shown->standing.get(), shown->cut};
}

double TaskTable::PictureScale(int row, int option) const {
  const QModelIndex index = model()->index(
      row, option == 0 ? kQuestionColumn : TaskColumnAt(journal::TaskColumn::Option1) + option - 1);
  const QRectF cell(0, 0, columnWidth(index.column()), rowHeight(row));
  if (option == 0) {
    const Question question = QuestionAt(row);
    return question.standing == nullptr
               ? 0
               : PlaceQuestion(question, cell.adjusted(kPad, kPad, -kPad, -kPad)).standingScale;
  }
  const formula::RichTextLayout* picture = Picture(row, option);
  if (picture == nullptr) {
    return 0;
  }
  const QTableWidgetItem* shown = item(row, index.column());
  return FitScale(picture->size(), OptionRoom(cell, shown->font(), shown->text()).size());
}

void TaskTable::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentIndex().isValid()) {
    emit taskChosen(currentIndex().row(), OptionAtColumn(currentIndex().column()));
    return;
  }
  QTableWidget::keyPressEvent(event);
}

void TaskTable::Show(const std::vector<journal::TaskSums>& sums,
                     std::shared_ptr<const content::GiftTest> test) {
  // Of the same test and as many rows, only the rows whose sums changed are made again (and
  // those the hardest task's mark leaves or comes to).
  const bool sameRows = test == test_ && sums.size() == sums_.size();
  if (test != test_) {
    pictures_.clear();  // laid out for another test
    static_cast<TaskCell*>(itemDelegate())->Forget();
    test_ = std::move(test);
  }
  const int hardestBefore = sameRows ? journal::HardestTask(sums_) : -1;
  std::vector<journal::TaskSums> before = std::move(sums_);
  sums_ = sums;
  const int hardest = journal::HardestTask(sums_);
  setRowCount(static_cast<int>(sums_.size()));
  setColumnHidden(kQuestionColumn, test_ == nullptr);
  const QFont pictureFont = ui::WindowFont(10.5);
  const double questionRoom = kQuestionMostWidth - 2 * kPad - 2;
  // A text option too long for its cell wraps within it, beside a count of two figures.
  const double optionRoom =
      kOptionMostWidth - 2 * kPad - 2 - CountWidth(font(), QStringLiteral("00"));
  std::vector<int> remade;
  for (int r = 0; r < static_cast<int>(sums_.size()); ++r) {
    const journal::TaskSums& t = sums_[static_cast<std::size_t>(r)];
    if (sameRows && t == before[static_cast<std::size_t>(r)] &&
        (r == hardest) == (r == hardestBefore)) {
      continue;
    }
    const content::GiftTask* task = test_ != nullptr ? TaskOf(*test_, t.variant, t.task) : nullptr;
    if (task != nullptr && pictures_.count({t.variant, t.task}) == 0) {
      Shown shown;
      const content::QuestionParts parts = content::SplitQuestion(task->prompt);
      if (!parts.prompt.empty()) {
        shown.prompt =
            formula::LayOutLines(parts.prompt, pictureFont, questionRoom, kPromptLines, &shown.cut);
      }
      if (!parts.standing.empty()) {
        shown.standing =
            std::make_unique<formula::RichTextLayout>(parts.standing, pictureFont, questionRoom);
      }
      for (const content::GiftOption& option : task->options) {
        // On one line where it fits, else wrapped within its cell.
        const content::RichText text = content::OptionContent(option.content);
        auto one = std::make_unique<formula::RichTextLayout>(text, pictureFont, 0);
        shown.options.push_back(
            one->size().width() <= optionRoom
                ? std::move(one)
                : std::make_unique<formula::RichTextLayout>(text, pictureFont, optionRoom));
      }
      pictures_.emplace(std::make_pair(t.variant, t.task), std::move(shown));
    }
    const auto cell = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(Qt::AlignCenter);
      setItem(r, column, item);
      return item;
    };
    QTableWidgetItem* question = cell(kQuestionColumn, QString());
    if (task != nullptr) {
      // The whole question, however much of its prompt the cell shows.
      const QString whole = formula::RichPlainText(task->prompt);
      question->setText(whole);
      question->setToolTip(whole);
      question->setData(Qt::AccessibleTextRole, QStringLiteral("Вопрос: %1").arg(whole));
    }
    for (const journal::TaskColumn column : journal::kShownTaskColumns) {
      QTableWidgetItem* item = cell(TaskColumnAt(column), TaskCellText(t, column));
      const int option = journal::OptionOf(column);
      if (column == journal::TaskColumn::PercentRight && t.answered > 0) {
        item->setData(Qt::UserRole, t.PercentRight());  // drawn as a bar under the figure
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
      }
      if (option > 0) {
        if (const formula::RichTextLayout* picture = Picture(r, option)) {
          item->setData(Qt::AccessibleTextRole, QStringLiteral("Ответ %1: %2, выбрали %3")
                                                    .arg(option)
                                                    .arg(picture->PlainText(), item->text()));
          // The option in words too, where its formula is drawn small.
          item->setToolTip(picture->PlainText());
        }
      }
      if (option > 0 && option == t.rightOption) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(QColor(214, 245, 214));
        item->setToolTip(item->toolTip().isEmpty()
                             ? QStringLiteral("правильный ответ")
                             : item->toolTip() + QStringLiteral(" — правильный ответ"));
      }
      if (option == 0 && r == hardest) {
        item->setBackground(QColor(255, 221, 214));
        item->setToolTip(QStringLiteral("самое трудное задание среди показанных"));
      }
    }
    if (r == hardest) {
      question->setBackground(QColor(255, 221, 214));
    }
    remade.push_back(r);
  }
  // Once all are made: each row sized lays out the columns first.
  for (const int r : remade) {
    if (test_ != nullptr) {
      resizeRowToContents(r);
    } else {
      setRowHeight(r, verticalHeader()->defaultSectionSize());
    }
  }
}

}  // namespace journalapp
