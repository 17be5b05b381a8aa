#pragma once

#include <QStyledItemDelegate>

// Draws items as the standard delegate does, every one `height` pixels high
// (the style's height for 0) and shifted right by the indent level kept in the item's kIndentRole;
// the selected one in the system's highlight, focused or not.
class ItemHeightDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  static constexpr int kIndentRole = Qt::UserRole + 1;

  ItemHeightDelegate(int height, QObject* parent, int indentStep = 0);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int height_;
  int indentStep_;
};
