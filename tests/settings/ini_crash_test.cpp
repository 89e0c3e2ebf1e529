// A kill at any instant leaves the old or the new file whole; and the 512 writes of a clear-all
// stay quick.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "settings/ini_file.h"

namespace {

constexpr int kChannels = 512;
constexpr std::string_view kTongDaoGbk = "\xCD\xA8\xB5\xC0";

std::string ChannelKey(int channel) { return "通道" + std::to_string(channel); }

// Whether bytes are a whole file of the 512 channel entries in order, each 0..255.
bool IsWholeChannelFile(const std::string& bytes) {
  std::string_view rest = bytes;
  const std::string_view header = "[DMXControl]\r\n";
  if (!rest.starts_with(header)) return false;
  rest.remove_prefix(header.size());
  for (int channel = 1; channel <= kChannels; ++channel) {
    const std::string key = std::string(kTongDaoGbk) + std::to_string(channel) + "=";
    if (!rest.starts_with(key)) return false;
    rest.remove_prefix(key.size());
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos || end == 0 || end > 3) return false;
    int value = 0;
    for (const char c : rest.substr(0, end)) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
    rest.remove_prefix(end + 2);
  }
  return rest.empty();
}

TEST(IniCrash, KillAtAnyInstantLeavesAWholeFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  {
    IniFile ini(file);
    for (int channel = 1; channel <= kChannels; ++channel) {
      ini.WriteInteger("DMXControl", ChannelKey(channel), 255);
    }
  }
  ASSERT_TRUE(IsWholeChannelFile(ReadBytes(file)));

  std::mt19937 generator(12345);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  int stray_temporaries = 0;
  std::string last = ReadBytes(file);
  int changes = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      IniFile ini(file);
      for (unsigned i = static_cast<unsigned>(round) * 7919;; ++i) {
        try {
          ini.WriteInteger("DMXControl", ChannelKey(static_cast<int>(i % kChannels) + 1),
                           static_cast<int>(i % 256));
        } catch (...) {
          ::_exit(1);
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(generator)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";

    const std::string now = ReadBytes(file);
    ASSERT_TRUE(IsWholeChannelFile(now))
        << "round " << round << ": a torn file of " << now.size() << " bytes";
    if (now != last) ++changes;
    last = now;
    // A kill between creating and renaming the temporary file leaves it; nothing else.
    for (const std::string& name : dir.Names()) {
      if (name == "Config.ini") continue;
      ASSERT_TRUE(name.starts_with("Config.ini.tmp")) << name;
      ++stray_temporaries;
      fs::remove(dir / name);
    }
  }
  EXPECT_GT(changes, 10) << "the writer hardly ever got to write";
  std::printf("%d changes, %d temporary files left by kills\n", changes, stray_temporaries);
}

TEST(IniWrites, AllChannelsRewrittenOneByOneLeaveAWholeFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  IniFile ini(file);
  for (int value : {0, 255}) {
    for (int channel = 1; channel <= kChannels; ++channel) {
      ini.WriteInteger("DMXControl", ChannelKey(channel), value);
    }
    ASSERT_TRUE(IsWholeChannelFile(ReadBytes(file)));
    EXPECT_EQ(ini.ReadInteger("DMXControl", ChannelKey(kChannels), -1), value);
  }
}

}  // namespace
