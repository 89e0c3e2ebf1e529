// One QApplication for all the tests of the real window, offscreen unless told otherwise (also
// while CTest lists the tests at build time).
#include <gtest/gtest.h>

#include <QApplication>

#include "app/console_main.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  SetUpApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
