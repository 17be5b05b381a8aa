/*
 * Holds the fixed French texts of the command line: the full help, the short usage and the
 * version. Each function returns a view of a string literal, which lives as long as the program,
 * so callers may keep the view and have nothing to free.
 */
#include "cli/usage.h"

#include "korvane_version.h"

namespace cli {

// These are promises kept by other code: the exit codes, the journal folders, the allowed prefix
// characters and the effect of Ctrl+C must be changed here when they change there. The text
// contains percent signs, so it must be written as it is and not used as a printf format.
std::string_view HelpText() {
  // The pieces join into one literal, so each line needs its own \n. In the first example, 4
  // becomes 014: the text grows from 9 to 11 characters and needs two blanks at the end of the
  // field.
  return "Usage : korvane-cli --champ CHAMP --avant A --apres N [--simulation [--details]]\n"
         "                    TABLE.dbf...\n"
         "        korvane-cli --annuler TABLE.dbf...\n"
         "        korvane-cli --liste-champs TABLE.dbf\n"
         "\n"
         "Remplace, dans chaque table nommée, le préfixe A du champ CHAMP par N dans\n"
         "tous les enregistrements où le champ commence par A (enregistrements marqués\n"
         "supprimés compris) ; le reste du texte suit N. Avec un N plus long, le texte se\n"
         "décale dans les espaces de fin du champ, et un enregistrement qui n'en a pas\n"
         "assez est laissé tel quel (compté et nommé) ; avec un N plus court, des espaces\n"
         "complètent la fin. Des longueurs différentes ne valent que pour un champ de\n"
         "caractères (type C). Rien d'autre n'est modifié dans la table.\n"
         "\n"
         "  --champ CHAMP     le champ à transformer, écrit comme --liste-champs l'affiche ;\n"
         "                    quand plusieurs champs portent le même nom, CHAMP#N choisit\n"
         "                    le champ de rang N (TEL#5), comme --liste-champs le montre\n"
         "  --avant A         l'ancien préfixe : chiffres, espace et + . - ( )\n"
         "  --apres N         le nouveau préfixe, des mêmes caractères\n"
         "  --simulation      compte les enregistrements qui changeraient, sans rien écrire\n"
         "  --details         avec --simulation : chaque enregistrement qui changerait, avant\n"
         "                    et après, et chacun qui ne tiendrait pas, avec la raison\n"
         "  --annuler         remet chaque table nommée telle qu'elle était avant sa dernière\n"
         "                    transformation, si elle n'a pas changé depuis\n"
         "  --liste-champs    affiche les champs de la table et son nombre d'enregistrements\n"
         "  --help            affiche cette aide\n"
         "  --version         affiche la version\n"
         "\n"
         "Exemples : --avant 4 --apres 014 (4567 8901 devient 014567 8901),\n"
         "           --avant 0474 --apres 0475, --avant 06 --apres 07.\n"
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

// Repeats the usage lines that open HelpText; a new option or form has to be added in both places.
std::string_view ShortUsage() {
  return "Usage : korvane-cli --champ CHAMP --avant A --apres N [--simulation [--details]]\n"
         "                    TABLE.dbf...\n"
         "        korvane-cli --annuler TABLE.dbf...\n"
         "        korvane-cli --liste-champs TABLE.dbf\n"
         "Essayez « korvane-cli --help » pour en savoir plus.\n";
}

// KORVANE_VERSION has to be a macro that expands to a string literal, since it is joined to its
// neighbours at compile time; a variable would not compile here.
std::string_view VersionText() { return "korvane-cli " KORVANE_VERSION "\n"; }

}  // namespace cli
