// Shows a balloon window for each position over a grid window on the real
// display, then saves what the screen shows: balloon_live OUTPUT.png
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <memory>
#include <vector>

#include "balloon/balloon_globals.h"
#include "balloon/balloon_startup.h"
#include "balloon/system_hint_settings.h"
#include "balloon/tballoonbase.h"
#include "balloon/tballoonwindow.h"

namespace {

// Lines every 8 pixels make it easy to see whether the background behind a balloon is shifted or
// stale.
class GridWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 233, 216));
    painter.setPen(QColor(120, 150, 200));
    for (int x = 0; x < width(); x += 8) painter.drawLine(x, 0, x, height());
    for (int y = 0; y < height(); y += 8) painter.drawLine(0, y, width(), y);
  }
};

// Set up as a hint window does for one showing.
class LiveBalloon : public TBalloonWindow {
 public:
  LiveBalloon(const TBalloonSettings* settings, TBalloonPosition position) {
    FSettings = settings;
    FPosition = position;
    FFillColor = 8454143;
    FBorderColor = clWindowFrame;
    // The font must be in place before SetCaption(), which sizes the window with it.
    SetCanvasFont(*DefaultHintFont);
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) return 2;
  // Both startups come after the application object and before the first settings object, and are
  // destroyed in the reverse order.
  SystemHintSettingsStartup hints;
  BalloonStartup balloons;
  TBalloonBase shaded(nullptr);
  TBalloonBase solid(nullptr);
  solid.SetShadowStyle(ssSolid);
  solid.SetShape(bsRectangle);

  GridWindow grid;
  grid.setWindowFlags(Qt::FramelessWindowHint);
  grid.setGeometry(0, 0, 800, 300);
  grid.show();

  // Declared after the two settings objects, so the balloons are destroyed first and their
  // settings pointers stay valid.
  std::vector<std::unique_ptr<LiveBalloon>> shown;
  const TBalloonPosition positions[] = {bpAboveLeft, bpAboveRight, bpBelowLeft, bpBelowRight};
  // The delay lets the event loop paint the grid first, since a balloon copies what the screen
  // shows beneath it.
  QTimer::singleShot(500, [&] {
    // The first four are shaded, the rest solid. For i = 5 the column is 1 and the row is 1, which
    // gives bpAboveRight at (208, 150).
    for (int i = 0; i < 8; ++i) {
      const TBalloonBase& settings = i < 4 ? shaded : solid;
      auto balloon = std::make_unique<LiveBalloon>(settings.SettingsBlock(), positions[i % 4]);
      balloon->SetCaption(QStringLiteral("Choisissez le champ des numéros de téléphone"));
      balloon->move(10 + (i % 4) * 198, 10 + (i / 4) * 140);
      balloon->show();
      QApplication::processEvents();
      shown.push_back(std::move(balloon));
    }
  });
  // Runs a second after the balloons appear and grabs the area the grid covers. The exit code is 0
  // when the picture was saved, 1 when not, and 2 when no file name was given.
  QTimer::singleShot(1500, [&] {
    const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 800, 300);
    const bool saved = screen.save(QString::fromLocal8Bit(argv[1]));
    QApplication::exit(saved ? 0 : 1);
  });
  return app.exec();
}
