#pragma once

#include <QSize>

// The primary screen's size in pixels. Without a screen (every one
// disconnected) it is 640 x 480, the smallest desktop the window is laid out
// for, so that hints still wrap and place as on a real screen.
QSize PrimaryScreenSize();

// PrimaryScreenSize's width.
int PrimaryScreenWidth();
