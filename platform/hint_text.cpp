/*
 * Keeps a control's hint and its show-hint switch as dynamic properties of the widget and looks
 * them up through its parents. The two searches are separate, so text and switch can come from
 * different ancestors, and both stop after the enclosing window.
 */
#include "platform/hint_text.h"

#include <QVariant>
#include <QWidget>

namespace {
constexpr char kHintProperty[] = "Hint";
constexpr char kShowHintProperty[] = "ShowHint";
}  // namespace

QString GetShortHint(const QString& hint) {
  // "Save|Writes the file" has the short hint "Save" and the long hint "Writes the file"; without
  // a bar, both are the whole text.
  const qsizetype bar = hint.indexOf(u'|');
  return bar < 0 ? hint : hint.left(bar);
}

QString GetLongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(u'|');
  return bar < 0 ? hint : hint.mid(bar + 1);
}

void SetHint(QWidget* control, const QString& hint) { control->setProperty(kHintProperty, hint); }

QString OwnHint(const QWidget* control) { return control->property(kHintProperty).toString(); }

void SetShowHint(QWidget* control, bool showHint) { control->setProperty(kShowHintProperty, showHint); }

// An invalid value removes the property, so the search goes on to the parent again.
void SetParentShowHint(QWidget* control) { control->setProperty(kShowHintProperty, QVariant()); }

QWidget* HintSwitchOwner(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    // A switch set to false is valid too and ends the search, so a control can turn hints off
    // beneath a parent that shows them.
    if (w->property(kShowHintProperty).isValid()) return w;
    if (w->isWindow()) break;
  }
  return nullptr;
}

bool ShowsHint(QWidget* widget) {
  const QWidget* owner = HintSwitchOwner(widget);
  return owner != nullptr && owner->property(kShowHintProperty).toBool();
}

QString EffectiveHint(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    const QString hint = OwnHint(w);
    if (!hint.isEmpty()) return hint;
    if (w->isWindow()) break;
  }
  return QString();
}
