/*
 * Extends QApplication with a title, a help file name and an event dispatcher that reports
 * exceptions escaping from event handlers, so that one failing handler does not end the event
 * loop.
 */
#include "platform/application.h"

#include <exception>

#include <QVariant>

#include "platform/accessible_controls.h"
#include "platform/reporter.h"

namespace {
constexpr char kHelpFileProperty[] = "HelpFile";
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { InstallAccessibleControls(); }

QString TApplication::Title() const { return applicationName(); }

void TApplication::SetTitle(const QString& title) { setApplicationName(title); }

// The name lives in a dynamic property, so it reads as an empty string until set.
QString TApplication::HelpFile() const { return property(kHelpFileProperty).toString(); }

void TApplication::SetHelpFile(const QString& helpFile) { setProperty(kHelpFileProperty, helpFile); }

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    CurrentReporter().ShowError(ExceptionMessage(QString::fromLocal8Bit(error.what())));
  } catch (...) {
    CurrentReporter().ShowError(ExceptionMessage(QString()));
  }
  // The failed event counts as not handled.
  return false;
}

QString ExceptionMessage(const QString& what) {
  // Empty text comes from exceptions not derived from std::exception, or from an empty what().
  if (what.isEmpty()) return QStringLiteral("Une erreur inattendue est survenue.");
  return QStringLiteral("Une erreur inattendue est survenue : %1").arg(what);
}
