/*
 * Checks the order in which port names are listed and how a fresh list replaces the one held
 * before. SortPortNames sorts in place; ListSerialPorts fills its target from a source, either one
 * passed in by the test or the machine itself, and the result must already be in that order.
 */
#include <gtest/gtest.h>

#include <optional>

#include "serial/port_discovery.h"
#include "serial/port_name_order.h"
#include "tests/support/test_names.h"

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

// Digits compare as text, so COM10 comes before COM2 because 1 sorts before 2. Case does not
// affect the order, but the names keep their spelling.
INSTANTIATE_TEST_SUITE_P(
    Table, PortNameOrderTest,
    ::testing::Values(Case{{"COM2", "COM10", "COM1"}, {"COM1", "COM10", "COM2"}},
                      Case{{"com3", "COM1", "Com2"}, {"COM1", "Com2", "com3"}},
                      Case{{"COM1", "COM1"}, {"COM1", "COM1"}},
                      Case{{"ttyUSB0", "ttyS1", "ttyACM0"}, {"ttyACM0", "ttyS1", "ttyUSB0"}},
                      Case{{}, {}}));

struct SourceCase {
  const char* what;
  // An empty list and nullopt differ: the first says there are no ports and clears the target, the
  // second leaves the target as it was.
  std::optional<QStringList> listed;  // what the system gives; nullopt: no complete list
  QStringList target;                 // afterwards; it held "ttyOLD" before
};

class ListSerialPortsTest : public ::testing::TestWithParam<SourceCase> {};

TEST_P(ListSerialPortsTest, ReplacesTargetWithTheSortedList) {
  const SourceCase& row = GetParam();
  // Starting with an entry shows whether the target is replaced, appended to or left alone.
  QStringList target = {"ttyOLD"};
  ListSerialPorts(target, [&row] { return row.listed; });
  EXPECT_EQ(target, row.target);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ListSerialPortsTest,
    ::testing::Values(
        SourceCase{"Sorted",
                   QStringList{"ttyUSB1", "COM10", "ttyS0", "com2", "COM1", "ttyACM0"},
                   {"COM1", "COM10", "com2", "ttyACM0", "ttyS0", "ttyUSB1"}},
        SourceCase{"DuplicatesKept", QStringList{"COM2", "COM1", "COM2"}, {"COM1", "COM2", "COM2"}},
        SourceCase{"NoPorts", QStringList{}, {}},
        SourceCase{"NoListKeepsTheTarget", std::nullopt, {"ttyOLD"}}),
    NameFromWhat());

// The machine's list is read, never opened; whatever it holds replaces the target, in order.
TEST(MachinePortsTest, ReplacesTargetWithSortedNames) {
  QStringList ports = {"stale entry that is no port"};
  ListSerialPorts(ports);
  EXPECT_FALSE(ports.contains("stale entry that is no port"));
  // The machine's ports are not known beforehand, so the list is compared with a sorted copy of
  // itself. With no ports, both are empty and the test still holds.
  QStringList sorted = ports;
  SortPortNames(sorted);
  EXPECT_EQ(ports, sorted);
}

}  // namespace
