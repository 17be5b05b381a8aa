#pragma once

#include <cstdint>

#include <QFont>

#include "platform/tcolor.h"

// The balloon's enumerations, one byte each; the ordinals are fixed.
enum TBalloonShape : uint8_t { bsRoundRect = 0, bsRectangle = 1 };
enum TBalloonShadowStyle : uint8_t { ssShaded = 0, ssSolid = 1 };
// Which window corner holds the pointer's tip. Ordinal div 2 is the vertical
// side (0 above the mouse, 1 below), ordinal mod 2 the horizontal side
// (0 left, 1 right).
enum TBalloonPosition : uint8_t { bpAboveLeft = 0, bpAboveRight = 1, bpBelowLeft = 2, bpBelowRight = 3 };
enum TBalloonOperation : uint8_t { boDefault = 0, boNoShowMouseDown = 1, boUseRegions = 2 };
enum THintStyle : uint8_t { hsDefault = 0, hsCustom = 1, hsSystem = 2 };

// Shadow offset in pixels, 0 to 16, held in a signed byte.
using TShadowDepth = int8_t;
constexpr TShadowDepth kMinShadowDepth = 0;
constexpr TShadowDepth kMaxShadowDepth = 16;

// A font as the balloons use it: the face and the colour text is drawn in.
struct TBalloonFont {
  QFont face;
  TColor color = clWindowText;

  friend bool operator==(const TBalloonFont&, const TBalloonFont&) = default;
};
