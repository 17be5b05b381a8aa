#include "app/table_fields.h"

#include <system_error>

#include "dbf/field_choice.h"
#include "platform/file_names.h"
#include "platform/wait_cursor.h"

dbf::Context OuvrirCodeBase() { return dbf::ProgramContext(); }

dbf::Result<std::vector<FieldName>> ReadFieldNames(const std::filesystem::path& table) {
  const WaitCursor wait;
  // A listing writes nothing: read access is enough, and the shared lock
  // still meets a program that holds the table for writing.
  dbf::Context context = OuvrirCodeBase();
  context.SetReadOnly(true);
  dbf::Result<dbf::Table> opened = context.Open(table);
  if (!opened) return std::unexpected(opened.error());

  std::vector<FieldName> names;
  names.reserve(opened->Fields().size());
  const auto& fields = opened->Fields();
  for (size_t i = 0; i < fields.size(); ++i)
    names.push_back({fields[i].name, dbf::FieldChoiceText(fields, i), i, fields[i].type});
  // A table that was only read is closed without a write; the names stand
  // whatever the close says.
  (void)opened->Close();
  return names;
}

bool FileExists(const std::filesystem::path& path) {
  if (path.empty()) return false;
  std::error_code error;
  return std::filesystem::exists(path, error);
}

QString OpenFailureMessage(const std::filesystem::path& table, const dbf::Error& error) {
  // A header that cannot be read is first said in a user's words; the
  // engine's figures follow for whoever repairs the file.
  const QString detail = error.kind == dbf::ErrorKind::Damaged
                             ? QStringLiteral(
                                   "Ce fichier n'est pas une table dBASE lisible : son en-tête est abîmé, "
                                   "ou le fichier est d'un autre format malgré son nom.\n\nDétail : %1")
                                   .arg(QString::fromUtf8(error.message))
                             : QString::fromUtf8(error.message);
  return QStringLiteral("L'annuaire « %1 » ne peut pas être ouvert.\n\n%2").arg(DisplayName(table.native()), detail);
}
