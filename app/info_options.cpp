/*
 * Scans the arguments from left to right and answers the first --help or --version, writing to the
 * caller's stream and returning 0 as the exit status; what follows it is not looked at. With
 * neither, the empty result lets main go on to the window.
 */
#include "app/info_options.h"

#include <string_view>

#include "app/version.h"

namespace {

constexpr std::string_view kHelp =
    "Utilisation : korvane [TABLE.dbf | RÉPERTOIRE]\n"
    "\n"
    "Ouvre la fenêtre de Korvane, qui remplace le premier chiffre des numéros de\n"
    "téléphone d'un champ d'un annuaire dBASE (.dbf).\n"
    "\n"
    "  TABLE.dbf      la fenêtre s'ouvre sur le répertoire de cette table, la table\n"
    "                 choisie et ses champs listés\n"
    "  RÉPERTOIRE     la fenêtre s'ouvre sur ce répertoire\n"
    "Sans argument, elle s'ouvre sur le répertoire courant.\n"
    "\n"
    "  --help         affiche cette aide et quitte\n"
    "  --version      affiche la version et quitte\n"
    "\n"
    "Le détail est dans « man korvane » ; la ligne de commande, sans fenêtre, est\n"
    "korvane-cli (« man korvane-cli »).\n";

}  // namespace

std::optional<int> AnswerInfoOption(int argc, char** argv, std::ostream& out) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    const std::string_view argument = argv[i];
    // With "korvane -- --help" the loop ends here, so --help is left to be read as a path.
    if (argument == "--") break;
    if (argument == "--help") {
      out << kHelp;
      return 0;
    }
    if (argument == "--version") {
      out << version::kFileName << ' ' << version::kFileVersion << '\n'
          << version::kDescription << ".\n"
          << version::kCopyright << ".\n";
      return 0;
    }
  }
  return std::nullopt;
}
