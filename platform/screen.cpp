/*
 * Reports the primary screen's size, falling back to 640 by 480 when no screen exists.
 */
#include "platform/screen.h"

#include <QGuiApplication>
#include <QScreen>

QSize PrimaryScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->geometry().size() : QSize(640, 480);
}

int PrimaryScreenWidth() { return PrimaryScreenSize().width(); }
