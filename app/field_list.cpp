#include "app/field_list.h"

#include <QByteArray>
#include <QComboBox>

#include "dbf/field_types.h"

namespace {
constexpr int kNameBytesRole = Qt::UserRole;
constexpr int kNotTextRole = Qt::UserRole + 1;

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

void FillFieldList(QComboBox& list, const std::vector<FieldName>& names) {
  list.clear();
  for (const FieldName& name : names) {
    const bool text = dbf::StoresCharacters(name.type);
    QString shown = QString::fromStdString(name.shown);
    if (!text) shown += QStringLiteral(" (%1)").arg(NotTextLabel(name.type));
    list.addItem(shown, QByteArray(name.bytes.data(), static_cast<qsizetype>(name.bytes.size())));
    if (!text) list.setItemData(list.count() - 1, true, kNotTextRole);
  }
  list.setCurrentIndex(names.empty() ? -1 : 0);
}

std::string FieldNameBytes(const QComboBox& list, int index) {
  const QByteArray bytes = list.itemData(index, kNameBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool FieldListedAsNotText(const QComboBox& list, int index) {
  return index >= 0 && index < list.count() && list.itemData(index, kNotTextRole).toBool();
}
