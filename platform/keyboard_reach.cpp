/*
 * The control owns a window-wide shortcut that moves the focus to it, and a dynamic property keeps
 * the keys for reading back.
 */
#include "platform/keyboard_reach.h"

#include <QShortcut>
#include <QVariant>
#include <QWidget>

namespace {
constexpr char kKeyboardReachProperty[] = "KeyboardReach";
}

void SetKeyboardReach(QWidget* control, const QKeySequence& keys) {
  auto* shortcut = new QShortcut(keys, control);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, control, [control] {
    // Checked at each press, so later disabling or hiding counts.
    if (control->isEnabled() && control->isVisible()) control->setFocus(Qt::ShortcutFocusReason);
  });
  control->setProperty(kKeyboardReachProperty, keys);
}

QKeySequence KeyboardReach(const QWidget* control) {
  return control->property(kKeyboardReachProperty).value<QKeySequence>();
}
