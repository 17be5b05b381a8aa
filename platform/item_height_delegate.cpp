#include "platform/item_height_delegate.h"

#include <QPainter>

ItemHeightDelegate::ItemHeightDelegate(int height, QObject* parent, int indentStep)
    : QStyledItemDelegate(parent), height_(height), indentStep_(indentStep) {}

QSize ItemHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (height_ > 0) size.setHeight(height_);
  size.rwidth() += indentStep_ * index.data(kIndentRole).toInt();
  return size;
}

void ItemHeightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem shifted(option);
  shifted.rect.adjust(indentStep_ * index.data(kIndentRole).toInt(), 0, 0, 0);
  if (shifted.state & QStyle::State_Selected) {
    // The selected item in the system's highlight whether or not its list
    // has the focus, as the desktop's own lists paint it: a style that pales
    // it in an unfocused list leaves the table chosen nearly invisible.
    painter->fillRect(shifted.rect, shifted.palette.brush(QPalette::Active, QPalette::Highlight));
    shifted.state &= ~QStyle::State_Selected;
    shifted.palette.setColor(QPalette::Text, shifted.palette.color(QPalette::Active, QPalette::HighlightedText));
  }
  QStyledItemDelegate::paint(painter, shifted, index);
}
