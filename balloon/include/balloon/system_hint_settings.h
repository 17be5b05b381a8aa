#pragma once

#include <cstdint>
#include <memory>

#include <QFont>

#include "balloon/balloon_types.h"
#include "platform/capabilities.h"

// The pixel height of a stored hint font height (a negative point size) at
// `pixelsPerInch`: (-height * pixelsPerInch) div 72, kept in 16 bits.
int16_t SystemHintFontHeight(int16_t storedHeight, int16_t pixelsPerInch);

// The desktop's hint font and colours. `font` becomes the desktop's tooltip
// font, sized for `pixelsPerInch`, when the platform gives one (returns true);
// otherwise it keeps what the caller put there (returns false). The colours
// are the system's tooltip colours, given in every case.
bool GetSystemHintSettings(QFont& font, int16_t pixelsPerInch, TColor& backColor, TColor& textColor);

// Start-up of the system hint settings: takes the optional entry points from
// `capabilities` and makes DefaultHintFont; the destructor frees the font and
// forgets the entry points. One at a time, owned by main.
class SystemHintSettingsStartup {
 public:
  explicit SystemHintSettingsStartup(const CapabilityTable& capabilities = LookUpCapabilities());
  ~SystemHintSettingsStartup();
  SystemHintSettingsStartup(const SystemHintSettingsStartup&) = delete;
  SystemHintSettingsStartup& operator=(const SystemHintSettingsStartup&) = delete;

 private:
  std::unique_ptr<TBalloonFont> font_;
};

// "MS Sans Serif" at 8 points; the font system picks the nearest sans face.
TBalloonFont MakeDefaultHintFont();
