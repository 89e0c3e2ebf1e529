#include <gtest/gtest.h>

#include "serial/port_discovery.h"
#include "serial/port_name_order.h"

namespace {

struct Case {
  QStringList given;
  QStringList sorted;
};

class PortNameOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(PortNameOrderTest, TextOrderIgnoringCaseKeepingDuplicates) {
  QStringList names = GetParam().given;
  SortPortNames(names);
  EXPECT_EQ(names, GetParam().sorted);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PortNameOrderTest,
    ::testing::Values(Case{{"COM2", "COM10", "COM1"}, {"COM1", "COM10", "COM2"}},
                      Case{{"com3", "COM1", "Com2"}, {"COM1", "Com2", "com3"}},
                      Case{{"COM1", "COM1"}, {"COM1", "COM1"}},
                      Case{{"ttyUSB0", "ttyS1", "ttyACM0"}, {"ttyACM0", "ttyS1", "ttyUSB0"}},
                      Case{{}, {}}));

// The machine's list is read, never opened; whatever it holds replaces the target, in order.
TEST(ListSerialPortsTest, ReplacesTargetWithSortedNames) {
  QStringList ports = {"stale entry that is no port"};
  ListSerialPorts(ports);
  EXPECT_FALSE(ports.contains("stale entry that is no port"));
  QStringList sorted = ports;
  SortPortNames(sorted);
  EXPECT_EQ(ports, sorted);
}

}  // namespace
