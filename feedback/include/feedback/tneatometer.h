#pragma once

#include <memory>

#include "feedback/meter_paint.h"
#include "feedback/meter_types.h"
#include "feedback/tmeterbase.h"
#include "feedback/tmeterbitmap.h"

// The visible meter: a bar filling in one of four directions inside an
// optional frame and bevel, a centred text that stays readable across the
// bar's edge, and an optional picture in place of the fill colour. Every paint
// is composed off screen and copied in one operation; the control is opaque,
// so it is never erased first.
class TNeatoMeter : public TMeterBase {
  Q_OBJECT

 public:
  explicit TNeatoMeter(QWidget* parent = nullptr);
  ~TNeatoMeter() override;

  TBevelDepth BevelDepth() const { return FBevelDepth; }
  TBevelType BevelType() const { return FBevelType; }
  // The meter's own picture, the same object for the meter's whole life;
  // changing its image repaints the meter.
  TMeterBitmap* Bitmap() const { return FBitmap.get(); }
  TBitmapDrawStyle BitmapDrawStyle() const { return FBitmapDrawStyle; }
  TMeterDirection Direction() const { return FDirection; }
  TMeterStyle Style() const { return FStyle; }
  bool UseFontColor() const { return FUseFontColor; }

  // Held within 0..10 rings.
  void SetBevelDepth(TBevelDepth value);
  void SetBevelType(TBevelType value);
  // Copies `value`'s picture into the own bitmap (nullptr clears it) and
  // repaints; passing the own bitmap does nothing.
  void SetBitmap(const TMeterBitmap* value);
  void SetBitmapDrawStyle(TBitmapDrawStyle value);
  void SetDirection(TMeterDirection value);
  void SetStyle(TMeterStyle value);
  void SetUseFontColor(bool value);

  // What a paint would draw now, colours resolved from the palette.
  TMeterPaintState PaintState() const;

 protected:
  void Paint() override;

 private:
  void BitmapChanged();

  TBevelDepth FBevelDepth = 1;
  TBevelType FBevelType = btInset;
  std::unique_ptr<TMeterBitmap> FBitmap;
  TBitmapDrawStyle FBitmapDrawStyle = dsStretch;
  TMeterDirection FDirection = mdLeftToRight;
  TMeterStyle FStyle = msStandard;
  bool FUseFontColor = false;
};
