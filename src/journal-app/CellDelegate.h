#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

namespace journalapp {

// Draws a table's plain one-line cells as the style draws them, from text laid out once and
// kept: the style lays a cell's text out three times at every paint, which made a screen of
// rows cost milliseconds. Cells with a check box, an icon, the focus frame or text too long for
// them are left to the style.
class CellDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  struct Laid {
    QStaticText text;
    qreal width = 0;
  };
  const Laid& LaidOut(const QString& text, const QFont& font) const;

  mutable QHash<QString, Laid> laid_;
  mutable QFont font_;  // what `laid_` was laid out in
};

}  // namespace journalapp
