#pragma once

#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "dbf/error.h"
#include "dbf/table.h"

// A context set up as every table of the program is opened: without index
// files and for exclusive use. The context is released when it goes.
dbf::Context OuvrirCodeBase();

// A field's name as the header holds it and as the engine shows it (UTF-8,
// read in the table's code page), with the field's place in the header. A
// name that several fields bear is shown with that place (NAME#N), as the
// command line shows and takes it.
struct FieldName {
  std::string bytes;
  std::string shown;
  size_t index = 0;  // 0 for the header's first field
  char type = 'C';   // the header's type letter
};

// The names of the table's fields in the order its header declares them.
// The table is opened, read and closed again before this returns; the wait
// cursor is shown meanwhile.
dbf::Result<std::vector<FieldName>> ReadFieldNames(const std::filesystem::path& table);

// Whether there is a file (of any kind) at `path`; an empty path has none.
bool FileExists(const std::filesystem::path& path);

// What the user reads when a table cannot be listed: which table and why,
// in the engine's words.
QString OpenFailureMessage(const std::filesystem::path& table, const dbf::Error& error);
