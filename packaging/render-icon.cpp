// Renders the program's SVG icon to a square PNG of a given size, so that the
// hicolor theme gets bitmaps drawn from the one drawing that the window uses.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

namespace {

// Largest icon size worth asking for; anything else is a typing error.
constexpr int kMaxIconSize = 1024;

int usage() {
  std::fputs("usage : korvane-render-icon ICONE.svg TAILLE SORTIE.png\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 4) {
    return usage();
  }
  // The build machine may have no display; the renderer needs none.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);

  bool isNumber = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&isNumber);
  if (!isNumber || size < 1 || size > kMaxIconSize) {
    return usage();
  }

  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "korvane-render-icon : %s n'est pas un SVG lisible\n", argv[1]);
    return 1;
  }
  // A drawing that is not square is centred, not stretched.
  renderer.setAspectRatioMode(Qt::KeepAspectRatio);

  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter, QRectF(0, 0, size, size));
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "korvane-render-icon : impossible d'écrire %s\n", argv[3]);
    return 1;
  }
  return EXIT_SUCCESS;
}
