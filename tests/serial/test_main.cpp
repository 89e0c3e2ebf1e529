// One QCoreApplication for all the serial-link tests: the port works on a Qt thread. No widgets
// here; the window's serial handlers are tested with the window's own main.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
