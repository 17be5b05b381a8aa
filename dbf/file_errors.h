#pragma once

#include <cstdint>
#include <string>

#include "dbf/error.h"

// The file layer's failures in French, said the same way on every system:
// each platform file picks the sentence, and gives the system's reason
// where there is one.
namespace dbf::file_errors {

// What the program was doing when the system said no, to open the sentence.
enum class Doing { Reading, Writing, Syncing };

// "La lecture du fichier a échoué : " and its kin.
std::string FailedWhile(Doing doing);
// A read, write or sync refused by the system, for `reason`.
Error Failed(Doing doing, const std::string& reason);

// Why there is no table to open at that path.
Error NotFound();
Error TooManyLinks();
Error ReadOnlyMedium();
Error NoRightToRead();
Error NoRightToChange();
Error ADirectory();
Error NotRegular();
Error TooManyOpenFiles();
Error CannotOpen(const std::string& reason);
Error ReplacedWhileOpening();

// Another program holds the table.
Error InUse();

// During a run: the file is shorter than the table said, or than what is
// to be written; a write asked of a table opened for reading.
Error ShorterThanExpected();
Error CutShort(uint64_t size, uint64_t wanted);
Error OpenedForReading();

// Why the changes made to the file held are not the table's.
Error GoneDuringRun();
Error ReplacedDuringRun();

}  // namespace dbf::file_errors
