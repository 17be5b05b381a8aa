#include "app/identity.h"

#include <QApplication>

#include "app/version.h"

// The resources live in this library; Q_INIT_RESOURCE must be called from
// the global namespace.
static void LoadResources() {
  static bool loaded = false;
  if (loaded) return;
  Q_INIT_RESOURCE(korvane);
  loaded = true;
}

QIcon MainIcon() {
  LoadResources();
  return QIcon(QStringLiteral(":/MAINICON"));
}

void ApplyVersionResource(QApplication& application) {
  application.setApplicationVersion(QString::fromUtf8(version::kFileVersion));
  application.setOrganizationName(QString::fromUtf8(version::kCompany));
  application.setDesktopFileName(QString::fromUtf8(version::kDesktopFileName));
  application.setWindowIcon(MainIcon());
}
