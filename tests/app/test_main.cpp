#include <gtest/gtest.h>

#include "platform/application.h"

// The window needs an application; the tests run without a
// display, in the program's own application class so that its exception
// report is the one tested.
int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
