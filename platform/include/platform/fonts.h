#pragma once

#include <QFont>

// "MS Sans Serif", the desktop's dialog face, is not on this system. It is
// asked for first, then the faces with its metrics (Arial's), then any
// sans-serif face, so that captions laid out for it still fit.
QFont DesktopSansFont();
