// A kill at any instant leaves the old or the new file whole; and the 512 writes of a clear-all
// stay quick.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "scratch_dir.h"
#include "settings/ini_file.h"

namespace {

using namespace std::chrono_literals;

constexpr int kChannels = 512;
constexpr std::string_view kTongDaoGbk = "\xCD\xA8\xB5\xC0";

std::string ChannelKey(int channel) { return "通道" + std::to_string(channel); }

using ChannelValues = std::array<int, kChannels>;

// The values of a whole file of the 512 channel entries in order, each 0..255; nothing when the
// file is anything else.
std::optional<ChannelValues> ChannelFile(const std::string& bytes) {
  std::string_view rest = bytes;
  const std::string_view header = "[DMXControl]\r\n";
  if (!rest.starts_with(header)) return std::nullopt;
  rest.remove_prefix(header.size());
  ChannelValues values{};
  for (int channel = 1; channel <= kChannels; ++channel) {
    const std::string key = std::string(kTongDaoGbk) + std::to_string(channel) + "=";
    if (!rest.starts_with(key)) return std::nullopt;
    rest.remove_prefix(key.size());
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    int value = 0;
    for (const char c : rest.substr(0, end)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return std::nullopt;
    values[static_cast<std::size_t>(channel - 1)] = value;
    rest.remove_prefix(end + 2);
  }
  if (!rest.empty()) return std::nullopt;
  return values;
}

bool IsWholeChannelFile(const std::string& bytes) { return ChannelFile(bytes).has_value(); }

// Write i of a writer: channel i % 512 + 1 gets i % 256.
void ApplyWrite(unsigned i, ChannelValues& values) {
  values[i % kChannels] = static_cast<int>(i % 256);
}

// Writes for ever, and after each write that returned writes one byte to report_fd.
[[noreturn]] void WriteForEver(const fs::path& file, unsigned first, int report_fd) {
  IniFile ini(file);
  for (unsigned i = first;; ++i) {
    try {
      ini.WriteSettings({{"DMXControl", ChannelKey(static_cast<int>(i % kChannels) + 1),
                          static_cast<int>(i % 256)}});
    } catch (...) {
      ::_exit(1);
    }
    if (::write(report_fd, "w", 1) != 1) ::_exit(2);
  }
}

// Reads until count bytes have come or the pipe ends; only a hang runs out the time.
int ReadReports(int fd, int count, std::chrono::milliseconds timeout) {
  int got = 0;
  char buffer[4096];
  while (count < 0 || got < count) {
    pollfd descriptor{fd, POLLIN, 0};
    const int ready = ::poll(&descriptor, 1, static_cast<int>(timeout.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    const std::size_t want = count < 0 ? sizeof buffer : static_cast<std::size_t>(count - got);
    const ssize_t n = ::read(fd, buffer, std::min(want, sizeof buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int>(n);
  }
  return got;
}

// Each round a writer is killed at a random moment once it has reported some writes. Every
// write it reported is in the file after the kill, and at most one more: the one it was busy
// with may have reached its rename.
TEST(IniCrash, KillAtAnyInstantLeavesAWholeFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  ChannelValues stored;
  stored.fill(255);
  {
    IniFile ini(file);
    for (int channel = 1; channel <= kChannels; ++channel) {
      ini.WriteSettings({{"DMXControl", ChannelKey(channel), 255}});
    }
  }
  ASSERT_EQ(ChannelFile(ReadBytes(file)), stored);

  std::mt19937 generator(12345);
  std::uniform_int_distribution<int> reports_first(1, 20);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int stray_temporaries = 0;
  int writes = 0;
  for (int round = 0; round < 40; ++round) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const unsigned first = static_cast<unsigned>(round) * 7919;
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      ::close(report[0]);
      WriteForEver(file, first, report[1]);
    }
    ::close(report[1]);
    // The kill lands while the writer is writing, not before it has started.
    const int awaited = reports_first(generator);
    ASSERT_EQ(ReadReports(report[0], awaited, 60s), awaited) << "round " << round;
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(generator)));
    ::kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own";
    const int reported = awaited + ReadReports(report[0], -1, 60s);
    ::close(report[0]);
    writes += reported;

    const std::string now = ReadBytes(file);
    const std::optional<ChannelValues> values = ChannelFile(now);
    ASSERT_TRUE(values) << "round " << round << ": a torn file of " << now.size() << " bytes";
    for (int i = 0; i < reported; ++i) ApplyWrite(first + static_cast<unsigned>(i), stored);
    if (*values != stored) {
      ApplyWrite(first + static_cast<unsigned>(reported), stored);
      ASSERT_EQ(*values, stored) << "round " << round << ": a reported write is missing";
    }
    // A kill between creating and renaming the temporary file leaves it; nothing else.
    for (const std::string& name : dir.Names()) {
      if (name == "Config.ini") continue;
      ASSERT_TRUE(name.starts_with("Config.ini.tmp")) << name;
      ++stray_temporaries;
      fs::remove(dir / name);
    }
  }
  std::printf("%d writes reported, %d temporary files left by kills\n", writes, stray_temporaries);
}

TEST(IniWrites, AllChannelsRewrittenOneByOneLeaveAWholeFile) {
  ScratchDir dir;
  const fs::path file = dir / "Config.ini";
  IniFile ini(file);
  for (int value : {0, 255}) {
    for (int channel = 1; channel <= kChannels; ++channel) {
      ini.WriteSettings({{"DMXControl", ChannelKey(channel), value}});
    }
    ASSERT_TRUE(IsWholeChannelFile(ReadBytes(file)));
    EXPECT_EQ(ini.ReadInteger("DMXControl", ChannelKey(kChannels), -1), value);
  }
}

}  // namespace
