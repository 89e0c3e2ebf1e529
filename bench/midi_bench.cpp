// The MIDI surface's timing, through a JACK server of the bench's own (dummy driver, 64-frame
// cycles at 48 kHz) and a fader box played on it:
//   - a control change to its frame's last byte at the far end of the line, over the pacing;
//   - a mouse move to its feedback message at the box.
#include <QApplication>
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/console_main.h"
#include "app/midi_setup.h"
#include "app/tform1.h"
#include "bench/bench_config.h"
#include "bench/console_rig.h"
#include "bench/console_scenarios.h"
#include "bench/offscreen_arguments.h"
#include "bench/statistics.h"
#include "bench/table_row.h"
#include "app/fader.h"
#include "tests/support/fader_box.h"
#include "tests/support/jack_server.h"

namespace {

using Clock = ConsoleRig::Clock;
constexpr double kFrameGoalMs = 2.0;     // over the pacing
constexpr double kFeedbackGoalMs = 5.0;  // mouse move to the box
constexpr auto kTimeout = std::chrono::seconds(10);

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
       "< " + Fixed(kFrameGoalMs, 1) + " ms (median)",
       Fixed(median / kFrameGoalMs, 2) + " / " + Fixed(p99 / kFrameGoalMs, 2) + " (median/p99)",
       Met(median < kFrameGoalMs) + " (median)"});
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

}  // namespace

int main(int, char** argv) {
  OffscreenArguments arguments(argv[0]);
  QApplication application(arguments.argc(), arguments.argv());
  SetUpApplication();
  try {
    const JackServer jack(64);
    if (!jack.Ready()) throw std::runtime_error("jackd -d dummy did not start (jackd2 installed?)");
    FaderBox box(RtMidi::UNIX_JACK);
    ConsoleRig rig;
    MidiSetup midi(rig.form(), MidiLink::Api::kJack);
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
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "bench-midi: %s\n", failure.what());
    return 1;
  }
  return 0;
}
