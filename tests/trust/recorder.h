#pragma once

#include <QString>
#include <QStringList>

#include "platform/reporter.h"

namespace trust {

// Keeps the window's error messages instead of showing them.
class Recorder : public Reporter {
 public:
  void ShowError(const QString& message) override { messages.append(message); }
  QStringList messages;
};

}  // namespace trust
