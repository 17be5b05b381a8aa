/*
 * Turns the raw arguments into one checked Options, or the first usage error met. Scan sorts them
 * into flags, option values and tables without judging how different options combine. ParseOptions
 * then picks the command by precedence and hands the scan to that command's function, which
 * refuses what does not go together and fills in the rest. The table list is built before that
 * choice, so those functions only check its size. Prefixes are checked only when a transformation
 * is asked.
 */
#include "cli/options.h"

#include <optional>
#include <string_view>

#include "cli/code_page.h"
#include "cli/system.h"

namespace cli {

namespace {

std::unexpected<UsageError> Usage(std::string message) {
  return std::unexpected<UsageError>(UsageError{std::move(message)});
}

// Options that take a value, as "--name value" or "--name=value".
struct ValueOption {
  std::string_view name;
  // Unset when the option was not given, empty when it was given as "--name=", so that the two get
  // different messages.
  std::optional<std::string> value;
};

struct Parsed {
  bool help = false;
  bool version = false;
  bool listFields = false;
  bool simulate = false;
  bool details = false;
  bool undo = false;
  ValueOption field{"--champ", {}};
  ValueOption before{"--avant", {}};
  ValueOption after{"--apres", {}};
  std::vector<std::string> tables;
};

// The prefix as typed, checked: its bytes, or why it cannot be one.
std::expected<std::string, UsageError> Prefix(std::string_view option, const std::string& typed) {
  static const std::string allowed = "des chiffres, l'espace et + . - ( )";
  if (typed.empty()) return Usage(std::string(option) + " attend au moins un caractère : " + allowed);
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto byte = static_cast<unsigned char>(typed[i]);
    // Every byte before this one was an allowed ASCII character, so in valid UTF-8 a character
    // starts here. For "é" (C3 A9), the loop below steps over A9, whose top bits are 10, and end -
    // i is 2: the message shows the whole character and says 2 bytes.
    if (byte >= 0x80) {
      // Shown whole, with the bytes of its UTF-8 encoding that follow it.
      size_t end = i + 1;
      while (end < typed.size() && (static_cast<unsigned char>(typed[end]) & 0xC0) == 0x80) ++end;
      return Usage(std::string(option) + " attend " + allowed + ", pas « " + DisplayMessage(typed.substr(i, end - i)) +
                   " » : c'est un caractère de " + std::to_string(end - i) +
                   " octets en UTF-8, qu'un préfixe ne peut pas tenir");
    }
    if (kPrefixCharacters.find(typed[i]) == std::string_view::npos)
      return Usage(std::string(option) + " attend " + allowed + ", pas « " + DisplayMessage(typed.substr(i, 1)) + " »");
  }
  return typed;
}

std::expected<Parsed, UsageError> Scan(const std::vector<std::string>& arguments) {
  Parsed parsed;
  // These point into parsed, so a value stored through them lands in the result; they are used
  // only inside this function.
  ValueOption* const valueOptions[] = {&parsed.field, &parsed.before, &parsed.after};
  bool optionsEnded = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Options and tables may come in any order. A lone "-" counts as a table, and after "--" so
    // does a name such as "-a.dbf".
    if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
      parsed.tables.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      parsed.help = true;
    } else if (argument == "--version") {
      parsed.version = true;
    } else if (argument == "--liste-champs") {
      parsed.listFields = true;
    } else if (argument == "--simulation") {
      parsed.simulate = true;
    } else if (argument == "--details") {
      parsed.details = true;
    } else if (argument == "--annuler") {
      parsed.undo = true;
    } else {
      const size_t equals = argument.find('=');
      // Without a '=', equals is npos and substr keeps the whole argument.
      const std::string_view name = std::string_view(argument).substr(0, equals);
      ValueOption* option = nullptr;
      for (ValueOption* candidate : valueOptions) {
        if (candidate->name == name) option = candidate;
      }
      if (option == nullptr) return Usage("option inconnue : " + DisplayMessage(argument));
      // A repeated flag just sets the same bool again, but a second value would have to replace
      // the first without a word.
      if (option->value) return Usage("l'option " + std::string(name) + " est donnée deux fois");
      if (equals != std::string::npos) {
        // Only the first '=' splits: "--champ=A=B" gives the value "A=B".
        option->value = argument.substr(equals + 1);
      } else if (i + 1 < arguments.size()) {
        // The next argument is taken whatever it starts with, since a prefix may begin with '-':
        // "--avant -5" gives "-5". The increment keeps the loop from reading it again as an
        // option.
        option->value = arguments[++i];
      } else {
        return Usage("il manque la valeur de l'option " + std::string(name));
      }
    }
  }
  return parsed;
}

