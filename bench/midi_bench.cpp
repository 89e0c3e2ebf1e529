// The MIDI surface's timing, through a JACK server of the bench's own (dummy driver, 64-frame
// cycles at 48 kHz) and a fader box played on it:
//   - a control change to its frame's last byte at the far end of the line, over the pacing;
//   - a mouse move to its feedback message at the box;
//   - a flood of control changes (1000 a second over the sixteen faders): the longest time the
//     window's event loop went without a turn, and the flood's last move to its frame.
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/console_main.h"
#include "app/fader.h"
#include "app/surface_hosts.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "midi/fader_scale.h"
#include "midi/window/midi_setup.h"
#include "protocol/frame_decoder.h"
#include "tests/support/fader_box.h"
#include "tests/support/jack_server.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr double kFrameGoalMs = 2.0;     // over the pacing
constexpr double kFeedbackGoalMs = 5.0;  // mouse move to the box
constexpr double kStallGoalMs = 50.0;    // the event loop's longest wait during a flood
constexpr auto kTimeout = std::chrono::seconds(10);
constexpr int kFloodRate = 1000;  // messages a second
constexpr int kFloodMessages = 2000;
constexpr int kFloods = 3;

QString Listed(const QStringList& names, const QString& part) {
  for (const QString& name : names) {
    if (name.contains(part)) return name;
  }
  return {};
}

template <typename Done>
void PumpUntil(Done done, const char* what) {
  const auto deadline = Clock::now() + kTimeout;
  while (!done()) {
    if (Clock::now() > deadline) throw std::runtime_error(std::string("timed out: ") + what);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
}

void MeasureControlChangeToFrame(ConsoleRig& rig, FaderBox& box, int moves) {
  std::vector<Clock::time_point> played;
  const std::size_t first_byte = rig.BytesArrived();
  for (int i = 0; i < moves; ++i) {
    const unsigned char value = static_cast<unsigned char>(i % 2 == 0 ? 127 : 0);
    played.push_back(Clock::now());
    box.Play({0xB0, 0, value});
    const std::size_t want = first_byte + (i + 1) * kSetChannelFrameBytes;
    PumpUntil([&] { return rig.BytesArrived() >= want; }, "frame of a control change");
    // The rest of the event loop's pass after the move (the repaint of the fader and the log),
    // which the console's loop runs at once: left for later, it would run when the next control
    // change has come, and be counted as its delay.
    QCoreApplication::processEvents();
    // A pause of one delay: every move pays the whole pacing, as in the frame path.
    std::this_thread::sleep_for(std::chrono::milliseconds(kBenchPacingMs));
  }
  const std::vector<Clock::time_point> arrivals =
      rig.FrameArrivals(first_byte, kSetChannelFrameBytes, static_cast<std::size_t>(moves));
  std::vector<double> over_ms;
  for (int i = 0; i < moves; ++i) {
    over_ms.push_back(Milliseconds(arrivals[i] - played[i]) - kBenchPacingMs);
  }
  const double median = Median(over_ms);
  const double p99 = Percentile(over_ms, 0.99);
  PrintRow(
      {"MIDI control change to frame over 10 ms pacing (" + std::to_string(moves) + ")",
       "median " + Fixed(median, 3) + " ms, p99 " + Fixed(p99, 3) + " ms",
       "< " + Fixed(kFrameGoalMs, 1) + " ms (median and p99)",
       Fixed(median / kFrameGoalMs, 2) + " / " + Fixed(p99 / kFrameGoalMs, 2) + " (median/p99)",
       Met(median < kFrameGoalMs) + " (median), " + Met(p99 < kFrameGoalMs) + " (p99)"});
}

void MeasureMouseMoveToFeedback(ConsoleRig& rig, FaderBox& box, int moves) {
  Fader* fader = rig.form().ScrollBars[5];
  std::vector<double> latency_ms;
  for (int i = 0; i < moves; ++i) {
    box.Forget();
    const Clock::time_point start = Clock::now();
    fader->SetPosition(i % 2 == 0 ? 0 : 255);  // what a drag does to the fader
    PumpUntil([&] { return !box.HeardAt().empty(); }, "feedback of a mouse move");
    latency_ms.push_back(Milliseconds(box.HeardAt().front() - start));
  }
  const double median = Median(latency_ms);
  PrintRow(
      {"Mouse move to MIDI feedback (" + std::to_string(moves) + ")",
       "median " + Fixed(median, 3) + " ms, p99 " + Fixed(Percentile(latency_ms, 0.99), 3) + " ms",
       "< " + Fixed(kFeedbackGoalMs, 1) + " ms (median)",
       Fixed(median / kFeedbackGoalMs, 2) + " (median)", Met(median < kFeedbackGoalMs)});
}

// The level of each channel's last set-channel frame on the line (-1: none), and when it came.
struct LastFrames {
  std::array<int, 512> level;
  std::array<Clock::time_point, 512> at;
};

LastFrames LastFramesOf(const std::vector<ReceivedChunk>& chunks) {
  LastFrames last{};
  last.level.fill(-1);
  FrameDecoder decoder;
  for (const ReceivedChunk& chunk : chunks) {
    for (const DecodedFrame& frame : decoder.Feed(chunk.bytes)) {
      if (frame.command != 0x0A || frame.parameters.size() != 3) continue;
      const int channel = frame.parameters[0] << 8 | frame.parameters[1];
      if (channel < 1 || channel > 512) continue;
      last.level[channel - 1] = frame.parameters[2];
      last.at[channel - 1] = chunk.time;
    }
  }
  return last;
}

// What the flood's message i sets its fader to: sweeps that end apart from one round to the next.
int FloodValue(int i, int round) { return (i / 16 * 7 + round * 31 + i % 16) % 128; }

struct FloodFigures {
  double longest_stall_ms = 0;
  double last_move_to_frame_ms = 0;
};

// A box's sixteen faders all moving at once, faster than the pacing takes them, while the event
// loop runs as it does in the console: a 1 ms timer notes every turn the loop gets.
FloodFigures Flood(ConsoleRig& rig, FaderBox& box, MidiLink& link, int round) {
  std::array<int, 16> last_value{};
  for (int i = 0; i < kFloodMessages; ++i) {
    last_value[i % 16] = FloodValue(i, round);
  }
  const std::uint64_t received_before = link.MessagesReceived();
  std::atomic<bool> played{false};
  Clock::time_point last_played;
  const Clock::time_point start = Clock::now();
  std::thread player([&] {
    for (int i = 0; i < kFloodMessages; ++i) {
      std::this_thread::sleep_until(start +
                                    std::chrono::microseconds(1'000'000LL * i / kFloodRate));
      box.Play({0xB0, static_cast<unsigned char>(i % 16),
                static_cast<unsigned char>(FloodValue(i, round))});
    }
    last_played = Clock::now();
    played = true;
  });

  QEventLoop loop;
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  ticks.setInterval(1);
  Clock::time_point previous_turn = start;
  Clock::time_point next_look = start;
  double longest_ms = 0;
  bool settled = false;
  bool timed_out = false;
  Clock::time_point settled_at;
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest_ms = std::max(longest_ms, Milliseconds(now - previous_turn));
    previous_turn = now;
    if (now < next_look) return;
    next_look = now + std::chrono::milliseconds(20);
    if (now - start > kTimeout + std::chrono::seconds(kFloodMessages / kFloodRate)) {
      timed_out = true;
      loop.quit();
      return;
    }
    if (!played || link.MessagesReceived() < received_before + kFloodMessages) return;
    const LastFrames last = LastFramesOf(rig.Chunks());
    Clock::time_point latest = start;
    for (int f = 0; f < 16; ++f) {
      if (last.level[f] != 255 - PositionOfMidiValue(last_value[f])) return;
      latest = std::max(latest, last.at[f]);
    }
    settled = true;
    settled_at = latest;
    loop.quit();
  });
  ticks.start();
  loop.exec();
  ticks.stop();
  player.join();
  if (timed_out || !settled) throw std::runtime_error("the flood's last positions did not arrive");
  return {longest_ms, Milliseconds(settled_at - last_played)};
}

