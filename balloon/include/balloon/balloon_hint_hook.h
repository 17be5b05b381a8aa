#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

class QEvent;

// The watch that a balloon keeps on the program's events while it is shown
// without a window shape: an application-wide event filter that calls
// `cancel` on any mouse press in any window of the program (client or
// frame), on the second mouse move after the showing (the first is the one
// the showing itself causes), and on a paint of another widget whose update
// rectangle, on the screen, meets the balloon's. The balloon's own paints
// never cancel. Events are always passed on.
//
// Moves are counted where the window system hands them to the program, at
// the program's windows, so that one move of the mouse counts once however
// far it travels down to the widgets.
//
// One hook is installed at a time: making one removes the one before it.
// Removing the hook is safe from inside `cancel`; the object itself must
// then outlive the filter call (see IsFiltering).
class BalloonHintHook : public QObject {
  Q_OBJECT

 public:
  BalloonHintHook(QWidget* balloon, std::function<void()> cancel);
  ~BalloonHintHook() override;
  BalloonHintHook(const BalloonHintHook&) = delete;
  BalloonHintHook& operator=(const BalloonHintHook&) = delete;

  // The hook that is installed, or nullptr.
  static BalloonHintHook* Installed();

  // Takes the filter off the application; the hook then watches nothing.
  void Remove();
  bool IsInstalled() const { return installed_; }
  // Whether the filter is running now, so that the hook may not be deleted.
  bool IsFiltering() const { return filterDepth_ > 0; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Cancels(QObject* watched, QEvent* event);
  bool PaintMeetsBalloon(QObject* watched, QEvent* event) const;

  QPointer<QWidget> balloon_;
  std::function<void()> cancel_;
  bool installed_ = false;
  bool firstMoveSeen_ = false;
  int filterDepth_ = 0;
};
