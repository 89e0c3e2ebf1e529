// The emulator's --ola options: values taken as given, nonsense refused with a message naming it.
#include "tools/ola_options.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Feeds lists of command-line words to TakeOlaOption and checks either the options they fill in or
// the exact message that refuses them. Parse builds an argv from the words, walks it until the
// first refusal and returns both results, so a test can look at whichever it needs. The last test
// calls TakeOlaOption directly, because Parse expects its words to be OLA options.
struct Parsed {
  OlaOptions options;
  std::string error;
};

Parsed Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "dmx-interface-emulator");
  // argv points into the strings of words, so the program name has to be inserted before these
  // pointers are taken.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  Parsed parsed;
  const int argc = static_cast<int>(argv.size());
  // TakeOlaOption moves i onto the value it uses: for --ola 7 it goes from 1 to 2, and ++i then
  // reaches the next option at 3.
  for (int i = 1; i < argc && parsed.error.empty(); ++i) {
    // True means the option was recognised, even if its value is refused; only error tells of a
    // refusal.
    EXPECT_TRUE(TakeOlaOption(argc, argv.data(), i, parsed.options, parsed.error)) << argv[i];
  }
  return parsed;
}

TEST(OlaOptionsTest, TakesUniverseHostAndPort) {
  const Parsed parsed = Parse(
      {"--ola", "7", "--ola-host", "lights.local", "--ola-port", "9100", "--ola-refresh", "250"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.refresh, std::chrono::milliseconds(250));
  EXPECT_EQ(parsed.options.universe, 7u);
  EXPECT_EQ(parsed.options.address.host, "lights.local");
  EXPECT_EQ(parsed.options.address.port, 9100);
}

TEST(OlaOptionsTest, DefaultsToOladOnThisMachine) {
  const Parsed parsed = Parse({"--ola", "0"});
  ASSERT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.universe, 0u);
  EXPECT_EQ(parsed.options.address.Text(), "127.0.0.1:9010");
  EXPECT_EQ(parsed.options.refresh, std::chrono::seconds(1));
}

TEST(OlaOptionsTest, RefusesNonsenseNamingIt) {
  // The numbers sit just outside their ranges: 0 and 65536 around 1..65535, 24 and 2001 around
  // 25..2000. 4294967296 is 2^32, one more than 32 bits can hold.
  const struct {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--ola"}, "--ola needs a value"},
      {{"--ola", "one"}, "--ola takes a universe number, not one"},
      {{"--ola", "-1"}, "--ola takes a universe number, not -1"},
      {{"--ola", "4294967296"}, "--ola takes a universe number, not 4294967296"},
      {{"--ola", "1x"}, "--ola takes a universe number, not 1x"},
      {{"--ola-port", "0"}, "--ola-port takes a port number 1..65535, not 0"},
      {{"--ola-port", "65536"}, "--ola-port takes a port number 1..65535, not 65536"},
      {{"--ola-host", ""}, "--ola-host needs a host name or address"},
      {{"--ola-refresh"}, "--ola-refresh needs a value"},
      {{"--ola-refresh", "24"}, "--ola-refresh takes milliseconds 25..2000, not 24"},
      {{"--ola-refresh", "2001"}, "--ola-refresh takes milliseconds 25..2000, not 2001"},
      {{"--ola-refresh", "1s"}, "--ola-refresh takes milliseconds 25..2000, not 1s"},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Parse(test.words).error, test.error) << test.words.back();
  }
}

TEST(OlaOptionsTest, LeavesOtherOptionsAlone) {
  std::string word = "--log";
  char* argv[] = {word.data(), word.data()};
  int index = 1;
  OlaOptions options;
  std::string error;
  EXPECT_FALSE(TakeOlaOption(2, argv, index, options, error));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(options.universe);
}

}  // namespace