// A file name can hold control bytes (a glob picks up whatever lies in the
// folder): messages show a version that cannot drive the terminal.
std::vector<TableArgument> TableArguments(const std::vector<std::string>& tables) {
  std::vector<TableArgument> arguments;
  for (const std::string& table : tables) {
    arguments.push_back(TableArgument{DisplayMessage(table), PathFromArgument(table)});
  }
  return arguments;
}

// An option that only a transformation (or its simulation) takes.
bool RunOptionGiven(const Parsed& parsed) {
  // The optionals are tested for presence, not content, so "--champ=" counts as given.
  return parsed.field.value || parsed.before.value || parsed.after.value || parsed.simulate || parsed.details;
}

// --annuler: the tables' last transformations undone, nothing else asked.
std::expected<Options, UsageError> UndoCommand(const Parsed& parsed, Options options) {
  if (RunOptionGiven(parsed) || parsed.listFields) {
    return Usage(
        "--annuler ne se combine pas avec --liste-champs, --champ, --avant, --apres, --simulation ni --details");
  }
  if (options.tables.empty()) return Usage("--annuler attend au moins une table");
  options.command = Command::Undo;
  return options;
}

// --liste-champs: the fields of one table, nothing else asked.
std::expected<Options, UsageError> ListFieldsCommand(const Parsed& parsed, Options options) {
  if (RunOptionGiven(parsed)) {
    return Usage("--liste-champs ne se combine pas avec --champ, --avant, --apres, --simulation ni --details");
  }
  if (options.tables.size() != 1) return Usage("--liste-champs attend une table, et une seule");
  options.command = Command::ListFields;
  return options;
}

// A transformation: the field and both prefixes given and checked, and at
// least one table.
std::expected<Options, UsageError> RunCommand(const Parsed& parsed, Options options) {
  for (const ValueOption* option : {&parsed.field, &parsed.before, &parsed.after}) {
    if (!option->value) return Usage("il manque l'option " + std::string(option->name));
  }
  // Prefix refuses an empty value itself; the field's name gets no other check here.
  if (parsed.field.value->empty()) return Usage("le nom du champ (--champ) est vide");
  std::expected<std::string, UsageError> before = Prefix("--avant", *parsed.before.value);
  if (!before) return std::unexpected(before.error());
  std::expected<std::string, UsageError> after = Prefix("--apres", *parsed.after.value);
  if (!after) return std::unexpected(after.error());
  if (parsed.details && !parsed.simulate)
    return Usage("--details ne va qu'avec --simulation : il montre ce qu'une transformation changerait");
  if (options.tables.empty()) return Usage("aucune table n'est nommée");

  options.command = Command::Run;
  options.fieldShown = DisplayMessage(*parsed.field.value);
  options.fieldName = *parsed.field.value;
  options.before = std::move(*before);
  options.after = std::move(*after);
  options.simulate = parsed.simulate;
  options.details = parsed.details;
  return options;
}

}  // namespace

// --help and --version win over everything else; then --annuler, then
// --liste-champs; otherwise a transformation is asked.
std::expected<Options, UsageError> ParseOptions(const std::vector<std::string>& arguments) {
  // The scan comes first, so an unknown, repeated or valueless option is reported even beside
  // --help.
  std::expected<Parsed, UsageError> scanned = Scan(arguments);
  if (!scanned) return std::unexpected(scanned.error());
  const Parsed& parsed = *scanned;

  Options options;
  if (parsed.help) {
    options.command = Command::Help;
    return options;
  }
  if (parsed.version) {
    options.command = Command::Version;
    return options;
  }
  options.tables = TableArguments(parsed.tables);
  if (parsed.undo) return UndoCommand(parsed, std::move(options));
  if (parsed.listFields) return ListFieldsCommand(parsed, std::move(options));
  // Only a bare command line gets this message; with "--simulation" alone, RunCommand reports the
  // missing --champ instead.
  if (arguments.empty()) return Usage("rien à faire");
  return RunCommand(parsed, std::move(options));
}

}  // namespace cli
