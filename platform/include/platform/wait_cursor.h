#pragma once

#include <QCursor>
#include <QGuiApplication>

// The wait cursor over the whole application for the life of the object;
// the cursor that was in force comes back however the scope is left.
class WaitCursor {
 public:
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;
};
