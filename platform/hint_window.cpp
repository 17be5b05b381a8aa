/*
 * Shows a hint in a small frameless window that stays on top and takes neither focus nor mouse.
 * CalcHintRect measures the text; ActivateHint then takes a placed rectangle, stores the text,
 * moves the rectangle onto the primary screen and shows the window. Text and colour are kept in
 * the widget and read when it paints.
 */
#include "platform/hint_window.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "platform/fonts.h"
#include "platform/hint_window_accessible.h"

namespace {

// Room around the text: a one-pixel border and a little space inside it.
constexpr int kHorizontalRoom = 6;
constexpr int kVerticalRoom = 4;
constexpr int kTextInset = 3;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

QFont HintWindowFont() {
  QFont font = DesktopSansFont();
  font.setPointSize(8);
  return font;
}

// `rect` moved, when it can be, so that it lies within `screen`.
QRect KeptOnScreen(QRect rect, const QRect& screen) {
  // Left and top are corrected last, so a rectangle larger than the screen keeps its beginning in
  // view. On a screen from 0 to 799, one 1000 wide is first moved to -200 by its right edge, then
  // back to 0.
  if (rect.right() > screen.right()) rect.moveRight(screen.right());
  if (rect.bottom() > screen.bottom()) rect.moveBottom(screen.bottom());
  if (rect.left() < screen.left()) rect.moveLeft(screen.left());
  if (rect.top() < screen.top()) rect.moveTop(screen.top());
  return rect;
}

}  // namespace

THintWindow::THintWindow(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus),
      FColor(kHintYellow) {
  setAttribute(Qt::WA_ShowWithoutActivating);
  // The window sits under the mouse's hot spot at times; it must not take
  // the mouse from the control whose hint it shows.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(HintWindowFont());
  // Qt ignores a factory that is already installed, so later hint windows add nothing.
  QAccessible::installFactory(HintWindowAccessibleFactory);
}

void THintWindow::ActivateHint(const QRect& rect, const QString& hint) {
  // Must come before setGeometry: a new caption resizes the window to its unwrapped text, and the
  // caller's rectangle has to override that.
  SetCaption(hint);
  const QScreen* screen = QGuiApplication::primaryScreen();
  setGeometry(screen != nullptr ? KeptOnScreen(rect, screen->geometry()) : rect);
  show();
  raise();
  update();
}

QRect THintWindow::CalcHintRect(int maxWidth, const QString& hint) const {
  // A width of 1 is the least, however small `maxWidth` is; the height of 0 does not limit the
  // result, which grows with the wrapped lines.
  const QRect text = QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, maxWidth - kHorizontalRoom), 0),
                                                       kTextFlags, hint);
  return QRect(0, 0, text.width() + kHorizontalRoom, text.height() + kVerticalRoom);
}

void THintWindow::SetCaption(const QString& caption) {
  // An unchanged caption causes neither an accessibility event nor a resize.
  if (caption == FCaption) return;
  FCaption = caption;
  NotifyHintText(this);
  CMTextChanged();
}

void THintWindow::SetColor(TColor color) {
  FColor = color;
  update();
}

void THintWindow::CMTextChanged() {
  // Without the wrap flag, lines break only where the caption itself has line breaks.
  const QSize size = QFontMetrics(font()).size(0, FCaption);
  resize(size.width() + kHorizontalRoom, size.height() + kVerticalRoom);
}

void THintWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ColorToQColor(FColor));
  painter.setPen(ColorToQColor(clWindowFrame));
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so the
  // rectangle is shrunk to keep the right and bottom edges inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setPen(ColorToQColor(clWindowText));
  // Text measured 100 wide gets a window of 106 and, after 3 pixels on the left and 2 on the
  // right, 101 to be drawn in, so it is not wrapped more narrowly than it was measured.
  painter.drawText(rect().adjusted(kTextInset, 1, -kTextInset + 1, -1), kTextFlags, FCaption);
}
