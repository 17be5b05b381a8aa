/*
 * Fills a combo box with a table's fields and reads back, by item index, what is kept behind each
 * shown name. FillFieldList writes under the item roles below and the lookups read the same roles,
 * so both sides must change together. FieldComboBox alters only how the closed box paints its
 * text.
 */
#include "app/field_list.h"

#include <QByteArray>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QVariant>

#include "dbf/field_types.h"

namespace {
// addItem stores its user data under Qt::UserRole, so this role must keep that value.
constexpr int kNameBytesRole = Qt::UserRole;
constexpr int kPositionRole = Qt::UserRole + 1;
constexpr int kNotTextRole = Qt::UserRole + 2;

// What a field that is not text holds, as the list says it beside the name.
QString NotTextLabel(char type) {
  switch (type) {
    case 'M': return QStringLiteral("mémo");
    case 'G': return QStringLiteral("objet OLE");
    case 'P': return QStringLiteral("image");
    case 'W': return QStringLiteral("blob");
    case 'T':
    case '@': return QStringLiteral("date binaire");
    default: return QStringLiteral("binaire");
  }
}
}  // namespace

void FieldComboBox::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  painter.setPen(palette().color(QPalette::Text));
  QStyleOptionComboBox option;
  initStyleOption(&option);
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect text = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // Shortened to the edit field's width before the style draws the label, so that the style finds
  // a text that already fits.
  option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, text.width());
  painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void FillFieldList(QComboBox& list, const std::vector<FieldName>& names) {
  list.clear();
  for (const FieldName& name : names) {
    const bool text = dbf::StoresCharacters(name.type);
    QString shown = QString::fromStdString(name.shown);
    if (!text) shown += QStringLiteral(" (%1)").arg(NotTextLabel(name.type));
    list.addItem(shown, QByteArray(name.bytes.data(), static_cast<qsizetype>(name.bytes.size())));
    list.setItemData(list.count() - 1, QVariant::fromValue(static_cast<qulonglong>(name.index)), kPositionRole);
    // Left unset on text fields, where toBool then reads false.
    if (!text) list.setItemData(list.count() - 1, true, kNotTextRole);
  }
  list.setCurrentIndex(names.empty() ? -1 : 0);
}

std::optional<size_t> FieldPosition(const QComboBox& list, int index) {
  const QVariant position = list.itemData(index, kPositionRole);
  // Position 0 is the header's first field, so a missing item is told by an invalid variant, not
  // by zero.
  if (!position.isValid()) return std::nullopt;
  return static_cast<size_t>(position.toULongLong());
}

std::string FieldNameBytes(const QComboBox& list, int index) {
  const QByteArray bytes = list.itemData(index, kNameBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool FieldListedAsNotText(const QComboBox& list, int index) {
  return index >= 0 && index < list.count() && list.itemData(index, kNotTextRole).toBool();
}
