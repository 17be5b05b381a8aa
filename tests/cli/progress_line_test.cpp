/*
 * Checks the percentage shown while a table is worked through: its rounding, how often it is drawn
 * and how it is wiped. The line takes its time from a clock that the tests move by hand, and
 * writes to a string stream, so each step can be compared byte for byte without waiting.
 */
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using cli::ProgressClock;

struct FakeClock {
  ProgressClock::time_point now{};
  std::function<ProgressClock::time_point()> Function() {
    // The function refers to this clock, so the clock must outlive the line that calls it.
    return [this] { return now; };
  }
};

TEST(ProgressLine, WholePercent) {
  struct Case {
    int64_t visited, total;
    // Percents are rounded down, so 999 of 1000 is 99, and an empty table counts as done. The last
    // case needs 64 bits: 4'000'000'000 times 100 is far beyond 32.
    int percent;
  } cases[] = {{0, 1000, 0},      {9, 1000, 0}, {10, 1000, 1}, {999, 1000, 99},
               {1000, 1000, 100}, {0, 0, 100},  {1, 3, 33},    {4'000'000'000, 4'294'967'295, 93}};
  for (const Case& c : cases) EXPECT_EQ(cli::WholePercent(c.visited, c.total), c.percent);
}

TEST(ProgressLine, DrawsOnNewPercentsAtMostTenTimesASecond) {
  std::ostringstream out;
  FakeClock clock;
  cli::ProgressLine line(out, "T.DBF", true, clock.Function());
  line.Start(1000);

  clock.now += 50ms;
  line.Update(500);  // too soon after the start: a short table shows nothing
  EXPECT_EQ(out.str(), "");

  // Now 110 ms after the start, time no longer holds the line back. The 50 % of the previous call
  // counts as seen although it was not drawn.
  clock.now += 60ms;
  line.Update(501);  // still 50 %: not drawn again
  EXPECT_EQ(out.str(), "");
  line.Update(510);
  EXPECT_EQ(out.str(), "\rT.DBF : 51 % (510/1000)");

  clock.now += 10ms;
  line.Update(520);  // a new percent, but too soon
  EXPECT_EQ(out.str(), "\rT.DBF : 51 % (510/1000)");

  clock.now += 100ms;
  line.Update(1000);
  EXPECT_EQ(out.str(), "\rT.DBF : 51 % (510/1000)\rT.DBF : 100 % (1000/1000)");

  out.str("");
  line.Clear();
  // The 25 blanks cover the last text drawn, « T.DBF : 100 % (1000/1000) », without its carriage
  // return.
  EXPECT_EQ(out.str(), "\r" + std::string(25, ' ') + "\r");
  out.str("");
  line.Clear();  // nothing left to wipe
  EXPECT_EQ(out.str(), "");
}

// A line shown once a second: what it leaves on the stream by the time it
// goes away.
TEST(ProgressLine, WhatItLeavesOnceItGoesAway) {
  struct Case {
    const char* name;
    bool shown;
    std::string label;
    int64_t total;
    int64_t updates;
    std::string written;
  } cases[] = {
      {"a disabled line writes nothing", false, "T.DBF", 10, 10, ""},
      {"a line is wiped when it goes away", true, "T", 2, 1, "\rT : 50 % (1/2)\r" + std::string(14, ' ') + "\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    FakeClock clock;
    {
      // The inner block ends the line's life before the stream is compared, so the wiping is
      // included.
      cli::ProgressLine line(out, c.label, c.shown, clock.Function());
      line.Start(c.total);
      for (int64_t visited = 1; visited <= c.updates; ++visited) {
        clock.now += 1s;
        line.Update(visited);
      }
    }
    EXPECT_EQ(out.str(), c.written);
  }
}

}  // namespace
