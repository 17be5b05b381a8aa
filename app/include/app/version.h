#pragma once

#include "korvane_version.h"

// What the program says of itself: the version resource's entries.
namespace version {

inline constexpr char kProductName[] = "Korvane";
inline constexpr char kFileVersion[] = KORVANE_VERSION;
inline constexpr char kFileName[] = "korvane";
inline constexpr char kDescription[] = "Remplace le premier chiffre des numéros de téléphone d'un annuaire dBASE";
inline constexpr char kCompany[] = "Korvane";
inline constexpr char kCopyright[] = "© 2026 Korvane";
// The name of the desktop entry (korvane.desktop) that describes the program.
inline constexpr char kDesktopFileName[] = "korvane";

}  // namespace version
