#pragma once

#include <QImage>

#include "balloon/balloon_settings.h"
#include "platform/capabilities.h"

// Process-wide state of the balloons. The two start-up objects
// (system_hint_settings.h, balloon_startup.h) set and clear the entries,
// fonts and pattern; main owns those objects.

// The settings block that a balloon hint window takes when it is made, or
// null. Never owned here.
inline const TBalloonSettings* CurrentBalloonHint = nullptr;

// The font of hsDefault balloons; null outside the system hint start-up.
inline const TBalloonFont* DefaultHintFont = nullptr;

// The optional platform entry points, empty where the platform lacks them.
inline CapabilityTable::WindowShapeFn SetWindowRgnProc = nullptr;
inline CapabilityTable::HintFontFn RegQueryValueExProc = nullptr;
// Whether the balloon can draw over a grab of the screen; otherwise it is a
// translucent window drawn over transparent pixels.
inline bool ScreenGrabAvailable = false;

// The 8 x 8 checkerboard of shaded shadows; null outside the balloon start-up.
inline const QImage* ShadowPattern = nullptr;
