/*
 * Chooses what the running Qt platform can do: desktop platforms get functions for shaping windows
 * and reading the hint font, which elsewhere keep the table's defaults, while screen grabbing is
 * decided by a separate list.
 */
#include "platform/capabilities.h"

#include <cmath>

#include <QApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include "platform/status_font.h"

namespace {

void SetWidgetShape(QWidget& window, const QRegion* shape) {
  if (shape)
    window.setMask(*shape);
  else
    window.clearMask();
}

// The theme's tooltip font is what Qt gives the tooltip label class.
[[maybe_unused]] std::optional<StoredHintFont> ReadThemeTooltipFont() {
  StoredHintFont stored{QApplication::font("QTipLabel"), 0};
  qreal points = stored.face.pointSizeF();
  // A font sized in pixels reports -1 points; 16 pixels at 96 dots per inch give 16 * 72 / 96 =
  // 12.
  if (points <= 0 && stored.face.pixelSize() > 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    points = stored.face.pixelSize() * 72.0 / dpi;
  }
  if (points <= 0) return std::nullopt;
  // Stored as rounded points with the sign turned, so 12 points become -12.
  stored.height = static_cast<int16_t>(-std::lround(points));
  return stored;
}

bool IsDesktop(const QString& platform) {
  return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland")) ||
         platform == QLatin1String("windows") || platform == QLatin1String("cocoa");
}

// Differs from IsDesktop in two ways: wayland is left out and offscreen is let in.
bool CanGrabScreen(const QString& platform) {
  return platform == QLatin1String("xcb") || platform == QLatin1String("windows") ||
         platform == QLatin1String("cocoa") || platform == QLatin1String("offscreen");
}

}  // namespace

CapabilityTable LookUpCapabilities() {
  // The name is empty until the application object exists, so call this after constructing it.
  const QString platform = QGuiApplication::platformName();
  CapabilityTable table;
  if (IsDesktop(platform)) {
    table.setWindowShape = &SetWidgetShape;
#ifdef _WIN32
    // The registry's value itself, as the system's own hints use it.
    table.readHintFont = &ReadStatusFont;
#else
    table.readHintFont = &ReadThemeTooltipFont;
#endif
  }
  table.screenGrab = CanGrabScreen(platform);
  return table;
}
