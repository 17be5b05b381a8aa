#pragma once

#include <QImage>

// The 8 x 8 checkerboard of shaded shadows: black where x + y is even,
// white elsewhere (Format_RGB32).
QImage MakeShadowPattern();
