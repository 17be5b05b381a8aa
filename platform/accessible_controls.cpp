/*
 * Registers with Qt the factories that supply accessible interfaces for drop-downs and status
 * lines.
 */
#include "platform/accessible_controls.h"

#include <QAccessible>

#include "platform/drop_down_accessible.h"
#include "platform/status_line.h"

void InstallAccessibleControls() {
  QAccessible::installFactory(DropDownAccessibleFactory);
  QAccessible::installFactory(StatusLineAccessibleFactory);
}
