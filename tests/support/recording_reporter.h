#pragma once

#include <QString>
#include <QStringList>

#include "platform/reporter.h"

// Keeps every message instead of showing it: errors and warnings apart, so
// that a test tells a warning from an error.
class RecordingReporter : public Reporter {
 public:
  void ShowError(const QString& message) override { messages.append(message); }
  void ShowWarning(const QString& message) override { warnings.append(message); }
  QStringList messages;
  QStringList warnings;
};
