/*
 * Keeps a component's settings block consistent as it is written. Most setters store the value
 * directly; the width, operation and style setters first adjust it to the screen or to the entry
 * points present at that moment, so a later change there shows only after another write.
 */
#include "balloon/tballoonbase.h"

#include <cstdlib>

#include "balloon/application_hint_color.h"
#include "balloon/balloon_globals.h"

MaxWidthLimit ClampMaxWidth(int16_t value, int16_t screenWidth) {
  MaxWidthLimit limit{};
  // On a 1920-pixel screen 3000 is stored as 1920, while -4 stays -4 and gives 1920 / 4 = 480.
  // Zero passes through as 0 and so misses the division.
  limit.maxWidth = screenWidth > value ? value : screenWidth;
  if (limit.maxWidth < 0) {
    // The magnitude is taken in 32 bits: -32768 has none in 16.
    limit.effectiveMaxWidth = static_cast<int16_t>(int32_t{screenWidth} / std::abs(int32_t{limit.maxWidth}));
  } else {
    limit.effectiveMaxWidth = limit.maxWidth;
  }
  return limit;
}

TBalloonBase::TBalloonBase(QObject* owner, ScreenWidthFn screenWidth)
    : QObject(owner), FScreenWidth(std::move(screenWidth)) {
  SetPosition(bpAboveRight);
  SetShadowDepth(8);
  SetShadowStyle(ssShaded);
  SetShape(bsRoundRect);
  SetMaxWidth(-4);
  SetColor(ApplicationHintColor());
  SetStyle(hsDefault);
}

TBalloonBase::~TBalloonBase() = default;

void TBalloonBase::SetMaxWidth(int16_t value) {
  const MaxWidthLimit limit = ClampMaxWidth(value, static_cast<int16_t>(FScreenWidth()));
  FBlock.MaxWidth = limit.maxWidth;
  FBlock.EffectiveMaxWidth = limit.effectiveMaxWidth;
}

void TBalloonBase::SetOperation(TBalloonOperation value) {
  FBlock.Operation = (value == boUseRegions && !SetWindowRgnProc) ? boDefault : value;
}

void TBalloonBase::SetStyle(THintStyle value) {
  FBlock.Style = (value == hsSystem && !RegQueryValueExProc) ? hsDefault : value;
}
