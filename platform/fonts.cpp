/*
 * Builds a sans serif font from families tried in order, with a style hint as fallback.
 */
#include "platform/fonts.h"

#include <QStringList>

QFont DesktopSansFont() {
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                    QStringLiteral("Arimo")});
  font.setStyleHint(QFont::SansSerif);
  return font;
}
