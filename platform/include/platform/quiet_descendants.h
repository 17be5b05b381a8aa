#pragma once

#include <QAccessible>
#include <vector>

class QWidget;

// While one lives, the accessibility layer hears of the state changes of
// the given controls only, not of the widgets inside them. Disabling a list
// disables its viewport and scroll bars too, and a combo box its popup, each
// of them told apart to a screen reader: freezing the window for a run and
// giving it back told some twenty widgets for each control, a flood in which
// a screen reader drops what comes next (the run's result line). The inner
// widgets' state is still there for whoever asks.
class QuietDescendants {
 public:
  explicit QuietDescendants(std::vector<QWidget*> controls);
  ~QuietDescendants();
  QuietDescendants(const QuietDescendants&) = delete;
  QuietDescendants& operator=(const QuietDescendants&) = delete;

 private:
  static void Filter(QAccessibleEvent* event);
  bool Quiets(const QAccessibleEvent& event) const;

  std::vector<QWidget*> controls_;
  QAccessible::UpdateHandler previous_ = nullptr;
  QuietDescendants* outer_ = nullptr;
};
