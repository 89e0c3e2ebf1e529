// The main of the tests that run a JACK server: a /dev/shm of their own first, while the process
// has one thread, then one QApplication for the real window, as for the other window tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "app/console_main.h"
#include "tests/support/jack_server.h"

int main(int argc, char** argv) {
  if (!PrivateJackShm()) {
    std::fprintf(stderr, "JACK tests: no /dev/shm of their own (not root); using the machine's\n");
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  SetUpApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
