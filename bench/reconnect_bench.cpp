// A pulled cable put back: the device comes back under the same link while the port is open.
// Measures the time from the device being back to the lamp lit, and the restore of the box
// (line settings, then the lit channels) against its floor, frames x pacing.
//
//   bench-reconnect
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/console_main.h"
#include "app/handler_guard.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "console/settings_keys.h"
#include "protocol/frame_decoder.h"
#include "serial/reconnect_watch.h"
#include "settings/ini_file.h"
#include "tests/support/scratch_directory.h"
#include "tools/device_link.h"
#include "tools/line_recorder.h"
#include "tools/pseudo_terminal.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace keys = settings_keys;

constexpr int kLitChannels = 64;
constexpr int kRuns = 16;

// One life of the device: a new pseudo-terminal, the link that leads to it and a recorder of what
// arrives. The order of the members matters: link needs line.path() and recorder reads line, so
// line is built first and destroyed last.
struct Box {
  explicit Box(const std::string& link_path) : link(link_path, line.path()), recorder(line) {}
  // The body runs before the members are destroyed, so recording ends while the line still exists.
  ~Box() { recorder.Stop(); }
  PseudoTerminal line;
  DeviceLink link;
  LineRecorder recorder;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the window's events until done; throws after a minute.
template <typename Done>
void RunUntil(Done done) {
  QElapsedTimer watchdog;
  watchdog.start();
  while (!done()) {
    if (watchdog.elapsed() > 60'000) throw std::runtime_error("the console did not recover");
    // This returns when nothing is pending, so done is polled in a tight loop and a change is
    // noticed with little delay. The minute is counted afresh for each call.
    QApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

}  // namespace

int main(int, char** argv) {
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    const ScratchDirectory directory("bench-reconnect");
    const std::filesystem::path config = directory.path() / "Config.ini";
    const std::string link_path = (directory.path() / "box").string();
    WriteBenchConfig(config);
    // With index -1 here and an empty port list below, the link path is the one thing that names
    // the device. It stays the same while the terminal behind it changes from run to run.
    IniFile(config).WriteSettings(
        {{keys::kConnect, keys::kPortIndex, -1}, {keys::kConnect, keys::kPortName, link_path}});
    for (int channel = 1; channel <= kLitChannels; ++channel) {
      // Channels 8, 16 and so on up to 64 x 8 = 512, spread over the whole range. Each adds one
      // frame to the restore counted below.
      IniFile(config).WriteSettings({{keys::kDmxControl, ChannelKey(channel * 8), 0}});
    }
    auto box = std::make_unique<Box>(link_path);
    FormEnvironment environment;
    environment.list_ports = [] { return QStringList(); };
    environment.config_path = config;
    TForm1 form(std::move(environment));
    RunHandler(&form, [&] { form.FormCreate(); });
    form.show();

    // Three frames of line settings and one for each lit channel: 3 + 64 = 67 frames, so the floor
    // is 67 x 10 = 670 ms.
    const std::size_t frames = 3 + kLitChannels;
    const double floor_ms = static_cast<double>(frames) * kBenchPacingMs;
    // The fixed seed gives the same pauses each time the bench is run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause_ms(0, 2 * ReconnectWatch::kIntervalMs);
    std::vector<double> to_lamp_ms;
    std::vector<double> restore_ratio;
    for (int run = 0; run < kRuns; ++run) {
      box.reset();
      // The lamp has to go out first. Otherwise the later wait for a lit lamp would end at once on
      // the state left from before.
      RunUntil([&] { return form.ImageOn->isHidden(); });
      // The device comes back at any moment of the watch's beat.
      const Clock::time_point away = Clock::now();
      const auto pause = std::chrono::milliseconds(pause_ms(random));
      RunUntil([&] { return Clock::now() - away >= pause; });
      const Clock::time_point back = Clock::now();
      box = std::make_unique<Box>(link_path);
      RunUntil([&] { return !form.ImageOn->isHidden(); });
      const Clock::time_point lit = Clock::now();
      RunUntil([&] {
        // A new decoder reads the whole record from its start on each poll, so no frame is counted
        // twice and one split between chunks counts once it is complete. The recorder came with
        // the new box, so bytes of earlier runs are not in it.
        FrameDecoder decoder;
        return decoder.Feed(box->recorder.AllBytes()).size() >= frames;
      });
      const std::vector<ReceivedChunk> chunks = box->recorder.Chunks();
      to_lamp_ms.push_back(Ms(lit - back));
      // The restore runs from the lamp to the last recorded chunk. An end 700 ms after the lamp
      // gives 700 / 670 = 1.045, inside the goal of 1.10.
      restore_ratio.push_back(Ms(chunks.back().time - lit) / floor_ms);
    }
    const double lamp = Median(to_lamp_ms);
    const double ratio = Median(restore_ratio);
    std::fprintf(stderr, "reconnect: %d runs, to lamp median %.1f ms max %.1f ms\n", kRuns, lamp,
                 Percentile(to_lamp_ms, 1.0));
    PrintRow({"Reconnect: device back to lamp lit (median of " + std::to_string(kRuns) + ")",
              Fixed(lamp, 0) + " ms",
              "looks every " + std::to_string(ReconnectWatch::kIntervalMs) + " ms", "-",
              Met(lamp <= ReconnectWatch::kIntervalMs)});
    PrintRow({"Reconnect: box put back, " + std::to_string(frames) + " frames (median)",
              Fixed(ratio * floor_ms, 0) + " ms",
              std::to_string(frames) + " x 10 = " + Fixed(floor_ms, 0) + " ms",
              Fixed(ratio, 3) + " (goal <= 1.10)", Met(ratio <= 1.10)});
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-reconnect: %s\n", failure.what());
    return 1;
  }
  return 0;
}
