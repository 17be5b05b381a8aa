#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_fields.h"

#include <QComboBox>

class QPaintEvent;

// The field list's drop-down: a name too wide for the box loses its middle,
// not its end, so that the position that tells apart two fields of one
// name (NAME#N) stays in sight.
class FieldComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// Replaces the list's items by `names`, in their order, each shown as the
// engine shows it and keeping its exact bytes and its place in the header,
// and selects the first. A field whose bytes are not text says so beside
// its name (« NOTE (mémo) »).
void FillFieldList(QComboBox& list, const std::vector<FieldName>& names);

// The exact bytes of the field at `index` of the list; empty for no item.
std::string FieldNameBytes(const QComboBox& list, int index);

// The place in the header of the field at `index` of the list: two fields
// of one name are told apart by it. None for no item.
std::optional<size_t> FieldPosition(const QComboBox& list, int index);

// Whether the field at `index` was listed as one whose bytes are not text,
// which no run may rewrite.
bool FieldListedAsNotText(const QComboBox& list, int index);
