#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/env.h"

// What the command line asks for, read and checked in one place: after
// ParseOptions no other code looks at the raw arguments.
namespace cli {

enum class Command {
  Help,        // --help: the full usage text
  Version,     // --version
  ListFields,  // --liste-champs TABLE: the fields and the record count
  Run,         // --champ F --avant A --apres N TABLE...: the prefix walk
  Undo,        // --annuler TABLE...: each table's last run undone
};

// A table named on the command line: as the user typed it (control bytes
// made harmless), for messages, and the file it names.
struct TableArgument {
  std::string shown;
  std::filesystem::path path;
};

struct Options {
  Command command = Command::Help;
  std::string fieldShown;  // --champ as typed, fit for messages
  std::string fieldName;   // --champ as typed: the engine matches it against the names it shows
  // The old and the new prefix: one or more characters of a telephone
  // number (kPrefixCharacters), one byte each.
  std::string before;
  std::string after;
  bool simulate = false;  // --simulation: count, write nothing
  bool details = false;   // --details (with --simulation): each record that would change, before and after
  std::vector<TableArgument> tables;
  // Not from the command line: the size of the engine's block of records
  // (the engine's default unless a test sets a small one).
  std::optional<size_t> blockBytes{};
  // Not from the command line: the terminal's width for --details, nothing
  // when the output is piped (plain lines then).
  std::optional<size_t> detailColumns{};
  // Not from the command line: the system calls of the runs (the system
  // itself unless a test passes one that fails or counts).
  dbf::Env* env{};
};

// What a prefix may hold: digits and the other characters telephone fields
// hold.
inline constexpr std::string_view kPrefixCharacters = "0123456789+ .-()";

// Why the command line makes no sense, as a French sentence.
struct UsageError {
  std::string message;
};

std::expected<Options, UsageError> ParseOptions(const std::vector<std::string>& arguments);

}  // namespace cli
