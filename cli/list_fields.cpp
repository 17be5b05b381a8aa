#include "cli/list_fields.h"

#include <algorithm>
#include <cstdint>

#include "cli/code_page.h"
#include "cli/exit_status.h"
#include "cli/french_count.h"
#include "dbf/field_choice.h"

namespace cli {

namespace {

// Wide enough for the 11-byte names of most tables; dBASE 7 names can be
// longer, and widen the column.
constexpr size_t kMinimumNameColumn = 12;

size_t NameColumn(const std::vector<std::string>& names) {
  size_t column = kMinimumNameColumn;
  for (const std::string& name : names) column = std::max(column, DisplayLength(name) + 1);
  return column;
}

// `value` right-aligned in a column of `width` characters.
std::string RightAligned(uint32_t value, size_t width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

bool HasDecimals(char type) { return type == 'N' || type == 'F'; }

// `shown` is UTF-8 text already (the engine's shown name, or the heading).
std::string PaddedName(std::string shown, size_t column) {
  const size_t length = DisplayLength(shown);
  if (length < column) shown.append(column - length, ' ');
  return shown;
}

}  // namespace

std::string FormatFieldListing(const std::vector<dbf::FieldInfo>& fields, int64_t recordCount) {
  // Each field as --champ takes it back: a name that several fields bear
  // comes with the field's position.
  std::vector<std::string> names;
  for (size_t i = 0; i < fields.size(); ++i) names.push_back(dbf::FieldChoiceText(fields, i));
  const size_t column = NameColumn(names);
  std::string listing = PaddedName("Champ", column) + "Type  Longueur  Décimales\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    const dbf::FieldInfo& field = fields[i];
    std::string line = PaddedName(names[i], column) + DisplayText(std::string(1, field.type)) +
                       RightAligned(field.width, 13);
    if (HasDecimals(field.type)) line += RightAligned(field.decimals, 11);
    listing += line + "\n";
  }
  listing += FrenchCount(static_cast<int64_t>(fields.size()), "champ", "champs") + ", " +
             FrenchCount(recordCount, "enregistrement", "enregistrements") + "\n";
  return listing;
}

int ListFields(const TableArgument& table, std::ostream& out, std::ostream& err) {
  dbf::Context context = dbf::ProgramContext();
  // Listing writes nothing: read access is enough, and the shared lock still
  // keeps a writer out while the header is read.
  context.SetReadOnly(true);
  dbf::Result<dbf::Table> opened = context.Open(table.path);
  if (!opened) {
    err << table.shown << " : " << DisplayMessage(opened.error().message) << "\n";
    return kExitTableFailed;
  }
  const std::string listing = FormatFieldListing(opened->Fields(), opened->RecordCount());
  if (dbf::Result<void> closed = opened->Close(); !closed) {
    err << table.shown << " : " << DisplayMessage(closed.error().message) << "\n";
    return kExitTableFailed;
  }
  out << listing;
  return kExitDone;
}

}  // namespace cli
