// Draws the four positions with both shadow styles over a grid into one
// picture, for looking at by eye: balloon_sheet OUTPUT.png
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "balloon/balloon_painting.h"
#include "balloon/shadow_pattern.h"
#include "balloon/system_hint_settings.h"

namespace {

// Gives the balloons a regular background, so that shadows and uncovered corners can be judged
// against straight lines.
QImage Grid(QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(qRgb(236, 233, 216));
  QPainter painter(&image);
  painter.setPen(qRgb(120, 150, 200));
  for (int x = 0; x < size.width(); x += 8) painter.drawLine(x, 0, x, size.height());
  for (int y = 0; y < size.height(); y += 8) painter.drawLine(0, y, size.width(), y);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  const TBalloonFont font = MakeDefaultHintFont();
  const QString caption = QStringLiteral("Choisissez le champ qui contient les numéros de téléphone");
  const TBalloonPosition positions[] = {bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight};
  const TBalloonShadowStyle styles[] = {ssShaded, ssSolid};
  const int depth = 8;
  // Font, caption and depth are the same in all cells, so one size fits the eight balloons.
  const QSize window = BalloonWindowSize(QFontMetrics(font.face), caption, depth, 200);
  // The extra 20 pixels leave a margin of 10 on each side, matching the offset of 10 used for the
  // drawing position.
  const QSize cell = window + QSize(20, 20);
  QImage sheet = Grid(QSize(cell.width() * 4, cell.height() * 2));
  QPainter painter(&sheet);
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 4; ++column) {
      BalloonPicture picture;
      picture.position = positions[column];
      picture.shadowStyle = styles[row];
      picture.shadowDepth = depth;
      // The shape follows the column: the left positions are rounded and the right ones
      // rectangular, in both rows.
      picture.shape = column % 2 == 0 ? bsRoundRect : bsRectangle;
      picture.fillColor = 8454143;
      picture.borderColor = clBlack;
      picture.font = font;
      picture.caption = caption;
      const QPoint at(column * cell.width() + 10, row * cell.height() + 10);
      // Copied from the very spot the balloon will cover, before it is drawn, so the grid runs on
      // unbroken around it.
      const QImage background = sheet.copy(QRect(at, window));
      painter.drawImage(at, ComposeBalloon(background, picture, MakeShadowPattern()));
    }
  }
  // Painting has to be finished before the image is scaled and saved.
  painter.end();
  // Fast scaling turns each pixel into a 2 by 2 block without smoothing, which keeps the shadow
  // pattern readable.
  return sheet.scaled(sheet.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(argv[1]) ? 0 : 1;
}
