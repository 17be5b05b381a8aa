#include "balloon/system_hint_settings.h"

#include <cassert>
#include <cstdlib>

#include "balloon/balloon_globals.h"
#include "platform/fonts.h"
#include "platform/tooltip_colors.h"

int16_t SystemHintFontHeight(int16_t storedHeight, int16_t pixelsPerInch) {
  // The product is formed in 32 bits so that large heights do not wrap
  // before the division; the result is kept in 16 bits as stored.
  const int32_t product = -int32_t{storedHeight} * int32_t{pixelsPerInch};
  return static_cast<int16_t>(product / 72);
}

bool GetSystemHintSettings(QFont& font, int16_t pixelsPerInch, TColor& backColor, TColor& textColor) {
  bool made = false;
  if (RegQueryValueExProc) {
    if (const std::optional<StoredHintFont> stored = RegQueryValueExProc()) {
      font = stored->face;
      // A positive height is the cell height, a negative one the character
      // height; Qt sizes by one pixel height, so both become its magnitude.
      // A zero height keeps the face's own size.
      const int height = std::abs(int{SystemHintFontHeight(stored->height, pixelsPerInch)});
      if (height > 0) font.setPixelSize(height);
      made = true;
    }
  }
  const TooltipColors colors = SystemTooltipColors();
  textColor = QColorToColor(colors.text);
  backColor = QColorToColor(colors.back);
  return made;
}

TBalloonFont MakeDefaultHintFont() {
  TBalloonFont font;
  // The window's face, with the faces it falls back to where the first is
  // missing: a balloon of the default style reads as the window does.
  font.face = DesktopSansFont();
  font.face.setPointSize(8);
  return font;
}

SystemHintSettingsStartup::SystemHintSettingsStartup(const CapabilityTable& capabilities)
    : font_(std::make_unique<TBalloonFont>(MakeDefaultHintFont())) {
  assert(DefaultHintFont == nullptr && "one system hint start-up at a time");
  RegQueryValueExProc = capabilities.readHintFont;
  SetWindowRgnProc = capabilities.setWindowShape;
  ScreenGrabAvailable = capabilities.screenGrab;
  DefaultHintFont = font_.get();
}

SystemHintSettingsStartup::~SystemHintSettingsStartup() {
  DefaultHintFont = nullptr;
  RegQueryValueExProc = nullptr;
  SetWindowRgnProc = nullptr;
  ScreenGrabAvailable = false;
}
