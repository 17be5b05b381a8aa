#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_fields.h"

class QComboBox;

// Replaces the list's items by `names`, in their order, each shown as the
// engine shows it and keeping its exact bytes, and selects the first. A
// field whose bytes are not text says so beside its name (« NOTE (mémo) »).
void FillFieldList(QComboBox& list, const std::vector<FieldName>& names);

// The exact bytes of the field at `index` of the list; empty for no item.
std::string FieldNameBytes(const QComboBox& list, int index);

// Whether the field at `index` was listed as one whose bytes are not text,
// which no run may rewrite.
bool FieldListedAsNotText(const QComboBox& list, int index);
