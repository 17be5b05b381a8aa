#pragma once

#include <optional>

#include "platform/capabilities.h"

// Capability tables for tests that act as one platform or another.
namespace test_capabilities {

inline void IgnoreShape(QWidget&, const QRegion*) {}

// The desktop font that a test's "system" gives: a sans face stored at
// -11 (8 points on a 96 ppi desktop).
inline std::optional<StoredHintFont> ElevenPointFont() {
  QFont face(QStringLiteral("DejaVu Sans"));
  face.setBold(true);
  return StoredHintFont{face, -11};
}

inline std::optional<StoredHintFont> UnreadableFont() { return std::nullopt; }

inline CapabilityTable Empty() { return CapabilityTable{}; }

inline CapabilityTable Full() {
  CapabilityTable table;
  table.setWindowShape = &IgnoreShape;
  table.readHintFont = &ElevenPointFont;
  table.screenGrab = true;
  return table;
}

}  // namespace test_capabilities
