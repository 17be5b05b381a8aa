#pragma once

#include <QKeySequence>

class QWidget;

// Gives `control` the focus when `keys` are pressed anywhere in its window,
// as a label's Alt letter does, but without marking the letter in a caption.
// A disabled or hidden control is not reached.
void SetKeyboardReach(QWidget* control, const QKeySequence& keys);

// The keys given to `control`, empty when it has none.
QKeySequence KeyboardReach(const QWidget* control);
