// The cost of the meter updates that a transformation run makes once per
// record: a setter that changes nothing, a count that stays within its whole
// percent, and one repaint of the main window's meter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "feedback/meter_paint.h"
#include "feedback/tneatometer.h"

namespace {

// The main window's meter, shown: 121 x 25, two inset rings, text in the font
// colour.
struct MainWindowMeter {
  MainWindowMeter() {
    window.resize(600, 200);
    meter = new TNeatoMeter(&window);
    meter->setGeometry(390, 70, 121, 25);
    meter->SetCompleted(0);
    meter->SetPercent(0);
    meter->SetBevelDepth(2);
    meter->SetUseFontColor(true);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
  }
  QWidget window;
  TNeatoMeter* meter = nullptr;
};

void SetterThatChangesNothing(benchmark::State& state) {
  MainWindowMeter shown;
  shown.meter->SetTotal(1'000'000);
  shown.meter->SetCompleted(1234);
  for (auto _ : state) {
    shown.meter->SetCompleted(1234);
    benchmark::DoNotOptimize(shown.meter);
  }
}
BENCHMARK(SetterThatChangesNothing);

void CountWithinItsPercent(benchmark::State& state) {
  MainWindowMeter shown;
  shown.meter->SetTotal(1'000'000'000);
  int32_t count = 0;
  for (auto _ : state) {
    // 10 million counts stay within one percent of this total.
    shown.meter->SetCompleted(count = (count + 1) % 10'000'000);
    benchmark::DoNotOptimize(shown.meter);
  }
}
BENCHMARK(CountWithinItsPercent);

void RepaintMainWindowMeter(benchmark::State& state) {
  MainWindowMeter shown;
  const int before = shown.meter->PaintCount();
  for (auto _ : state) shown.meter->repaint();
  state.counters["paints"] = shown.meter->PaintCount() - before;
}
BENCHMARK(RepaintMainWindowMeter);

void PercentStepOfTheRun(benchmark::State& state) {
  MainWindowMeter shown;
  int32_t count = 0;
  for (auto _ : state) {
    // Each call moves the whole percent, so each one repaints.
    shown.meter->SetCompleted(count = (count + 1) % 100);
  }
}
BENCHMARK(PercentStepOfTheRun);

void ComposeMainWindowMeter(benchmark::State& state) {
  MainWindowMeter shown;
  shown.meter->SetCompleted(42);
  const TMeterPaintState paintState = shown.meter->PaintState();
  for (auto _ : state) benchmark::DoNotOptimize(ComposeMeter(paintState));
}
BENCHMARK(ComposeMainWindowMeter);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
