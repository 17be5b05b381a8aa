#pragma once

#include <cstdint>
#include <functional>

#include <QObject>

#include "balloon/balloon_settings.h"
#include "platform/screen.h"

// The non-visual component that carries every balloon setting. Writes are
// stored at once, without comparison and without repaint: the hint window
// reads the block afresh at each hint.
class TBalloonBase : public QObject {
  Q_OBJECT

 public:
  // The primary screen's width in pixels, read when MaxWidth is written.
  using ScreenWidthFn = std::function<int()>;

  explicit TBalloonBase(QObject* owner = nullptr, ScreenWidthFn screenWidth = &PrimaryScreenWidth);
  ~TBalloonBase() override;

  // The block that a balloon hint window reads through CurrentBalloonHint.
  const TBalloonSettings* SettingsBlock() const { return &FBlock; }

  TColor BorderColor() const { return FBlock.BorderColor; }
  void SetBorderColor(TColor value) { FBlock.BorderColor = value; }
  TColor Color() const { return FBlock.Color; }
  void SetColor(TColor value) { FBlock.Color = value; }
  // The component keeps its own font; writing copies every attribute.
  const TBalloonFont& Font() const { return FBlock.Font; }
  void SetFont(const TBalloonFont& value) { FBlock.Font = value; }
  int16_t MaxWidth() const { return FBlock.MaxWidth; }
  // Values not below the screen's width are stored as that width; a
  // negative value asks for a fraction of it (-4 a quarter).
  void SetMaxWidth(int16_t value);
  int16_t EffectiveMaxWidth() const { return FBlock.EffectiveMaxWidth; }
  TBalloonOperation Operation() const { return FBlock.Operation; }
  // boUseRegions is stored as boDefault where windows cannot be shaped.
  void SetOperation(TBalloonOperation value);
  TBalloonPosition Position() const { return FBlock.Position; }
  void SetPosition(TBalloonPosition value) { FBlock.Position = value; }
  TShadowDepth ShadowDepth() const { return FBlock.ShadowDepth; }
  void SetShadowDepth(TShadowDepth value) { FBlock.ShadowDepth = value; }
  TBalloonShadowStyle ShadowStyle() const { return FBlock.ShadowStyle; }
  void SetShadowStyle(TBalloonShadowStyle value) { FBlock.ShadowStyle = value; }
  TBalloonShape Shape() const { return FBlock.Shape; }
  void SetShape(TBalloonShape value) { FBlock.Shape = value; }
  THintStyle Style() const { return FBlock.Style; }
  // hsSystem is stored as hsDefault where the desktop gives no hint font.
  void SetStyle(THintStyle value);

 private:
  ScreenWidthFn FScreenWidth;
  TBalloonSettings FBlock;
};

// MaxWidth as stored and EffectiveMaxWidth, for a write of `value` on a
// screen `screenWidth` pixels wide.
struct MaxWidthLimit {
  int16_t maxWidth;
  int16_t effectiveMaxWidth;
};
MaxWidthLimit ClampMaxWidth(int16_t value, int16_t screenWidth);
