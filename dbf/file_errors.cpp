/*
 * Holds the French sentences of the file layer, each paired with the ErrorKind that callers can
 * act on. Most are fixed; Failed, CannotOpen and CutShort take in a reason or sizes. The platform
 * code chooses which one fits, so that the wording does not depend on the system.
 */
#include "dbf/file_errors.h"

namespace dbf::file_errors {

// Ends with a colon and a space for the reason to follow. Syncing is the fallback branch, so a new
// Doing value would get its sentence unless it is given a test here.
std::string FailedWhile(Doing doing) {
  return doing == Doing::Reading   ? "La lecture du fichier a échoué : "
         : doing == Doing::Writing ? "L'écriture dans le fichier a échoué : "
                                   : "L'enregistrement sur disque a échoué : ";
}

// The reason comes without a final period, which is added here.
Error Failed(Doing doing, const std::string& reason) { return Error{ErrorKind::Io, FailedWhile(doing) + reason + "."}; }

Error NotFound() { return Error{ErrorKind::NotFound, "Le fichier est introuvable."}; }
// Shares its kind with NotFound: either way the path leads to no file, and only the text tells
// them apart.
Error TooManyLinks() {
  return Error{ErrorKind::NotFound, "Le fichier est introuvable : trop de liens symboliques en chaîne."};
}
Error ReadOnlyMedium() {
  return Error{ErrorKind::NoPermission, "Le fichier ne peut pas être modifié : le support est en lecture seule."};
}
Error NoRightToRead() { return Error{ErrorKind::NoPermission, "Vous n'avez pas le droit de lire ce fichier."}; }
Error NoRightToChange() { return Error{ErrorKind::NoPermission, "Vous n'avez pas le droit de modifier ce fichier."}; }
Error ADirectory() { return Error{ErrorKind::NotARegularFile, "C'est un dossier, pas une table dBASE."}; }
Error NotRegular() {
  return Error{ErrorKind::NotARegularFile, "Ce n'est pas un fichier ordinaire (tube, périphérique ou prise réseau)."};
}
Error TooManyOpenFiles() { return Error{ErrorKind::Io, "Trop de fichiers sont ouverts pour en ouvrir un de plus."}; }
Error CannotOpen(const std::string& reason) {
  return Error{ErrorKind::Io, "Le fichier ne peut pas être ouvert : " + reason + "."};
}
// Counted as InUse, since another program was changing the path at that moment.
Error ReplacedWhileOpening() { return Error{ErrorKind::InUse, "Le fichier a été remplacé pendant son ouverture."}; }

Error InUse() { return Error{ErrorKind::InUse, "La table est déjà ouverte par un autre programme."}; }

// The opening is spelt out to match FailedWhile(Doing::Reading); change both together.
Error ShorterThanExpected() {
  return Error{ErrorKind::Io, "La lecture du fichier a échoué : le fichier est plus court que prévu."};
}
// Here wanted is the offset where the write would end, not its length: 200 bytes at offset 900 in
// a file of 1000 report 1000 against 1100.
Error CutShort(uint64_t size, uint64_t wanted) {
  return Error{ErrorKind::Io, "Le fichier a été raccourci par un autre programme pendant la transformation (" +
                                  std::to_string(size) + " octets au lieu d'au moins " + std::to_string(wanted) +
                                  ") : rien n'est écrit au-delà de sa nouvelle fin."};
}
Error OpenedForReading() { return Error{ErrorKind::NoPermission, "La table est ouverte en lecture seule."}; }

// File::StillNamedBy gives this when the path can no longer be looked up or the held file has no
// link left, and ReplacedDuringRun when the path leads to another device or inode.
Error GoneDuringRun() {
  return Error{ErrorKind::Io,
               "La table a été supprimée ou déplacée par un autre programme pendant la transformation : plus "
               "aucun fichier ne porte ce nom, et les modifications sont allées au fichier qui le portait."};
}
Error ReplacedDuringRun() {
  return Error{ErrorKind::Io,
               "La table a été remplacée par un autre fichier pendant la transformation : les modifications "
               "sont allées à l'ancien fichier, pas à celui qui porte maintenant ce nom."};
}

}  // namespace dbf::file_errors
