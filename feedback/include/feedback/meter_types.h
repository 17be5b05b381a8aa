#pragma once

#include <cstdint>

// Whether a one-pixel frame is drawn around the meter.
enum TBorderStyle : uint8_t { bsNone, bsSingle };

// Where the bar starts and which way it grows.
enum TMeterDirection : uint8_t { mdLeftToRight, mdRightToLeft, mdTopToBottom, mdBottomToTop };

// Drawing style; msStandard is the only one.
enum TMeterStyle : uint8_t { msStandard };

// Look of the bevel rings: btInset is sunken, btRaised raised.
enum TBevelType : uint8_t { btNone, btInset, btRaised };

// How the picture fills the bar: stretched over the filled part, repeated over
// it, or repeated over the whole bar and inverted over the part not yet filled.
enum TBitmapDrawStyle : uint8_t { dsStretch, dsTile, dsTileInvert };

// Number of one-pixel bevel rings.
using TBevelDepth = int8_t;
constexpr TBevelDepth kMaxBevelDepth = 10;
