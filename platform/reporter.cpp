/*
 * One pointer selects where messages go; null stands for the static message box, and no reporter
 * is owned here.
 */
#include "platform/reporter.h"

#include <QApplication>
#include <QMessageBox>

namespace {

class MessageBoxReporter final : public Reporter {
 public:
  void ShowError(const QString& message) override {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
  }
  void ShowWarning(const QString& message) override {
    QMessageBox::warning(QApplication::activeWindow(), QApplication::applicationName(), message);
  }
};

MessageBoxReporter messageBox;
Reporter* current = nullptr;

}  // namespace

Reporter& CurrentReporter() { return current != nullptr ? *current : messageBox; }

Reporter* SetReporter(Reporter* reporter) {
  Reporter* previous = current;
  current = reporter;
  // Handing back null as well lets nested replacements be undone in reverse order, down to the
  // message box.
  return previous;
}
