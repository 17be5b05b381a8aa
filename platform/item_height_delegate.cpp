#include "platform/item_height_delegate.h"

ItemHeightDelegate::ItemHeightDelegate(int height, QObject* parent, int indentStep)
    : QStyledItemDelegate(parent), height_(height), indentStep_(indentStep) {}

QSize ItemHeightDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (height_ > 0) size.setHeight(height_);
  size.rwidth() += indentStep_ * index.data(kIndentRole).toInt();
  return size;
}

void ItemHeightDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QStyleOptionViewItem shifted(option);
  shifted.rect.adjust(indentStep_ * index.data(kIndentRole).toInt(), 0, 0, 0);
  QStyledItemDelegate::paint(painter, shifted, index);
}
