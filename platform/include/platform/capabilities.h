#pragma once

#include <cstdint>
#include <optional>

#include <QFont>

class QRegion;
class QWidget;

// The desktop's hint font as the system keeps it: the face with its other
// attributes, and its height written as a negative size in points.
struct StoredHintFont {
  QFont face;
  int16_t height = 0;
};

// The optional facilities of the running platform, which the program uses
// only where they exist. An entry is empty where the platform lacks it; a
// test empties an entry to behave as such a platform.
struct CapabilityTable {
  // Gives a top-level window the shape of `shape`, or makes it rectangular
  // again when `shape` is null ("window shape").
  using WindowShapeFn = void (*)(QWidget& window, const QRegion* shape);
  // Reads the desktop theme's tooltip font (on Windows the registry's
  // "StatusFont"); nothing when it gives none ("system hint settings").
  using HintFontFn = std::optional<StoredHintFont> (*)();

  WindowShapeFn setWindowShape = nullptr;
  HintFontFn readHintFont = nullptr;
  // What the screen shows can be read back, so a window can draw over it.
  bool screenGrab = false;
};

// The capabilities of the running platform (QGuiApplication must exist).
// Real desktops (xcb, wayland, windows, cocoa) shape windows and give a
// tooltip font; the headless platforms (offscreen, minimal, ...) do neither.
// Wayland and the framebuffer platforms cannot grab the screen.
CapabilityTable LookUpCapabilities();
