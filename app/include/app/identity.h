#pragma once

#include <QIcon>

class QApplication;

// The application icon "MAINICON", from the program's resources.
QIcon MainIcon();

// Gives the application its version resource: version, product and
// organisation names, desktop entry and icon.
void ApplyVersionResource(QApplication& application);
