/*
 * Checks that the icon loads and gives a 32 by 32 pixmap, and that ApplyVersionResource leaves the
 * version, desktop file name and window icon on the application.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/identity.h"
#include "korvane_version.h"

namespace {

TEST(IdentityTest, TheIconAndVersionAreThePrograms) {
  const QIcon icon = MainIcon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_FALSE(icon.pixmap(32, 32).isNull());
  ApplyVersionResource(*qApp);
  EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral(KORVANE_VERSION));
  EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("korvane"));
  EXPECT_FALSE(QApplication::windowIcon().isNull());
}

}  // namespace
