/*
 * Sends events to a widget that throws and checks that the exception is reported to the user and
 * does not end the program. A RecordingReporter stands in for the error display while a
 * ScopedReporter is alive, and it keeps the messages for the test to read. The remaining tests
 * cover the application's title and help file and the nesting of reporters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <stdexcept>

#include "platform/application.h"
#include "tests/support/recording_reporter.h"

namespace {

// A widget whose handler of user events throws, as a faulty handler would.
class ThrowingWidget : public QWidget {
 protected:
  // The event type chooses the outcome: User throws a standard exception, User + 1 throws a plain
  // int, and User + 2 is counted as handled.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw std::runtime_error("le disque a disparu");
    if (event->type() == QEvent::Type(QEvent::User + 1)) throw 42;
    if (event->type() == QEvent::Type(QEvent::User + 2)) ++handled;
    return QWidget::event(event);
  }

 public:
  int handled = 0;
};

TEST(ApplicationTest, AnExceptionFromAHandlerIsReportedInFrenchAndTheEventIsUnhandled) {
  RecordingReporter reporter;
  const ScopedReporter scoped(reporter);
  ThrowingWidget widget;
  QEvent event(QEvent::User);
  EXPECT_FALSE(QApplication::sendEvent(&widget, &event));
  ASSERT_EQ(reporter.messages.size(), 1);
  EXPECT_EQ(reporter.messages[0], QStringLiteral("Une erreur inattendue est survenue : le disque a disparu"));
}

TEST(ApplicationTest, AnExceptionOfAnyTypeIsReported) {
  RecordingReporter reporter;
  const ScopedReporter scoped(reporter);
  ThrowingWidget widget;
  QEvent event(QEvent::Type(QEvent::User + 1));
  QApplication::sendEvent(&widget, &event);
  // An int carries no description, so the message ends without the colon and detail that a
  // std::exception gets.
  EXPECT_EQ(reporter.messages, QStringList{QStringLiteral("Une erreur inattendue est survenue.")});
}

TEST(ApplicationTest, TheEventLoopGoesOnAfterAnException) {
  RecordingReporter reporter;
  const ScopedReporter scoped(reporter);
  ThrowingWidget widget;
  QApplication::postEvent(&widget, new QEvent(QEvent::User));
  QApplication::postEvent(&widget, new QEvent(QEvent::Type(QEvent::User + 2)));
  // Exit code 7 cannot be confused with an ordinary 0, so it proves that the loop ran on until
  // this timer ended it.
  QTimer::singleShot(0, qApp, [] { QApplication::exit(7); });
  EXPECT_EQ(QApplication::exec(), 7);
  EXPECT_EQ(reporter.messages.size(), 1);
  EXPECT_EQ(widget.handled, 1) << "the event after the failing one was still delivered";
}

TEST(ApplicationTest, TitleAndHelpFileAreKept) {
  // The cast is unchecked: it relies on the test program having created its application object as
  // a TApplication.
  auto* application = static_cast<TApplication*>(qApp);
  application->SetTitle(QStringLiteral("Korvane"));
  application->SetHelpFile(QStringLiteral("KORVANE.HLP"));
  EXPECT_EQ(application->Title(), QStringLiteral("Korvane"));
  // The title also becomes Qt's application name, and the help file is readable as a property of
  // the application object.
  EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Korvane"));
  EXPECT_EQ(qApp->property("HelpFile").toString(), QStringLiteral("KORVANE.HLP"));
}

TEST(ReporterTest, AScopedReporterGivesThePreviousOneBack) {
  RecordingReporter outer;
  RecordingReporter inner;
  const ScopedReporter scopedOuter(outer);
  {
    // Takes over until the end of this block; its destructor then puts `outer` back, which
    // receives the second message.
    const ScopedReporter scopedInner(inner);
    CurrentReporter().ShowError(QStringLiteral("dedans"));
  }
  CurrentReporter().ShowError(QStringLiteral("dehors"));
  EXPECT_EQ(inner.messages, QStringList{QStringLiteral("dedans")});
  EXPECT_EQ(outer.messages, QStringList{QStringLiteral("dehors")});
}

}  // namespace
