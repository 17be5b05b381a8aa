#pragma once

#include <memory>

#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include "feedback/tneatometer.h"

// A meter on a shown window, settled so that only repaints asked for from now
// on reach its paint counter.
struct ShownMeter {
  ShownMeter() {
    window.resize(300, 100);
    meter = new TNeatoMeter(&window);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
    seen = meter->PaintCount();
  }

  // Paints since the previous call.
  int TakePaints() {
    const int paints = meter->PaintCount() - seen;
    seen = meter->PaintCount();
    return paints;
  }

  QWidget window;
  TNeatoMeter* meter = nullptr;
  int seen = 0;
};
