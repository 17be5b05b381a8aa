#pragma once

#include <functional>

#include <QImage>

// The meter's own picture: one object for the meter's whole life whose image
// changes, with one change notification fired after every change.
class TMeterBitmap {
 public:
  // Takes a copy of `source`'s picture; nullptr clears the picture. Assigning
  // the bitmap to itself leaves it as it is and notifies nothing.
  void Assign(const TMeterBitmap* source);

  // Loads a picture (a null image clears it).
  void SetImage(const QImage& image);

  const QImage& Image() const { return FImage; }
  bool Empty() const { return FImage.isNull(); }
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }

  // Called after each change of the picture.
  std::function<void()> OnChange;

 private:
  void Changed();

  QImage FImage;
};
