/*
 * Shows one laid-out text inside a widget, shrinking and aligning it to the space there is. The
 * layout is made once, at construction, and never wrapped again on a resize; only its scale and
 * position change. Both are worked out afresh from the current rectangle whenever they are asked
 * for, so painting and ink bounds follow the widget's size with nothing to invalidate.
 */
#include "RichTextView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace formula {

RichTextView::RichTextView(const content::RichText& text, bool option, const QFont& font,
                           double wrapWidth, QWidget* parent)
    : OptionView(option, parent),
      layout_(text, font, wrapWidth),
      alignment_(option ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop) {
  // Gives the widget the font the layout settled on, with its size in whole pixels, rather than
  // the one passed in.
  setFont(layout_.font());
  setAccessibleName(layout_.PlainText());
}

QSizeF RichTextView::NaturalSize(const content::RichText& text, const QFont& font, double wrapWidth,
                                 bool option) {
  const double margin = option ? kOptionMargin : 0;
  return RichTextLayout(text, font, wrapWidth).size() + QSizeF(2 * margin, 2 * margin);
}

void RichTextView::setAlignment(Qt::Alignment alignment) {
  if (alignment_ != alignment) {
    alignment_ = alignment;
    update();
  }
}

void RichTextView::setScale(double scale) {
  if (fixedScale_ != scale) {
    fixedScale_ = scale;
    update();
  }
}

double RichTextView::scale() const {
  if (fixedScale_ > 0) {
    return fixedScale_;
  }
  const QSizeF need = layout_.size();
  // The same inset room is used by contentRect(); the two must agree or the scaled text would not
  // sit inside the margins.
  const QRectF room = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
  double scale = 1;
  if (need.width() > 0) {
    // The tighter side decides. A layout of 300 × 40 in a room of 200 × 40 gets 200 / 300, about
    // 0.67, on both axes.
    scale = std::min(scale, room.width() / need.width());
  }
  if (need.height() > 0) {
    scale = std::min(scale, room.height() / need.height());
  }
  // Margins larger than the widget make the room negative, which would otherwise mirror the text.
  return std::max(scale, 0.0);
}

QRectF RichTextView::contentRect() const {
  const QRectF room = QRectF(rect()).adjusted(margin(), margin(), -margin(), -margin());
  const QSizeF size = layout_.size() * scale();
  double x = room.left();
  if (alignment_ & Qt::AlignHCenter) {
    // With a fixed scale the content can be larger than the room; the offset is then negative and
    // it overhangs both sides equally.
    x += (room.width() - size.width()) / 2;
  } else if (alignment_ & (Qt::AlignRight | Qt::AlignTrailing)) {
    x += room.width() - size.width();
  }
  double y = room.top();
  if (alignment_ & Qt::AlignVCenter) {
    y += (room.height() - size.height()) / 2;
  } else if (alignment_ & Qt::AlignBottom) {
    y += room.height() - size.height();
  }
  return QRectF(QPointF(x, y), size);
}

QSize RichTextView::sizeHint() const {
  const QSizeF size = layout_.size() + QSizeF(2 * margin(), 2 * margin());
  // Rounded up, since a size cut to whole pixels would be slightly too small and force a scale
  // just below 1.
  return QSize(static_cast<int>(std::ceil(size.width())),
               static_cast<int>(std::ceil(size.height())));
}

void RichTextView::PaintContent(QPainter& painter) {
  // Only the horizontal part is passed on, to align lines within the layout; contentRect() has
  // already used the whole alignment to place the box.
  layout_.Paint(painter, contentRect().topLeft(), scale(), alignment_ & Qt::AlignHorizontal_Mask);
}

// Applies the same origin, scale and alignment as PaintContent(), and has to change together with
// it.
QRectF RichTextView::ContentInk() const {
  const QRectF ink = layout_.InkRect(alignment_ & Qt::AlignHorizontal_Mask);
  const double s = scale();
  const QPointF at = contentRect().topLeft();
  return QRectF(at + ink.topLeft() * s, ink.size() * s);
}

}  // namespace formula
