// A stored port found again after the device was plugged in anew.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "midi/port_name_match.h"
#include "tests/support/test_names.h"

namespace {

// Runs a table of port lists and stored names through FindPort, one parameterised test per row,
// and compares the index it returns.
struct FindCase {
  std::string what;
  std::vector<std::string> listed;
  std::string wanted;
  // Zero-based place in listed; nullopt means no match, so 0 stays a real result, as in the jack
  // row.
  std::optional<std::size_t> found;
};

// Stored "... MIDI 1 20:0" must match "... MIDI 1 24:0" at index 1, as only the trailing ALSA
// address differs, but not "... MIDI 2 24:1". "Port 12:30" against "Port 12:31" keeps the match
// from ignoring just any number pair at a name's end.
const std::vector<FindCase> kFindCases = {
    {"same name",
     {"a:x", "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0"},
     "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0",
     1},
    {"alsa client number changed on replug",
     {"Midi Through:Midi Through Port-0 14:0", "nanoKONTROL2:nanoKONTROL2 MIDI 1 24:0"},
     "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0",
     1},
    {"another port of the device is not it",
     {"nanoKONTROL2:nanoKONTROL2 MIDI 2 24:1"},
     "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0",
     std::nullopt},
    {"jack names have no address", {"box:out"}, "box:out", 0},
    {"gone", {"other:out"}, "box:out", std::nullopt},
    {"nothing stored", {"box:out"}, "", std::nullopt},
    {"a name ending in a time is whole", {"Port 12:30"}, "Port 12:31", std::nullopt},
};

class FindPortTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPortTest, Index) {
  EXPECT_EQ(FindPort(GetParam().listed, GetParam().wanted), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Names, FindPortTest, ::testing::ValuesIn(kFindCases), NameFromWhat());

}  // namespace
