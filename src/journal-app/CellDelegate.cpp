/*
 * paint decides twice whether to draw a cell itself: first by the option's features, state and
 * line breaks, then by the text's kept width against the room between the margins. Either refusal
 * hands the untouched option to QStyledItemDelegate::paint before the painter has been changed.
 * LaidOut serves both the width test and the drawing from laid_, a cache that holds one font's
 * layouts at a time.
 */
#include "CellDelegate.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

namespace journalapp {

namespace {

// As many texts as many screens of rows hold; past it they are laid out afresh.
constexpr qsizetype kKept = 4096;

}  // namespace

const CellDelegate::Laid& CellDelegate::LaidOut(const QString& text, const QFont& font) const {
  // The test comes before the lookup, so with 4096 texts held even a text already kept empties the
  // cache and is laid out again. font_ speaks for the whole hash, so another font must drop it
  // all.
  if (font != font_ || laid_.size() >= kKept) {
    laid_.clear();
    font_ = font;
  }
  auto found = laid_.find(text);
  if (found == laid_.end()) {
    Laid laid;
    laid.text.setText(text);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.prepare(QTransform(), font);
    laid.width = QFontMetricsF(font).horizontalAdvance(text);
    found = laid_.insert(text, laid);
  }
  // The reference points into laid_ and holds only until the next call, which may clear or grow
  // the hash.
  return *found;
}

void CellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect room = opt.rect.adjusted(margin, 0, -margin, 0);
  const bool plain =
      (opt.features & (QStyleOptionViewItem::HasCheckIndicator |
                       QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText)) ==
          0 &&
      (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) == 0 &&
      !opt.text.contains(QChar::LineSeparator) && !opt.text.contains(QLatin1Char('\n'));
  if (!plain) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const Laid* laid = nullptr;
  if (!opt.text.isEmpty()) {
    laid = &LaidOut(opt.text, opt.font);
    if (laid->width > room.width()) {
      QStyledItemDelegate::paint(painter, option, index);  // elided by the style
      return;
    }
  }
  painter->save();
  painter->setClipRect(opt.rect);
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
  if (laid != nullptr) {
    QPalette::ColorGroup group =
        opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && (opt.state & QStyle::State_Active) == 0) {
      group = QPalette::Inactive;
    }
    painter->setPen(opt.palette.color(
        group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(opt.font);
    const Qt::Alignment align = QStyle::visualAlignment(opt.direction, opt.displayAlignment);
    // With 100 pixels of room and a text 40 wide, x moves by 30 when centred and by 60 when
    // right-aligned.
    qreal x = room.left();
    if (align & Qt::AlignHCenter) {
      x += (room.width() - laid->width) / 2;
    } else if (align & Qt::AlignRight) {
      x += room.width() - laid->width;
    }
    const QFontMetricsF metrics(opt.font);
    const QRect line = QStyle::alignedRect(
        opt.direction, opt.displayAlignment & Qt::AlignVertical_Mask,
        QSize(room.width(), qRound(metrics.ascent() + metrics.descent())), room);
    // drawStaticText takes the text's top left corner, not its baseline, so no ascent is added.
    painter->drawStaticText(QPointF(x, line.top()), laid->text);
  }
  painter->restore();
}

}  // namespace journalapp
