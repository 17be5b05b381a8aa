#include "app/field_list.h"

#include <QByteArray>
#include <QComboBox>

#include "platform/cp1252.h"

namespace {
constexpr int kNameBytesRole = Qt::UserRole;
}

QString FieldNameText(std::string_view name) { return DecodeWindows1252(name); }

void FillFieldList(QComboBox& list, const std::vector<std::string>& names) {
  list.clear();
  for (const std::string& name : names) {
    list.addItem(FieldNameText(name), QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  }
  list.setCurrentIndex(names.empty() ? -1 : 0);
}

std::string FieldNameBytes(const QComboBox& list, int index) {
  const QByteArray bytes = list.itemData(index, kNameBytesRole).toByteArray();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
