#pragma once

#include <QAbstractTableModel>
#include <QTimer>

#include <vector>

#include "journal/View.h"

namespace journalapp {

// The table of the journal: the rows of a document that the filter lets through, sorted as the
// teacher chose. The rules (filter, order, sums) are the journal library's; this only shows them.
class JournalModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit JournalModel(QObject* parent = nullptr);

  // A newly read document. When it only grew (pupils finished since), new rows are inserted
  // and the rows there were stay, with the teacher's selection; otherwise the table restarts.
  void SetDocument(journal::Document document, bool grew);
  void SetFilter(journal::Filter filter);

  const journal::Document& document() const { return document_; }
  const std::vector<std::size_t>& rows() const { return rows_; }
  const journal::Filter& filter() const { return filter_; }
  const journal::Entry& EntryAt(int row) const;
  journal::Summary Summary() const { return journal::Summarize(document_, rows_); }
  std::string Csv() const { return journal::ToCsv(document_, rows_); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

  static constexpr int kHighlightMs = 30000;  // how long rows that arrived stand out
  bool highlighted(int row) const {
    return highlight_.isActive() && rows_[static_cast<std::size_t>(row)] >= newFrom_;
  }

 signals:
  void rowsShownChanged();
  // Around the rows that records appended to the file add, each at its sorted place.
  void rowsArriving();
  void rowsArrived();

 private:
  void SelectRows();
  void Resort();

  journal::Document document_;
  journal::Filter filter_;
  std::vector<std::size_t> rows_;
  journal::AttemptCounter attempts_;  // each entry's attempt of its pupil, from 1
  QTimer highlight_;                  // runs while the rows that arrived last stand out
  std::size_t newFrom_ = 0;           // the first entry of those rows
  int sortColumn_ = -1;               // file order
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
};

}  // namespace journalapp
