#pragma once

#include <QString>

class QWidget;

// A hint text is "short|long": the short half is what a hint window shows,
// the long half the application-wide hint text. Without a "|" both halves
// are the whole text.
QString GetShortHint(const QString& hint);
QString GetLongHint(const QString& hint);

// A control's own hint text, kept on the control.
void SetHint(QWidget* control, const QString& hint);
QString OwnHint(const QWidget* control);

// A control's own hint switch. A control that was never given one follows
// its parent (the desktop's ParentShowHint); a window that was never given
// one shows no hints.
void SetShowHint(QWidget* control, bool showHint);
// Forgets the control's own switch, so that it follows its parent again.
void SetParentShowHint(QWidget* control);

// The control whose switch decides for `widget` (itself or the nearest
// parent that has a switch of its own), or nullptr when none has.
QWidget* HintSwitchOwner(QWidget* widget);
// Whether hints are shown for `widget`, following parents as above.
bool ShowsHint(QWidget* widget);
// The hint that applies to `widget`: its own, else its nearest parent's.
QString EffectiveHint(const QWidget* widget);
