#include "feedback/tmeterbitmap.h"

void TMeterBitmap::Assign(const TMeterBitmap* source) {
  if (source == this) return;
  // QImage shares its pixels until one side is written, as the desktop's
  // bitmaps share an assigned image.
  FImage = source ? source->FImage : QImage();
  Changed();
}

void TMeterBitmap::SetImage(const QImage& image) {
  FImage = image;
  Changed();
}

void TMeterBitmap::Changed() {
  if (OnChange) OnChange();
}
