// One QApplication for all the tests of the real window, offscreen unless told otherwise (also
// while CTest lists the tests at build time).
#include <gtest/gtest.h>

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/console_main.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Per-user files (the remote's key) go to a folder of this run's own, never the user's.
  QTemporaryDir user_configuration;
#ifdef Q_OS_WIN
  QStandardPaths::setTestModeEnabled(true);
#else
  qputenv("XDG_CONFIG_HOME", user_configuration.path().toLocal8Bit());
#endif
  QApplication application(argc, argv);
  SetUpApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
