#include "app/field_list.h"

#include <QByteArray>
#include <QComboBox>

namespace {
constexpr int kNameBytesRole = Qt::UserRole;
}

void FillFieldList(QComboBox& list, const std::vector<FieldName>& names) {
  list.clear();
  for (const FieldName& name : names) {
    list.addItem(QString::fromStdString(name.shown),
                 QByteArray(name.bytes.data(), static_cast<qsizetype>(name.bytes.size())));
  }
  list.setCurrentIndex(names.empty() ? -1 : 0);
}

std::string FieldNameBytes(const QComboBox& list, int index) {
  const QByteArray bytes = list.itemData(index, kNameBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
