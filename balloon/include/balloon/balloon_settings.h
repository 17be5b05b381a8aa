#pragma once

#include <cstdint>

#include "balloon/balloon_types.h"

// Every balloon setting in one block. The hint window reads a component's
// settings only through a pointer to its block, never through the component.
struct TBalloonSettings {
  TColor BorderColor = clBlack;   // outline colour for hsCustom
  TColor Color = clBlack;         // fill colour for hsCustom
  TBalloonFont Font;              // text font for hsCustom
  int16_t MaxWidth = 0;           // the width limit as last written, clamped
  int16_t EffectiveMaxWidth = 0;  // pixels; derived when MaxWidth is written
  TBalloonOperation Operation = boDefault;
  TBalloonPosition Position = bpAboveLeft;
  TShadowDepth ShadowDepth = 0;
  TBalloonShadowStyle ShadowStyle = ssShaded;
  TBalloonShape Shape = bsRoundRect;
  THintStyle Style = hsDefault;
};
