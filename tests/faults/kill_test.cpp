// The console killed at any instant while it raises faders and clears all channels: after every
// kill Config.ini is whole, and a start-up after all of them reads it as it stands.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "app/fader.h"
#include "console/settings_keys.h"
#include "settings/ini_file.h"
#include "tests/faults/config_file.h"
#include "tests/faults/helper_process.h"
#include "tests/faults/started_window.h"
#include "tests/settings/scratch_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr int kKills = 200;
// Kills land up to this long after the loop's first action: it writes the file all the time.
constexpr int kLongestRunUs = 30000;

int Scattered(int channel) { return channel * 37 % 256; }

// What a write leaves behind when killed between creating and renaming its temporary file.
bool IsTemporaryOf(const std::string& name, const std::string& file) {
  return name.size() == file.size() + 10 && name.starts_with(file + ".tmp");
}

TEST(KillAtAnyInstant, ConfigStaysWholeAndTheNextStartReadsIt) {
  ScratchDir dir;
  const fs::path config = dir / "Config.ini";
  const std::vector<ConfigEntry> entries = FullConfig(Scattered);
  WriteBytes(config, ConfigBytes(entries));

  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> run_us(0, kLongestRunUs);
  std::string last = ReadBytes(config);
  int changes = 0;
  int temporaries = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    HelperProcess helper({"clear-all-loop", config.string(), std::to_string(kill)});
    ASSERT_TRUE(helper.WaitForLine("ready", 60s)) << "kill " << kill << ": no start-up";
    ASSERT_TRUE(helper.WaitForLine("acted", 60s)) << "kill " << kill << ": the loop is stuck";
    std::this_thread::sleep_for(std::chrono::microseconds(run_us(random)));
    helper.Kill();
    ASSERT_TRUE(WIFSIGNALED(helper.status()) && WTERMSIG(helper.status()) == SIGKILL)
        << "kill " << kill << ": the loop ended on its own, status " << helper.status();

    const std::string now = ReadBytes(config);
    const std::optional<std::string> fault = ConfigFault(now, entries);
    ASSERT_FALSE(fault) << "kill " << kill << ": " << *fault;
    if (now != last) ++changes;
    last = now;
    // Left in place: the next start (the next round) must cope with them.
    temporaries = 0;
    for (const std::string& name : dir.Names()) {
      if (name == "Config.ini") continue;
      // Each clear keeps the picture before it in the looks file, replaced the same way.
      if (name == "Looks.ini" || IsTemporaryOf(name, "Looks.ini")) continue;
      ASSERT_TRUE(IsTemporaryOf(name, "Config.ini")) << "kill " << kill << ": " << name;
      ++temporaries;
    }
  }
  std::printf("%d kills, %d changed the file, %d temporary files left\n", kKills, changes,
              temporaries);

  // A start-up on what the kills left shows the stored page's positions, and stores again.
  FormEnvironment environment;
  environment.list_ports = [] { return QStringList(); };
  environment.config_path = config;
  const StartedWindow started = StartWindow(environment);
  TForm1& form = *started.form;
  IniFile ini(config);
  for (int i = 0; i < TForm1::kFaderCount; ++i) {
    const int channel = form.CurrentPage * TForm1::kFaderCount + i + 1;
    EXPECT_EQ(form.Faders[i]->Position(), ini.ReadInteger("DMXControl", ChannelKey(channel), -1))
        << "channel " << channel;
  }
  const int moved = form.Faders[0]->Position() == 0 ? 1 : 0;
  const std::vector<ShownBox> boxes =
      RunDismissingBoxes([&] { form.Faders[0]->SetPosition(moved); });
  EXPECT_EQ(DescribeBoxes(boxes), "no box");
  EXPECT_EQ(ini.ReadInteger("DMXControl", ChannelKey(form.Faders[0]->Tag()), -1), moved);
}

}  // namespace
