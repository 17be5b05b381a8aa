#include "platform/quiet_descendants.h"

#include <QWidget>
#include <algorithm>
#include <utility>

namespace {
// The one in force: an update handler is a plain function.
QuietDescendants* current = nullptr;
}  // namespace

QuietDescendants::QuietDescendants(std::vector<QWidget*> controls)
    : controls_(std::move(controls)), previous_(QAccessible::installUpdateHandler(&Filter)), outer_(current) {
  current = this;
}

QuietDescendants::~QuietDescendants() {
  current = outer_;
  QAccessible::installUpdateHandler(previous_);
}

// Up the parents, past the edge of a window: a combo box's popup is a window
// of its own, inside the combo box all the same.
bool QuietDescendants::Quiets(const QAccessibleEvent& event) const {
  if (event.type() != QAccessible::StateChanged) return false;
  const auto* widget = qobject_cast<const QWidget*>(event.object());
  if (widget == nullptr) return false;
  for (const QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget())
    if (std::find(controls_.begin(), controls_.end(), parent) != controls_.end()) return true;
  return false;
}

void QuietDescendants::Filter(QAccessibleEvent* event) {
  QuietDescendants* quiet = current;
  if (quiet == nullptr || quiet->Quiets(*event)) return;
  if (quiet->previous_ != nullptr) {
    quiet->previous_(event);
    return;
  }
  // No handler before: the event goes where it would have gone without one,
  // to the platform's accessibility, for the time of this one call.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(event);
  QAccessible::installUpdateHandler(&Filter);
}
