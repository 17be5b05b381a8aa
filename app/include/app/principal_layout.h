#pragma once

#include <QRect>
#include <QSize>

// The main window's stored layout, in pixels at 120 pixels per inch.
// Positions are relative to the client area, except Auteur's, which is
// relative to PanneauInfos.
namespace principal_layout {

inline constexpr QSize kClientSize{517, 360};
inline constexpr int kFontHeight = 17;  // pixels of character height
// The bottom panel's run line, a little smaller than the window's font so
// that a usual line (« ANNUAIRE.DBF : 40 enregistrements parcourus, 34
// numéros changés. ») fits the panel's width whole.
inline constexpr int kResultFontHeight = 15;
inline constexpr int kItemHeight = 20;

inline constexpr QRect kBevel1{5, 10, 376, 221};
inline constexpr QRect kAnnuaire{10, 0, 103, 20};
inline constexpr QRect kBevel2{5, 245, 176, 76};
inline constexpr QRect kLabel1{15, 235, 87, 20};
inline constexpr QRect kBevel3{195, 245, 186, 76};
inline constexpr QRect kLabel2{200, 235, 86, 20};
inline constexpr QRect kLabel3{205, 260, 71, 20};
inline constexpr QRect kLabel4{295, 260, 71, 20};
inline constexpr QRect kProgression{390, 70, 121, 25};
inline constexpr QRect kLabel5{15, 260, 156, 20};
inline constexpr QRect kTransferer{390, 100, 121, 221};
inline constexpr QRect kQuitter{390, 12, 121, 50};
inline constexpr QRect kPanneauInfos{0, 327, 517, 33};
inline constexpr QRect kAuteur{1, 7, 515, 25};
inline constexpr QRect kDirectoryListBox1{195, 30, 176, 156};
inline constexpr QRect kDriveComboBox1{195, 195, 176, 26};
inline constexpr QRect kFileListBox1{15, 30, 171, 191};
inline constexpr QRect kListeChamps{15, 280, 156, 29};
inline constexpr QRect kPrefixeAvant{205, 280, 71, 29};
inline constexpr QRect kPrefixeApres{295, 280, 71, 29};

}  // namespace principal_layout
