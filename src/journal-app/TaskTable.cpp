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
constexpr double kQuestionWrap = 210;  // pixels a prompt without a formula wraps at
constexpr int kQuestionMostWidth = 220;

// The option a column of the window's table counts, 1 to 4; 0 for the others.
int OptionAtColumn(int column) {
  if (column == kQuestionColumn || column < 0 ||
      column > static_cast<int>(journal::kShownTaskColumns.size())) {
    return 0;
  }
  const int shown = column < kQuestionColumn ? column : column - 1;
  return journal::OptionOf(journal::kShownTaskColumns[static_cast<std::size_t>(shown)]);
}

// A cell's picture, its count beside it at the right; the share right as a bar under its
// figure; the rest as the style draws items.
class TaskCell : public QStyledItemDelegate {
 public:
  explicit TaskCell(TaskTable* table) : QStyledItemDelegate(table), table_(table) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const formula::RichTextLayout* picture = PictureOf(index);
    if (picture == nullptr) {
      QStyledItemDelegate::paint(painter, option, index);
      PaintBar(painter, option, index);
      return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The question's text is its accessible form; an option's, how many chose it.
    const bool question = index.column() == kQuestionColumn;
    const QString count = question ? QString() : item.text;
    item.text.clear();
    const QWidget* widget = item.widget;
    widget->style()->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRectF room = QRectF(option.rect).adjusted(kPad, kPad, -kPad, -kPad);
    const double countWidth = CountWidth(item.font, count);
    const QRectF formulaRoom = room.adjusted(0, 0, -countWidth, 0);
    const QSizeF need = picture->size();
    double scale = 1;
    if (need.width() > 0 && need.height() > 0) {
      scale =
          std::min({1.0, formulaRoom.width() / need.width(), formulaRoom.height() / need.height()});
    }
    const double x = question
                         ? formulaRoom.left()
                         : formulaRoom.left() + (formulaRoom.width() - need.width() * scale) / 2;
    const QPointF at(x, formulaRoom.top() + (formulaRoom.height() - need.height() * scale) / 2);
    painter->save();
    painter->setPen(item.palette.color(
        item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    picture->Paint(*painter, at, std::max(scale, 0.0));
    if (!count.isEmpty()) {
      painter->setFont(item.font);
      painter->drawText(QRectF(room.right() - countWidth, room.top(), countWidth, room.height()),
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
    const QSize base = QStyledItemDelegate::sizeHint(option, index);
    if (picture == nullptr) {
      return base;
    }
    const QSizeF need = picture->size();
    int width =
        static_cast<int>(std::ceil(need.width() + CountWidth(item.font, item.text) + 2 * kPad + 2));
    if (index.column() == kQuestionColumn) {
      width = std::min(width, kQuestionMostWidth);
    }
    // The text under the picture is not drawn: its width does not count.
    return {width,
            std::max(base.height(), static_cast<int>(std::ceil(need.height() + 2 * kPad + 2)))};
  }

  const formula::RichTextLayout* PictureOf(const QModelIndex& index) const {
    const int option = OptionAtColumn(index.column());
    if (index.column() != kQuestionColumn && option == 0) {
      return nullptr;
    }
    return table_->Picture(index.row(), option);
  }

  static double CountWidth(const QFont& font, const QString& count) {
    return count.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(count) + 2 * kPad;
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

const formula::RichTextLayout* TaskTable::Picture(int row, int option) const {
  if (test_ == nullptr || row < 0 || row >= static_cast<int>(sums_.size())) {
    return nullptr;
  }
  const journal::TaskSums& t = sums_[static_cast<std::size_t>(row)];
  const auto found = pictures_.find({t.variant, t.task});
  if (found == pictures_.end()) {
    return nullptr;
  }
  if (option == 0) {
    return found->second.question.get();
  }
  const auto& options = found->second.options;
  return option >= 1 && option <= static_cast<int>(options.size())
             ? options[static_cast<std::size_t>(option - 1)].get()
             : nullptr;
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
  const QFont questionFont = ui::WindowFont(10.5);
  const QFont optionFont = ui::WindowFont(10.5);
  std::vector<int> remade;
  for (int r = 0; r < static_cast<int>(sums_.size()); ++r) {
    const journal::TaskSums& t = sums_[static_cast<std::size_t>(r)];
    if (sameRows && t == before[static_cast<std::size_t>(r)] &&
        (r == hardest) == (r == hardestBefore)) {
      continue;
    }
    const content::GiftTask* task = test_ != nullptr ? TaskOf(*test_, t.variant, t.task) : nullptr;
    if (task != nullptr && pictures_.count({t.variant, t.task}) == 0) {
      pictures_.emplace(std::make_pair(t.variant, t.task),
                        LayOutTask(*task, questionFont, kQuestionWrap, optionFont));
    }
    const auto cell = [&](int column, const QString& text) {
      auto* item = new QTableWidgetItem(text);
      item->setTextAlignment(Qt::AlignCenter);
      setItem(r, column, item);
      return item;
    };
    QTableWidgetItem* question = cell(kQuestionColumn, QString());
    if (const formula::RichTextLayout* picture = Picture(r, 0)) {
      question->setText(picture->PlainText());
      question->setData(Qt::AccessibleTextRole,
                        QStringLiteral("Вопрос: %1").arg(picture->PlainText()));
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
        }
      }
      if (option > 0 && option == t.rightOption) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        item->setBackground(QColor(214, 245, 214));
        item->setToolTip(QStringLiteral("правильный ответ"));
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
