/*
 * Looks the hint manager up afresh on each call, with kDefaultHintColor while none exists.
 */
#include "balloon/application_hint_color.h"

#include "platform/hint_manager.h"

TColor ApplicationHintColor() {
  const HintManager* hints = HintManager::Instance();
  return hints ? hints->HintColor() : kDefaultHintColor;
}
