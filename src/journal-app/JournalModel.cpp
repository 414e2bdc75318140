#include "JournalModel.h"

#include <QColor>
#include <QFont>

#include <algorithm>
#include <unordered_map>

namespace journalapp {

namespace {

const char* const kHeaders[journal::kColumnCount] = {
    "№", "Фамилия", "Имя", "Класс", "Вариант", "Правильных", "Неправильных", "Всего", "Оценка"};

QString Qs(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

}  // namespace

JournalModel::JournalModel(QObject* parent) : QAbstractTableModel(parent) {
  highlight_.setSingleShot(true);
  highlight_.setInterval(kHighlightMs);
  connect(&highlight_, &QTimer::timeout, this, [this] {
    if (!rows_.empty()) {
      emit dataChanged(index(0, 0), index(rowCount() - 1, journal::kColumnCount - 1),
                       {Qt::BackgroundRole});
    }
  });
}

void JournalModel::SetDocument(journal::Document document, bool grew) {
  const std::size_t before = document_.entries().size();
  // A last line that was torn may have become a whole record: then the rows start afresh.
  // With one attempt a pupil, a new record may stand in for a row shown: the rows start afresh.
  const bool keep =
      grew && before > 0 && filter_.attempts == journal::Attempts::All &&
      document.entries().size() >= before &&
      document.entries()[before - 1].isRecord == document_.entries()[before - 1].isRecord &&
      document.entries()[before - 1].line == document_.entries()[before - 1].line;
  if (!keep) {
    beginResetModel();
    highlight_.stop();
    document_ = std::move(document);
    attempts_ = {};
    attempts_.Extend(document_);
    SelectRows();
    endResetModel();
    emit rowsShownChanged();
    return;
  }
  document_ = std::move(document);
  attempts_.Extend(document_);  // the entries there were keep their places and numbers
  std::vector<std::size_t> added;
  for (const std::size_t i : journal::Select(document_, filter_)) {
    if (i >= before) {
      added.push_back(i);
    }
  }
  if (!added.empty()) {
    // Rows that just arrived stand out for a while; more arriving meanwhile join them.
    if (!highlight_.isActive()) {
      newFrom_ = before;
    }
    highlight_.start();
    emit rowsArriving();
    const int first = static_cast<int>(rows_.size());
    beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
    rows_.insert(rows_.end(), added.begin(), added.end());
    endInsertRows();
    Resort();
    emit rowsArrived();
  }
  emit rowsShownChanged();
}

void JournalModel::SetFilter(journal::Filter filter) {
  beginResetModel();
  filter_ = std::move(filter);
  SelectRows();
  endResetModel();
  emit rowsShownChanged();
}

void JournalModel::SelectRows() {
  rows_ = journal::Select(document_, filter_);
  if (sortColumn_ >= 0) {
    journal::Sort(document_, rows_, static_cast<journal::Column>(sortColumn_),
                  sortOrder_ == Qt::AscendingOrder);
  }
}

const journal::Entry& JournalModel::EntryAt(int row) const {
  return document_.entries()[rows_[static_cast<std::size_t>(row)]];
}

int JournalModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int JournalModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : journal::kColumnCount;
}

QVariant JournalModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  const journal::Entry& e = EntryAt(index.row());
  const auto column = static_cast<journal::Column>(index.column());
  if (!e.isRecord) {
    // A line that is no record, or a record cut short: marked, with its line number, its text
    // across the row (the whole of it a hover away).
    QString text = Qs(document_.Text(e.text));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "))
        .replace(QLatin1Char('\n'), QStringLiteral(" / "))
        .replace(QLatin1Char('\r'), QStringLiteral(" / "));
    switch (role) {
      case Qt::DisplayRole:
        if (index.column() == 0) {
          return QStringLiteral("стр. %1").arg(e.line);
        }
        if (index.column() == 1) {
          constexpr int kShown = 160;
          return (e.torn ? QStringLiteral("запись не дописана: ") : QStringLiteral("не запись: ")) +
                 (text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text);
        }
        return {};
      case Qt::ForegroundRole:
        return QColor(150, 0, 0);
      case Qt::ToolTipRole:
      case Qt::AccessibleTextRole:
        return (e.torn ? QStringLiteral("Со строки %1 запись не дописана: ")
                       : QStringLiteral("Строка %1 не является записью результата: "))
                   .arg(e.line) +
               text;
      default:
        return {};
    }
  }
  const int attempt = attempts_.numbers()[rows_[static_cast<std::size_t>(index.row())]];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      // A pupil's later attempts are marked beside the name.
      if (column == journal::Column::Surname && attempt > 1) {
        return Qs(journal::CellText(document_, e, column)) +
               QStringLiteral(" · %1-я попытка").arg(attempt);
      }
      return Qs(journal::CellText(document_, e, column));
    case Qt::ForegroundRole:
      return attempt > 1 && column == journal::Column::Surname ? QVariant(QColor(90, 90, 90))
                                                               : QVariant();
    case Qt::BackgroundRole:
      return highlighted(index.row()) ? QVariant(QColor(214, 245, 214)) : QVariant();
    case Qt::TextAlignmentRole:
      return column == journal::Column::Surname || column == journal::Column::FirstName
                 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                 : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

QVariant JournalModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < journal::kColumnCount) {
    return QString::fromUtf8(kHeaders[section]);
  }
  return {};
}

void JournalModel::sort(int column, Qt::SortOrder order) {
  sortColumn_ = column;
  sortOrder_ = order;
  Resort();
}

void JournalModel::Resort() {
  if (sortColumn_ < 0) {
    return;
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  const QModelIndexList before = persistentIndexList();
  std::vector<std::size_t> entries;
  for (const QModelIndex& index : before) {
    entries.push_back(rows_[static_cast<std::size_t>(index.row())]);
  }
  journal::Sort(document_, rows_, static_cast<journal::Column>(sortColumn_),
                sortOrder_ == Qt::AscendingOrder);
  std::unordered_map<std::size_t, int> rowOf;
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    rowOf[rows_[r]] = static_cast<int>(r);
  }
  QModelIndexList after;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    after.push_back(index(rowOf[entries[k]], before[static_cast<int>(k)].column()));
  }
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace journalapp
