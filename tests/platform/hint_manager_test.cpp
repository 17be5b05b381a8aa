/*
 * Drives the hint manager through synthetic Qt events and checks which hint appears, where, and
 * what takes it down. A tooltip request sent to a widget leads the manager to the control
 * concerned, whose short hint goes to the current hint window; signals and the manager's getters
 * then tell what happened. Replacement window classes are handed over as factories, so the tests
 * can count windows and see the calls made to them. The last tests use hint windows directly,
 * without a manager, for sizing and painting.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolTip>
#include <QWidget>
#include <vector>

#include "platform/hint_manager.h"
#include "platform/hint_text.h"

namespace {

// A hint window of another class, as a balloon would be: it records what the
// manager asks of it.
class RecordingHintWindow : public THintWindow {
 public:
  RecordingHintWindow() { ++created; }
  ~RecordingHintWindow() override { ++destroyed; }

  void ActivateHint(const QRect& rect, const QString& hint) override {
    rects.push_back(rect);
    hints.push_back(hint);
    // Passing the call on keeps the window behaving as a real hint window, so visibility and
    // caption can still be checked.
    THintWindow::ActivateHint(rect, hint);
  }

  // The counters are static because they must outlive the windows they count, and a test cannot
  // reach a window that the manager has already freed.
  static inline int created = 0;
  static inline int destroyed = 0;
  std::vector<QRect> rects;
  std::vector<QString> hints;
  int textChanges = 0;

 protected:
  void CMTextChanged() override {
    ++textChanges;
    THintWindow::CMTextChanged();
  }
};

// Each call of the factory makes a fresh window and gives up its ownership to the caller.
HintWindowClass RecordingClass() {
  return [] { return std::make_unique<RecordingHintWindow>(); };
}

// The tooltip request that Qt sends when the mouse rests on `widget`.
void RestMouseOn(QWidget* widget, QPoint local = QPoint(5, 5)) {
  // sendEvent delivers at once, so the caller can check the result on the next line without
  // waiting for Qt's tooltip delay.
  QHelpEvent event(QEvent::ToolTip, local, widget->mapToGlobal(local));
  QApplication::sendEvent(widget, &event);
}

// Suits event types that carry no data, such as Leave. Mouse and key events need their own
// classes, since receivers cast to them.
void Send(QWidget* widget, QEvent::Type type) {
  QEvent event(type);
  QApplication::sendEvent(widget, &event);
}

// A window with hints off holding one control with its own hint switch on,
// one that follows the window, and a list whose viewport takes the mouse.
class HintManagerTest : public ::testing::Test {
 protected:
  HintManagerTest() {
    // Static counters keep their values from one test to the next, so they start again from zero
    // here.
    RecordingHintWindow::created = 0;
    RecordingHintWindow::destroyed = 0;
    SetShowHint(&window, false);
    shown = new QPushButton(QStringLiteral("montre"), &window);
    SetHint(shown, QStringLiteral("Court|Long et détaillé"));
    SetShowHint(shown, true);
    follower = new QPushButton(QStringLiteral("suit"), &window);
    SetHint(follower, QStringLiteral("Sortie du programme"));
    list = new QListWidget(&window);
    SetHint(list, QStringLiteral("Liste|La liste"));
    SetShowHint(list, true);
    window.resize(300, 200);
    window.show();
  }

  // Declared before the window so that it is destroyed after it: the controls go away while the
  // manager still exists. The controls themselves belong to the window as its children.
  HintManager hints;
  QWidget window;
  QPushButton* shown;
  QPushButton* follower;
  QListWidget* list;
};

TEST_F(HintManagerTest, StartsOnWithAPlainWindowInTheDefaultColour) {
  EXPECT_EQ(HintManager::Instance(), &hints);
  EXPECT_TRUE(hints.ShowHint());
  ASSERT_NE(hints.HintWindow(), nullptr);
  // 8454143 is 0x80FFFF, which as $00BBGGRR has blue 80, green FF and red FF: a pale yellow.
  EXPECT_EQ(hints.HintColor(), 8454143);
  EXPECT_EQ(hints.HintWindow()->Color(), 8454143);
  EXPECT_FALSE(hints.HintWindow()->isVisible());
}

TEST_F(HintManagerTest, RestingOnAControlShowsItsShortHalfAndNeverQtsTooltip) {
  // Gives Qt a tooltip of its own to show, so the last check would fail if the request got through
  // to the button.
  shown->setToolTip(QStringLiteral("infobulle de Qt"));
  QSignalSpy shownSpy(&hints, &HintManager::hintShown);
  RestMouseOn(shown);

  ASSERT_EQ(shownSpy.count(), 1);
  EXPECT_EQ(shownSpy.at(0).at(0).value<QWidget*>(), shown);
  EXPECT_EQ(shownSpy.at(0).at(1).toString(), QStringLiteral("Court"));
  EXPECT_EQ(hints.HintControl(), shown);
  EXPECT_TRUE(hints.HintWindow()->isVisible());
  EXPECT_EQ(hints.HintWindow()->Caption(), QStringLiteral("Court"));
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(HintManagerTest, TheRequestIsLeftUnacceptedSoEveryHintWaitsTheFullDelay) {
  // Built here and not through RestMouseOn, because the accepted flag has to be read after
  // delivery. A new QEvent starts out accepted, so the flag must have been cleared on the way.
  QHelpEvent request(QEvent::ToolTip, QPoint(5, 5), shown->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(shown, &request);
  EXPECT_TRUE(hints.HintWindow()->isVisible());
  // An accepted request would make Qt answer the next mouse rest at once.
  EXPECT_FALSE(request.isAccepted());
}

TEST_F(HintManagerTest, HintLiesBelowTheMouse) {
  RestMouseOn(shown, QPoint(7, 3));
  const QPoint mouse = shown->mapToGlobal(QPoint(7, 3));
  const QRect placed = hints.HintWindow()->geometry();
  // The left edge lines up with the mouse exactly, while the top has only to be lower, whatever
  // the distance.
  EXPECT_EQ(placed.left(), mouse.x());
  EXPECT_GT(placed.top(), mouse.y());
}

TEST_F(HintManagerTest, NothingShowsWhereTheSwitchIsOff) {
  QSignalSpy shownSpy(&hints, &HintManager::hintShown);
  RestMouseOn(follower);  // follows the window, which is off
  RestMouseOn(&window);
  // This button has its own switch on, so being disabled is the one thing that can keep its hint
  // away.
  shown->setEnabled(false);  // the mouse passes to the window
  RestMouseOn(shown);
  EXPECT_EQ(shownSpy.count(), 0);
  EXPECT_FALSE(hints.HintWindow()->isVisible());
  EXPECT_FALSE(QToolTip::isVisible());
}

TEST_F(HintManagerTest, PartOfAControlShowsTheControlsHint) {
  // The viewport is a child widget with neither hint nor switch of its own; the manager must climb
  // to the list and report the list as the hint's control.
  RestMouseOn(list->viewport());
  EXPECT_EQ(hints.HintControl(), list);
  EXPECT_EQ(hints.HintWindow()->Caption(), QStringLiteral("Liste"));
}

TEST_F(HintManagerTest, LeavingThePressingOrTypingTakesTheHintDown) {
  for (const QEvent::Type type : {QEvent::Leave, QEvent::MouseButtonPress, QEvent::KeyPress}) {
    // Each round puts the hint up afresh, and the spy is made after that, so it counts just the
    // cancel of this round.
    RestMouseOn(shown);
    ASSERT_TRUE(hints.HintWindow()->isVisible());
    QSignalSpy cancelled(&hints, &HintManager::hintCancelled);
    if (type == QEvent::Leave) {
      Send(shown, type);
    } else if (type == QEvent::MouseButtonPress) {
      QMouseEvent press(type, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      // The press goes to a button other than the one whose hint is up: pressing or typing
      // elsewhere cancels too, whereas Leave counts for the hint's own control.
      QApplication::sendEvent(follower, &press);
    } else {
      QKeyEvent key(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
      QApplication::sendEvent(follower, &key);
    }
    EXPECT_FALSE(hints.HintWindow()->isVisible()) << type;
    EXPECT_EQ(hints.HintControl(), nullptr) << type;
    EXPECT_EQ(cancelled.count(), 1) << type;
  }
}

TEST_F(HintManagerTest, AControlThatGoesAwayTakesItsHintWithIt) {
  RestMouseOn(shown);
  // Deleting a child also removes it from its parent, so the window will not delete it again. The
  // manager has to forget the pointer, which is why a null control is expected next.
  delete shown;
  EXPECT_FALSE(hints.HintWindow()->isVisible());
  EXPECT_EQ(hints.HintControl(), nullptr);
}

TEST_F(HintManagerTest, LeavingAnotherControlLeavesTheHintUp) {
  RestMouseOn(shown);
  Send(follower, QEvent::Leave);
  EXPECT_TRUE(hints.HintWindow()->isVisible());
}

TEST_F(HintManagerTest, RestingAgainOnTheSameControlDoesNotShowItTwice) {
  hints.SetHintWindowClass(RecordingClass());
  RestMouseOn(shown);
  RestMouseOn(shown, QPoint(9, 9));
  // The static cast holds because setting a class while hints are on has already replaced the
  // window. The pointer stays good through the cancel, which hides the window without freeing it.
  auto* hintWindow = static_cast<RecordingHintWindow*>(hints.HintWindow());
  EXPECT_EQ(hintWindow->hints.size(), 1u);
  hints.CancelHint();
  RestMouseOn(shown);
  EXPECT_EQ(hintWindow->hints.size(), 2u) << "after a cancel the next rest shows it again";
}

TEST_F(HintManagerTest, SwitchingHintsOffFreesTheWindowAndOnMakesOneOfTheCurrentClass) {
  // The colour is set while the first window exists and checked on the one made later, so the
  // manager must keep it itself.
  hints.SetHintColor(0x00FF00);
  hints.SetShowHint(false);
  EXPECT_EQ(hints.HintWindow(), nullptr);
  RestMouseOn(shown);
  EXPECT_FALSE(QToolTip::isVisible());

  hints.SetHintWindowClass(RecordingClass());
  EXPECT_EQ(RecordingHintWindow::created, 0) << "the class takes effect when hints come on";
  // The spy has to exist before hints come on, because the signal is sent during that call.
  QSignalSpy created(&hints, &HintManager::hintWindowCreated);
  hints.SetShowHint(true);
  EXPECT_EQ(RecordingHintWindow::created, 1);
  ASSERT_EQ(created.count(), 1);
  ASSERT_NE(dynamic_cast<RecordingHintWindow*>(hints.HintWindow()), nullptr);
  EXPECT_EQ(hints.HintWindow()->Color(), 0x00FF00);
}

TEST_F(HintManagerTest, SettingTheClassWhileOnReplacesTheWindowAtOnce) {
  RestMouseOn(shown);
  hints.SetHintWindowClass(RecordingClass());
  EXPECT_EQ(hints.HintControl(), nullptr) << "the hint that was up is taken down";
  auto* first = dynamic_cast<RecordingHintWindow*>(hints.HintWindow());
  ASSERT_NE(first, nullptr);

  // Setting a class again makes a new window even if the class is the same: two created, one
  // destroyed. From here on `first` points to a freed window.
  hints.SetHintWindowClass(RecordingClass());
  EXPECT_EQ(RecordingHintWindow::created, 2);
  EXPECT_EQ(RecordingHintWindow::destroyed, 1);

  hints.SetHintWindowClass(nullptr);
  EXPECT_EQ(RecordingHintWindow::destroyed, 2);
  EXPECT_EQ(dynamic_cast<RecordingHintWindow*>(hints.HintWindow()), nullptr) << "empty gives the plain class back";
  // The cast above gives null for a missing window too, so this check proves that a plain one is
  // there.
  EXPECT_NE(hints.HintWindow(), nullptr);
}

TEST_F(HintManagerTest, AnotherClassIsHandedTheShortHalfAndARectangleForIt) {
  hints.SetHintWindowClass(RecordingClass());
  RestMouseOn(list);
  auto* hintWindow = static_cast<RecordingHintWindow*>(hints.HintWindow());
  ASSERT_EQ(hintWindow->hints.size(), 1u);
  EXPECT_EQ(hintWindow->hints[0], QStringLiteral("Liste"));
  // Sizes alone are compared, since the position depends on the mouse. At a limit of 10000 the
  // short text needs no wrapping.
  EXPECT_EQ(hintWindow->rects[0].size(), hintWindow->CalcHintRect(10000, QStringLiteral("Liste")).size());
}

// A hint window that declines every hint, as a balloon does while a mouse
// button is held.
class DecliningHintWindow : public THintWindow {
 public:
  // Cancels from inside the call that should show the hint and leaves out the base class, so the
  // window never appears. ShowHintAt must notice on return that its hint is gone, give false and
  // send no signal.
  void ActivateHint(const QRect&, const QString&) override { HintManager::Instance()->CancelHint(); }
};

TEST_F(HintManagerTest, AHintThatTheWindowDeclinesIsNotReportedAsShown) {
  hints.SetHintWindowClass([] { return std::make_unique<DecliningHintWindow>(); });
  QSignalSpy shownSpy(&hints, &HintManager::hintShown);
  EXPECT_FALSE(hints.ShowHintAt(shown, shown->mapToGlobal(QPoint(5, 5))));
  EXPECT_EQ(shownSpy.count(), 0);
  EXPECT_EQ(hints.HintControl(), nullptr);
  EXPECT_FALSE(hints.HintWindow()->isVisible());
}

TEST(HintWindowTest, ChangingTheCaptionResizesOnlyWhenTheTextDiffers) {
  RecordingHintWindow window;
  window.SetCaption(QStringLiteral("Court"));
  // The same text again must not reach CMTextChanged, so the count stays at one.
  window.SetCaption(QStringLiteral("Court"));
  EXPECT_EQ(window.textChanges, 1);
  const int narrow = window.width();
  window.SetCaption(QStringLiteral("Un texte bien plus long que le premier"));
  EXPECT_EQ(window.textChanges, 2);
  EXPECT_GT(window.width(), narrow);
}

TEST(HintWindowTest, LongHintsWrapWithinTheWidthGiven) {
  THintWindow window;
  const QString hint = QStringLiteral("Ancien préfixe. Le numéro ne sera transformé que s'il commence par ce chiffre");
  // The same text is measured with ample room and with 150 pixels; the lines it wraps into make
  // the second rectangle taller.
  const QRect wide = window.CalcHintRect(10000, hint);
  const QRect narrow = window.CalcHintRect(150, hint);
  EXPECT_LE(narrow.width(), 150);
  EXPECT_GT(narrow.height(), wide.height());
}

TEST(HintWindowTest, PaintsItsColourInsideAFrame) {
  THintWindow window;
  window.SetColor(0x0000FF);  // red, $00BBGGRR
  window.SetCaption(QStringLiteral("x"));
  // Comes after the caption, because a changed caption resizes the window and would undo this
  // size.
  window.resize(40, 20);
  const QImage picture = window.grab().toImage();
  // This point is inside the frame and to the right of the letter, so it shows the bare
  // background; the corner below belongs to the frame.
  EXPECT_EQ(picture.pixel(20, 2), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(0, 0), ColorToQColor(clWindowFrame).rgb());
}

}  // namespace
