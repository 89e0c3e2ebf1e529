// One QCoreApplication for the tests of the serial link and of the emulator: the port works on
// a Qt thread. No widgets here; the window's handlers are tested with the window's own main.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
