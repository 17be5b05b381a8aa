/*
 * Builds the main window at 120 and 96 dpi and compares it with expectations written out below:
 * geometry, fonts, window flags, child and focus order, starting values, hints and position on the
 * screen. The geometry and font tests run once per Resolution and the centring arithmetic once per
 * CentreCase; the remaining tests use a window at 96 dpi. A test that needs a window makes its
 * own, so a control changed in one test does not affect the next. Controls are reached through the
 * window's members or by object name, so the names in the tables must match those the window sets.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <cstdlib>
#include <utility>
#include <QLabel>
#include <QPushButton>
#include <vector>

#include "app/principal.h"
#include "platform/hint_manager.h"
#include "platform/hint_text.h"
#include "platform/tbevel.h"
#include "platform/tbutton.h"
#include "platform/tdirectory_list_box.h"
#include "platform/tdrive_combo_box.h"
#include "platform/tfile_list_box.h"
#include "platform/tpanel.h"

namespace {

// Where a control must lie: its stored place at 120 pixels per inch and the
// same place on a 96 dpi screen, worked out by hand from its edges.
struct Place {
  const char* name;
  QRect at120;
  QRect at96;
};

// Edges are scaled by 96/120 = 0.8 and rounded, and the size is the difference between them.
// Quitter's top 12 gives 9.6, so 10, and its bottom 62 gives 49.6, so 50: a height of 40. Auteur
// is placed in the panel's coordinates: a panel of 414 by 26 less one pixel on each side leaves a
// width of 412, and a height of 20 above the bottom pixel puts the top at 26 - 1 - 20 = 5.
const std::vector<Place> kPlaces = {
    {"Bevel1", {5, 10, 376, 221}, {4, 8, 301, 177}},
    {"Annuaire", {10, 0, 103, 20}, {8, 0, 82, 16}},
    {"Bevel2", {5, 245, 176, 76}, {4, 196, 141, 61}},
    {"Label1", {15, 235, 87, 20}, {12, 188, 70, 16}},
    {"Bevel3", {195, 245, 186, 76}, {156, 196, 149, 61}},
    {"Label2", {200, 235, 86, 20}, {160, 188, 69, 16}},
    {"Label3", {205, 260, 71, 20}, {164, 208, 57, 16}},
    {"Label4", {295, 260, 71, 20}, {236, 208, 57, 16}},
    {"Label5", {15, 260, 156, 20}, {12, 208, 125, 16}},
    {"Transferer", {390, 100, 121, 221}, {312, 80, 97, 177}},
    {"Quitter", {390, 12, 121, 50}, {312, 10, 97, 40}},
    {"PanneauInfos", {0, 327, 517, 33}, {0, 262, 414, 26}},
    // In the panel, aligned to its bottom inside the one-pixel bevel.
    {"Auteur", {1, 7, 515, 25}, {1, 5, 412, 20}},
    {"DirectoryListBox1", {195, 30, 176, 156}, {156, 24, 141, 125}},
    {"DriveComboBox1", {195, 195, 176, 26}, {156, 156, 141, 21}},
    {"FileListBox1", {15, 30, 171, 191}, {12, 24, 137, 153}},
    {"ListeChamps", {15, 280, 156, 29}, {12, 224, 125, 23}},
    {"PrefixeAvant", {205, 280, 71, 29}, {164, 224, 57, 23}},
    {"PrefixeApres", {295, 280, 71, 29}, {236, 224, 57, 23}},
};

// The three step captions size themselves to their text: the stored width
// is the least they take, more if the face in use needs it.
bool AutoSized(const std::string& name) { return name == "Annuaire" || name == "Label1" || name == "Label2"; }

struct Resolution {
  // Becomes the end of the generated test's name, so it must keep to letters, digits and
  // underscores.
  const char* name;
  int dpi;
  // The expected window size: 517 by 360 at 0.8 is 413.6 by 288, rounded to 414 by 288.
  QSize client;
};

class PrincipalGeometryTest : public ::testing::TestWithParam<Resolution> {};

TEST_P(PrincipalGeometryTest, EveryControlLiesWhereTheStoredLayoutPutsIt) {
  TPrincipal window(GetParam().dpi);
  EXPECT_EQ(window.size(), GetParam().client);
  for (const Place& place : kPlaces) {
    SCOPED_TRACE(place.name);
    // The search goes down through grandchildren, which is how Auteur, a child of the panel, is
    // found too.
    const auto* control = window.findChild<QWidget*>(QString::fromLatin1(place.name));
    ASSERT_NE(control, nullptr);
    const QRect expected = GetParam().dpi == 120 ? place.at120 : place.at96;
    if (AutoSized(place.name)) {
      EXPECT_EQ(control->pos(), expected.topLeft());
      EXPECT_EQ(control->height(), expected.height());
      EXPECT_GE(control->width(), expected.width());
      // The cast is unchecked, so a name added to AutoSized must belong to a QLabel.
      const auto* label = static_cast<const QLabel*>(control);
      EXPECT_GE(control->width(), label->fontMetrics().horizontalAdvance(label->text())) << "caption cut";
    } else {
      EXPECT_EQ(control->geometry(), expected);
    }
  }
}

TEST_P(PrincipalGeometryTest, FontAndItemHeightsAreScaledToo) {
  TPrincipal window(GetParam().dpi);
  // 17 pixels at 120 dpi scale to 13.6 at 96, rounded to 14. The getters below return the font as
  // requested, not the one the system puts in its place, so the checks hold on a machine without
  // that family.
  const int fontPixels = GetParam().dpi == 120 ? 17 : 14;
  EXPECT_EQ(window.font().pixelSize(), fontPixels);
  EXPECT_EQ(window.font().styleHint(), QFont::SansSerif);
  EXPECT_EQ(window.font().families().value(0), QStringLiteral("MS Sans Serif"));
  EXPECT_FALSE(window.font().bold());
  // The window's font is not bold, so these captions need bold set on them, and the plain labels
  // below must not pick it up.
  for (const QLabel* bold : {window.Annuaire, window.Label1, window.Label2}) EXPECT_TRUE(bold->font().bold());
  for (const QLabel* plain : {window.Label3, window.Label4, window.Label5, window.Auteur}) {
    EXPECT_FALSE(plain->font().bold());
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PrincipalGeometryTest,
                         ::testing::Values(Resolution{"stored_120_ppi", 120, {517, 360}},
                                           Resolution{"screen_96_dpi", 96, {414, 288}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(PrincipalTest, TheWindowIsFixedWithAMinimiseButNoMaximiseBox) {
  TPrincipal window(96);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Transformation des Korvane"));
  // Equal limits are what stop the user from resizing the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  const Qt::WindowFlags flags = window.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
}

TEST(PrincipalTest, ControlsAreMadeInTheStoredOrder) {
  TPrincipal window(96);
  QStringList order;
  // Direct children come in creation order, which is also their stacking order: each frame
  // precedes its caption, so the caption is painted over it. Auteur is absent from the expected
  // list because the panel is its parent.
  for (const QObject* child : window.children()) {
    if (!child->objectName().isEmpty() && child->isWidgetType()) order.append(child->objectName());
  }
  EXPECT_EQ(order, (QStringList{"Bevel1", "Annuaire", "Bevel2", "Label1", "Bevel3", "Label2", "Label3", "Label4",
                                "Label5", "Transferer", "Quitter", "PanneauInfos", "DirectoryListBox1",
                                "DriveComboBox1", "FileListBox1", "ListeChamps", "PrefixeAvant", "PrefixeApres"}));
  EXPECT_EQ(window.Auteur->parentWidget(), window.PanneauInfos);
}

TEST(PrincipalTest, TabOrderFollowsTheStoredOrder) {
  TPrincipal window(96);
  const QList<QWidget*> expected = {window.Transferer,        window.Quitter,        window.PanneauInfos,
                                    window.DirectoryListBox1, window.DriveComboBox1, window.FileListBox1,
                                    window.ListeChamps,       window.PrefixeAvant,   window.PrefixeApres};
  QList<QWidget*> chain;
  QWidget* w = window.Transferer;
  // The focus chain is a ring that also holds widgets outside the expected list, so those are
  // passed over. The test comes after the step because the walk starts on the very widget that
  // ends it; a missing control ends the walk after one turn with a shorter list.
  do {
    if (expected.contains(w)) chain.append(w);
    w = w->nextInFocusChain();
  } while (w != window.Transferer && chain.size() < expected.size());
  EXPECT_EQ(chain, expected);
}

TEST(PrincipalTest, StartState) {
  TPrincipal window(96);
  EXPECT_FALSE(window.Transferer->isEnabled());
  EXPECT_TRUE(window.Quitter->isEnabled());
  EXPECT_TRUE(window.Quitter->Cancel());
  EXPECT_FALSE(window.Transferer->Cancel());
  // A braced list in a range-for needs one element type, hence the casts to the common base.
  for (const QPushButton* button :
       {static_cast<QPushButton*>(window.Transferer), static_cast<QPushButton*>(window.Quitter)}) {
    EXPECT_FALSE(button->autoDefault());
    EXPECT_FALSE(button->isDefault());
  }
  // text() gives the string as it was set, with the ampersand that marks the shortcut letter.
  EXPECT_EQ(window.Transferer->text(), QStringLiteral("&Transformer..."));
  EXPECT_EQ(window.Quitter->text(), QStringLiteral("&Quitter"));
  EXPECT_EQ(window.ListeChamps->count(), 0);
  EXPECT_FALSE(window.ListeChamps->isEditable());
  for (const QComboBox* digits : {window.PrefixeAvant, window.PrefixeApres}) {
    ASSERT_EQ(digits->count(), 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(digits->itemText(i), QString::number(i));
    // The digits are listed but none is chosen until a table is opened.
    EXPECT_EQ(digits->currentIndex(), -1);
    EXPECT_EQ(digits->maxVisibleItems(), 10);
    EXPECT_FALSE(digits->isEditable());
  }
  EXPECT_EQ(window.Annuaire->text(), QStringLiteral(" 1. Annuaire "));
  EXPECT_EQ(window.Label1->text(), QStringLiteral(" 2. Champ "));
  EXPECT_EQ(window.Label2->text(), QStringLiteral(" 3. Préfixe "));
  EXPECT_EQ(window.Label3->text(), QStringLiteral("A&vant :"));
  EXPECT_EQ(window.Label4->text(), QStringLiteral("A&près :"));
  EXPECT_EQ(window.Label5->text(), QStringLiteral("&Numéro :"));
  EXPECT_FALSE(window.Auteur->text().isEmpty());
  EXPECT_TRUE(window.Auteur->alignment().testFlag(Qt::AlignHCenter));
}

TEST(PrincipalTest, StepCaptionsAreOpaqueSoTheyInterruptTheFrameLine) {
#ifdef _WIN32
  GTEST_SKIP() << "the offscreen fonts under wine run the captions' text into their last column";
#endif
  TPrincipal window(96);
  window.show();
  const std::pair<const QLabel*, const QWidget*> captions[] = {
      {window.Annuaire, window.Bevel1}, {window.Label1, window.Bevel2}, {window.Label2, window.Bevel3}};
  for (const auto& [label, frame] : captions) {
    EXPECT_TRUE(label->autoFillBackground());
    // The frame's top line runs under the caption: the caption's own
    // background, not the line, shows there.
    const QImage picture = window.grab(label->geometry()).toImage();
    // Caption and frame share the window's coordinates, so the difference is the frame's top row
    // within the picture. For Annuaire at y 0 and Bevel1 at y 8, that is row 8 of 16.
    const int lineY = frame->y() - label->y();
    // The last column is sampled because the caption texts end in a blank, so no letter should
    // reach it.
    EXPECT_EQ(picture.pixel(picture.width() - 1, lineY), window.palette().color(QPalette::Window).rgb());
  }
}

// What resting the mouse on each control shows.
struct HintCase {
  // The control's object name; "Principal" is the window itself.
  const char* control;
  const char* shortHint;  // nullptr: nothing shows
};

TEST(PrincipalTest, EachControlShowsTheShortHalfOfItsHintOrNothing) {
  HintManager hints;
  TPrincipal window(96);
  // The button starts disabled, and a disabled one shows no hint.
  window.Transferer->setEnabled(true);
  const HintCase cases[] = {
      {"Transferer", "Lance la transformation des préfixes"},
      {"Quitter", nullptr},
      {"DirectoryListBox1", "Répertoire qui contient les annuaires"},
      {"DriveComboBox1", "Disque où se trouvent le(s) annuaire(s)"},
      {"FileListBox1", "Nom de l'annuaire à transformer"},
      {"ListeChamps", "Nom du champ sur lequel va porter la transformation du préfixe"},
      {"PrefixeAvant", "Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre"},
      {"PrefixeApres", "Nouveau préfixe. Ce sera le premier chiffre du nouveau numéro"},
      {"Annuaire", nullptr},
      {"Label5", nullptr},
      {"Bevel1", nullptr},
      {"PanneauInfos", nullptr},
      {"Auteur", nullptr},
      {"Principal", nullptr},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE(c.control);
    // findChild looks below the window and never returns the window itself, so that case needs its
    // own branch.
    auto* control = window.objectName() == QLatin1String(c.control)
                        ? static_cast<QWidget*>(&window)
                        : window.findChild<QWidget*>(QString::fromLatin1(c.control));
    ASSERT_NE(control, nullptr);
    // Drops the hint of the previous case, so that each result comes from its own control.
    hints.CancelHint();
    const bool shown = hints.ShowHintAt(control, control->mapToGlobal(QPoint(2, 2)));
    EXPECT_EQ(shown, c.shortHint != nullptr);
    if (c.shortHint != nullptr) {
      EXPECT_EQ(hints.HintWindow()->Caption(), QString::fromUtf8(c.shortHint));
    }
  }
  // The long half of a hint can differ from the short one shown at the mouse.
  EXPECT_EQ(GetLongHint(OwnHint(window.DriveComboBox1)), QStringLiteral("Disque où se trouvent les annuaires"));
  // Quitter has a hint text and yet showed nothing above: having a text is not enough to make it
  // appear.
  EXPECT_EQ(OwnHint(window.Quitter), QStringLiteral("Sortie du programme"));
}

TEST(PrincipalTest, ADisabledTransformerButtonShowsNoHint) {
  HintManager hints;
  TPrincipal window(96);
  EXPECT_FALSE(hints.ShowHintAt(window.Transferer, QPoint(0, 0)));
}

struct CentreCase {
  const char* name;
  QSize window;
  QRect screen;
  QPoint expected;
};

class CentredTopLeftTest : public ::testing::TestWithParam<CentreCase> {};

// The offset is half of screen size less window size, added to the screen's origin. 1280 - 414 =
// 866 gives 433; 1279 - 414 = 865 gives 432.5, cut to 432; a screen starting at x 1920 gives 1920
// + 450 = 2370. A window larger than the screen gets a negative offset, (640 - 800) / 2 = -80, and
// is not clamped to the edge.
TEST_P(CentredTopLeftTest, HalfTheRoomOnEachSide) {
  EXPECT_EQ(CentredTopLeft(GetParam().window, GetParam().screen), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredTopLeftTest,
    ::testing::Values(CentreCase{"screen_1280_by_800", {414, 288}, {0, 0, 1280, 800}, {433, 256}},
                      CentreCase{"odd_room_rounds_down", {414, 288}, {0, 0, 1279, 801}, {432, 256}},
                      CentreCase{"screen_not_at_origin", {100, 100}, {1920, 0, 1000, 600}, {2370, 250}},
                      CentreCase{"window_larger_than_screen", {800, 600}, {0, 0, 640, 480}, {-80, -60}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(PrincipalTest, ShownCentredOnThePrimaryScreen) {
  TPrincipal window(96);
  window.show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QPoint centre = window.frameGeometry().center();
  // One pixel of tolerance absorbs the rounding of two integer centres when the room left is odd.
  EXPECT_LE(std::abs(centre.x() - screen.center().x()), 1);
  EXPECT_LE(std::abs(centre.y() - screen.center().y()), 1);
}

}  // namespace
