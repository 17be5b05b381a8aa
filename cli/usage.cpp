#include "cli/usage.h"

#include "korvane_version.h"

namespace cli {

std::string_view HelpText() {
  return "Usage : korvane-cli --champ CHAMP --avant A --apres N [--simulation] TABLE.dbf...\n"
         "        korvane-cli --annuler TABLE.dbf...\n"
         "        korvane-cli --liste-champs TABLE.dbf\n"
         "\n"
         "Remplace, dans chaque table nommée, le premier caractère du champ CHAMP\n"
         "par N dans tous les enregistrements où il vaut A (enregistrements marqués\n"
         "supprimés compris). Rien d'autre n'est modifié dans la table.\n"
         "\n"
         "  --champ CHAMP     le champ à transformer, écrit comme --liste-champs l'affiche ;\n"
         "                    quand plusieurs champs portent le même nom, CHAMP#N choisit\n"
         "                    le champ de rang N (TEL#5), comme --liste-champs le montre\n"
         "  --avant A         l'ancien premier caractère (un seul caractère)\n"
         "  --apres N         le nouveau premier caractère (un seul caractère)\n"
         "  --simulation      compte les enregistrements qui changeraient, sans rien écrire\n"
         "  --annuler         remet chaque table nommée telle qu'elle était avant sa dernière\n"
         "                    transformation, si elle n'a pas changé depuis\n"
         "  --liste-champs    affiche les champs de la table et son nombre d'enregistrements\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version\n"
         "\n"
         "Les tables sont traitées l'une après l'autre ; une table refusée n'arrête pas\n"
         "les suivantes. Ctrl+C arrête la table en cours entre deux enregistrements, en\n"
         "gardant ce qui est fait : relancer la même commande termine le travail.\n"
         "\n"
         "Chaque transformation tient un journal (dans $XDG_STATE_HOME/korvane, par\n"
         "défaut ~/.local/state/korvane ; %LOCALAPPDATA%\\Korvane sous Windows) :\n"
         "--annuler la défait exactement, même interrompue ; seule la dernière\n"
         "transformation de chaque table est gardée.\n"
         "\n"
         "Code de sortie : 0 si toutes les tables ont été traitées, 1 si une table a été\n"
         "refusée, a échoué ou a été interrompue, 2 pour une erreur d'utilisation.\n";
}

std::string_view ShortUsage() {
  return "Usage : korvane-cli --champ CHAMP --avant A --apres N [--simulation] TABLE.dbf...\n"
         "        korvane-cli --annuler TABLE.dbf...\n"
         "        korvane-cli --liste-champs TABLE.dbf\n"
         "Essayez « korvane-cli --help » pour en savoir plus.\n";
}

std::string_view VersionText() { return "korvane-cli " KORVANE_VERSION "\n"; }

}  // namespace cli
