// The emulator as a bridge into OLA, against a real olad in the bench's own network namespace:
// how long a change takes from the write of its frame's last byte into the line until a second
// client of olad has it, at the console's fastest pacing (one change every 10 ms), and how many
// changes a second it forwards when they come as fast as the line takes them. Every change must
// arrive once, in order, in both.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/statistics.h"
#include "bench/table_row.h"
#include "protocol/frames.h"
#include "tools/emulator_process.h"
#include "tools/ola_universe_reader.h"
#include "tools/private_network.h"
#include "tools/private_olad.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kPacedChanges = 1000;
constexpr auto kPacing = 10ms;
constexpr int kBurstChanges = 5000;
constexpr double kLatencyGoalMs = 1.0;
constexpr double kConsoleChangesPerSecond = 100;  // its fastest pacing

// Change i sets a different channel/level pair than the one before.
struct ChannelLevel {
  int channel;
  int level;
};
ChannelLevel ChangeNumber(int i) { return {i % 512 + 1, (i / 512 + i) % 256}; }
// Its frame.
Bytes Change(int i) { return SetChannelFrame(ChangeNumber(i).channel, ChangeNumber(i).level); }

struct Run {
  std::vector<Clock::time_point> written;
  std::vector<ReceivedUniverse> received;  // after the universe sent on connecting
  std::size_t wrong = 0;                   // missing, extra, merged or out of order
};

Run Changes(EmulatorProcess& emulator, OlaUniverseReader& reader, int count,
            Clock::duration pacing) {
  Run run;
  const std::size_t before = reader.Received().size();
  for (int i = 0; i < count; ++i) {
    if (!emulator.Write(Change(i))) break;
    run.written.push_back(Clock::now());
    if (pacing > Clock::duration::zero()) std::this_thread::sleep_for(pacing);
  }
  reader.WaitForCount(before + run.written.size(), 60s);
  std::vector<ReceivedUniverse> all = reader.Received();
  run.received.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
  run.wrong = run.received.size() > run.written.size() ? run.received.size() - run.written.size()
                                                       : run.written.size() - run.received.size();
  for (std::size_t i = 0; i < std::min(run.received.size(), run.written.size()); ++i) {
    const ChannelLevel change = ChangeNumber(static_cast<int>(i));
    if (run.received[i].slots.at(static_cast<std::size_t>(change.channel - 1)) != change.level) {
      ++run.wrong;
    }
  }
  return run;
}

void Skip(const std::string& why) {
  std::fprintf(stderr, "bench-ola: %s\n", why.c_str());
  PrintRow({"OLA bridge", "skipped: " + why, "-", "-", kNoGoal});
}

}  // namespace

int main() {
  const std::string network = EnterPrivateNetwork();
  if (!network.empty()) {
    Skip(network);
    return 0;
  }
  ::signal(SIGPIPE, SIG_IGN);
  PrivateOlad olad;
  if (const std::string why = olad.Start(); !why.empty()) {
    Skip(why);
    return 1;
  }
  OlaUniverseReader reader(PrivateOlad::kUniverse);
  EmulatorProcess emulator(LUMOSET_EMULATOR, {"--ola", std::to_string(PrivateOlad::kUniverse)});
  if (!reader.ready() || !emulator.ready() || !reader.WaitForCount(1, 30s)) {
    Skip("the bridge did not come up: " + emulator.Errors());
    return 1;
  }

  const Run paced = Changes(emulator, reader, kPacedChanges, kPacing);
  std::vector<double> latency_ms;
  for (std::size_t i = 0; i < std::min(paced.received.size(), paced.written.size()); ++i) {
    latency_ms.push_back(Milliseconds(paced.received[i].time - paced.written[i]));
  }
  const Run burst = Changes(emulator, reader, kBurstChanges, Clock::duration::zero());
  const bool ended = emulator.Stop();

  int status = 0;
  if (latency_ms.empty()) {
    Skip("no change arrived");
    return 1;
  }
  const double median = Median(latency_ms);
  PrintRow({"OLA: change into the line -> olad's client, median (1 per 10 ms)",
            Fixed(median, 3) + " ms", "< " + Fixed(kLatencyGoalMs, 0) + " ms",
            Fixed(median / kLatencyGoalMs, 2), Met(median < kLatencyGoalMs)});
  PrintRow({"OLA: same, 99th percentile", Fixed(Percentile(latency_ms, 0.99), 3) + " ms", "-", "-",
            kNoGoal});
  PrintRow({"OLA: changes lost, merged or reordered (" + std::to_string(kPacedChanges) +
                " at 1 per 10 ms)",
            std::to_string(paced.wrong), "0", "-", Met(paced.wrong == 0)});
  if (!burst.received.empty()) {
    const double seconds =
        std::chrono::duration<double>(burst.received.back().time - burst.written.front()).count();
    const double per_second = static_cast<double>(burst.received.size()) / seconds;
    PrintRow({"OLA: changes forwarded per second, " + std::to_string(kBurstChanges) + " unpaced",
              Fixed(per_second, 0) + "/s", ">= " + Fixed(kConsoleChangesPerSecond, 0) + "/s",
              Fixed(per_second / kConsoleChangesPerSecond, 1),
              Met(per_second >= kConsoleChangesPerSecond)});
  }
  PrintRow({"OLA: changes lost, merged or reordered (unpaced)", std::to_string(burst.wrong), "0",
            "-", Met(burst.wrong == 0)});
  if (paced.wrong != 0 || burst.wrong != 0 || median >= kLatencyGoalMs) status = 1;
  if (!ended) {
    std::fprintf(stderr, "bench-ola: the emulator did not end cleanly:\n%s\n",
                 emulator.Errors().c_str());
    status = 1;
  }
  return status;
}