void MeasureFlood(ConsoleRig& rig, FaderBox& box, MidiLink& link) {
  std::vector<double> stalls;
  std::vector<double> latencies;
  for (int round = 0; round < kFloods; ++round) {
    const FloodFigures figures = Flood(rig, box, link, round);
    stalls.push_back(figures.longest_stall_ms);
    latencies.push_back(figures.last_move_to_frame_ms);
    std::fprintf(stderr, "flood %d: longest stall %.1f ms, last move to frame %.1f ms\n", round,
                 figures.longest_stall_ms, figures.last_move_to_frame_ms);
  }
  const double worst = *std::max_element(stalls.begin(), stalls.end());
  const std::string floods = std::to_string(kFloods) + " x " + std::to_string(kFloodMessages) +
                             " at " + std::to_string(kFloodRate) + "/s on 16 faders";
  PrintRow({"MIDI flood (" + floods + "): event loop's longest stall",
            "worst " + Fixed(worst, 1) + " ms, median " + Fixed(Median(stalls), 1) + " ms",
            "<= " + Fixed(kStallGoalMs, 0) + " ms (worst)", Fixed(worst / kStallGoalMs, 2),
            Met(worst <= kStallGoalMs)});
  PrintRow({"MIDI flood (" + floods + "): last control change to its frame",
            "median " + Fixed(Median(latencies), 1) + " ms, worst " +
                Fixed(*std::max_element(latencies.begin(), latencies.end()), 1) + " ms",
            kNoGoal, kNoGoal, kNoGoal});
}

}  // namespace

int main(int, char** argv) {
  PrivateJackShm();  // while there is one thread; the machine's /dev/shm where it cannot be had
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    const JackServer jack(64);
    if (!jack.Ready()) throw std::runtime_error("jackd -d dummy did not start (jackd2 installed?)");
    FaderBox box(RtMidi::UNIX_JACK);
    ConsoleRig rig;
    MidiSetup midi(MidiSetupHostOf(rig.form()), MidiLink::Api::kJack);
    midi.Link().Select(Listed(midi.Link().Inputs(), QStringLiteral("FaderBoxOut")),
                       Listed(midi.Link().Outputs(), QStringLiteral("FaderBoxIn")));
    if (!midi.Link().InputOpen() || !midi.Link().OutputOpen()) {
      throw std::runtime_error("the fader box's ports did not open");
    }
    // Until the input connection carries (it takes effect some cycles after it is made).
    const auto before = midi.Link().MessagesReceived();
    PumpUntil(
        [&] {
          box.Play({0xBF, 119, 0});
          QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
          return midi.Link().MessagesReceived() > before;
        },
        "connection");
    MeasureControlChangeToFrame(rig, box, 300);
    MeasureMouseMoveToFeedback(rig, box, 300);
    MeasureFlood(rig, box, midi.Link());
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-midi: %s\n", failure.what());
    return 1;
  }
  return 0;
}
