#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

class QComboBox;

// A field name as the table's header holds it, shown as text: ASCII as it
// is, other bytes through code page 1252.
QString FieldNameText(std::string_view name);

// Replaces the list's items by `names`, in their order, each keeping its
// exact bytes, and selects the first.
void FillFieldList(QComboBox& list, const std::vector<std::string>& names);

// The exact bytes of the field at `index` of the list; empty for no item.
std::string FieldNameBytes(const QComboBox& list, int index);
