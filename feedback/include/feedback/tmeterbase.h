#pragma once

#include <cstdint>

#include <QString>
#include <QWidget>

#include "feedback/meter_types.h"
#include "platform/tcolor.h"

// The meter's model: a count against a total and the whole percentage derived
// from them, with the colours, frame and text option. Each setter stores a
// changed value and repaints at once; the drawing itself is TNeatoMeter's.
class TMeterBase : public QWidget {
  Q_OBJECT

 public:
  explicit TMeterBase(QWidget* parent = nullptr);

  TColor BackColor() const { return FBackColor; }
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  const QString& Caption() const { return FCaption; }
  int32_t Completed() const { return FCompleted; }
  TColor ForeColor() const { return FForeColor; }
  int16_t Percent() const { return FPercent; }
  bool ShowPercent() const { return FShowPercent; }
  int32_t Total() const { return FTotal; }

  void SetBackColor(TColor value);
  void SetBorderStyle(TBorderStyle value);
  // Every change of the text repaints, even when the model is unchanged.
  void SetCaption(const QString& value);
  // A count above the total is held at the total; there is no lower bound.
  void SetCompleted(int32_t value);
  void SetForeColor(TColor value);
  // Stores `value` (at most 100) and derives the count from it, always
  // repainting; the percentage is not derived again until the count or the
  // total next changes.
  void SetPercent(int16_t value);
  void SetShowPercent(bool value);
  // A total of 0 is stored as 1; the count is applied again against it.
  void SetTotal(int32_t value);

  // Paints done so far, for tests that watch repaints.
  int PaintCount() const { return FPaintCount; }

 protected:
  // The count assignment proper: held at the total, then the percentage
  // derived again.
  void StoreCompleted(int32_t value);
  // Derives the percentage; when it moved, repaints and tells assistive
  // technology.
  void UpdatePercent();
  // Paints the control now when it is shown; a hidden meter only keeps its
  // new values.
  void Repaint();
  // Draws the control; the base draws nothing.
  virtual void Paint() {}

  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static constexpr int kMaxCaptionLength = 255;

  TColor FBackColor = clWhite;
  TBorderStyle FBorderStyle = bsNone;
  int32_t FCompleted = 50;
  TColor FForeColor = clBlue;
  int16_t FPercent = 50;
  bool FShowPercent = true;
  int32_t FTotal = 100;
  QString FCaption;
  int FPaintCount = 0;
};
