#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/hint_window.h"
#include "platform/tcolor.h"

// Makes the application's hint window. Replacing it is how another kind of
// hint window (a balloon, say) takes over every hint of the program.
using HintWindowClass = std::function<std::unique_ptr<THintWindow>()>;

// The platform's plain THintWindow.
HintWindowClass StandardHintWindowClass();

constexpr TColor kDefaultHintColor = kHintYellow;

// The application's hint machinery: the hint switch, the hint colour, the
// hint window class and the one hint window. An application-wide event
// filter takes every tooltip request: when the mouse rests on a control whose
// hint switch is on, the short half of its hint is shown in the hint window;
// leaving the control, pressing a mouse button or a key takes it down. Qt's
// own tooltips never appear while a manager exists.
//
// The manager constructed last is Instance() until it is destroyed.
class HintManager : public QObject {
  Q_OBJECT

 public:
  // Hints start switched on, in the standard window class and colour.
  explicit HintManager(QObject* parent = nullptr);
  ~HintManager() override;
  HintManager(const HintManager&) = delete;
  HintManager& operator=(const HintManager&) = delete;

  static HintManager* Instance();

  bool ShowHint() const { return showHint_; }
  // Off takes the hint down and frees the hint window; on creates a window
  // of the current class and gives it the hint colour.
  void SetShowHint(bool showHint);

  TColor HintColor() const { return hintColor_; }
  // Also recolours the current hint window.
  void SetHintColor(TColor color);

  // Frees the current hint window; while hints are on, a window of the new
  // class takes its place at once. An empty class means the standard one.
  void SetHintWindowClass(HintWindowClass windowClass);

  // The current hint window; nullptr while hints are off.
  THintWindow* HintWindow() const { return hintWindow_.get(); }

  // The control whose hint is up, or nullptr.
  QWidget* HintControl() const { return hintControl_; }

  // Takes the hint down (hides the hint window) and forgets its control.
  void CancelHint();

  // Shows the hint that applies where the mouse rests over `widget`, at
  // `globalPos`, as the tooltip request does. Returns whether a hint is up:
  // not when the hint window cancelled it while showing it.
  bool ShowHintAt(QWidget* widget, const QPoint& globalPos);

 signals:
  void hintWindowCreated(THintWindow* window);
  void hintShown(QWidget* control, const QString& shortHint);
  void hintCancelled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateHintWindow();
  void FreeHintWindow();

  bool showHint_ = false;
  TColor hintColor_ = kDefaultHintColor;
  HintWindowClass hintWindowClass_;
  std::unique_ptr<THintWindow> hintWindow_;
  QPointer<QWidget> hintControl_;
  QMetaObject::Connection hintControlGone_;
  // Where Qt hands the tooltip request just answered, and its place.
  QPointer<QWidget> requestHandedTo_;
  QPoint requestPos_;
};

// Where a hint shown for a mouse at `cursor` lies: just below the mouse
// pointer, `size` large.
QRect HintRectBelowCursor(const QPoint& cursor, const QSize& size);
