// The emulator as a bridge into OLA, against a real olad in the bench's own network namespace:
// how long a change takes from the write of its frame's last byte into the line until a second
// client of olad has it, at the console's fastest pacing (one change every 10 ms), and how many
// changes a second it forwards when they come as fast as the line takes them. At the console's
// pacing every change must arrive once, in order. Unpaced, olad may fall behind, and the bridge
// then drops the oldest waiting changes (right for DMX, where only the latest state matters):
// what must hold there is that the newest change arrives, olad ends with the box's universe,
// every drop is counted, and what does arrive comes in order, each a state the box went through.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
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

// The box's 512 slots (no channel count is sent), all zero until the first change.
using Universe = std::vector<std::uint8_t>;

void Apply(Universe& universe, int i) {
  const ChannelLevel change = ChangeNumber(i);
  universe.at(static_cast<std::size_t>(change.channel - 1)) =
      static_cast<std::uint8_t>(change.level);
}

struct Run {
  std::vector<Clock::time_point> written;
  std::vector<ReceivedUniverse> received;  // after the universe sent on connecting
  std::size_t wrong = 0;   // missing, extra, merged or out of order, change by change
  std::size_t lost = 0;    // written and never arrived
  std::size_t strays = 0;  // arrivals that are no state the box went through after the one before
  Universe box;            // the box's universe after the run
};

// Changes 0 .. count - 1 into a box whose universe was box_before.
Run Changes(EmulatorProcess& emulator, OlaUniverseReader& reader, const Universe& box_before,
            int count, Clock::duration pacing) {
  Run run;
  run.box = box_before;
  const std::size_t before = reader.Received().size();
  for (int i = 0; i < count; ++i) {
    if (!emulator.Write(Change(i))) break;
    run.written.push_back(Clock::now());
    Apply(run.box, i);
    if (pacing > Clock::duration::zero()) std::this_thread::sleep_for(pacing);
  }
  // Every change; or, where some were dropped, until the newest has arrived and nothing more
  // comes. Only a hang runs out the time.
  const std::size_t all_written = before + run.written.size();
  const Clock::time_point give_up = Clock::now() + 60s;
  for (std::size_t seen = 0; !reader.WaitForCount(all_written, 200ms) && Clock::now() < give_up;) {
    const std::vector<ReceivedUniverse> all = reader.Received();
    if (all.size() == seen && all.size() > before && all.back().slots == run.box) break;
    seen = all.size();
  }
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
  run.lost =
      run.written.size() > run.received.size() ? run.written.size() - run.received.size() : 0;
  // Each arrival is the box's universe after some change later than the one the arrival before
  // it showed; the earliest such change is taken.
  Universe state = box_before;
  int next = 0;
  for (const ReceivedUniverse& update : run.received) {
    bool found = false;
    while (!found && next < static_cast<int>(run.written.size())) {
      Apply(state, next++);
      found = state == update.slots;
    }
    if (!found) ++run.strays;
  }
  return run;
}

// The emulator's count of changes dropped, from the line it writes when it ends.
std::optional<std::size_t> DroppedCount(const std::string& errors) {
  const std::string marker = "OLA: ";
  const std::size_t at = errors.rfind(marker);
  std::size_t dropped = 0;
  if (at == std::string::npos ||
      std::sscanf(errors.c_str() + at + marker.size(), "%zu changes dropped", &dropped) != 1) {
    return std::nullopt;
  }
  return dropped;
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

  const Universe at_connect = reader.Received().front().slots;
  const Run paced = Changes(emulator, reader, at_connect, kPacedChanges, kPacing);
  std::vector<double> latency_ms;
  for (std::size_t i = 0; i < std::min(paced.received.size(), paced.written.size()); ++i) {
    latency_ms.push_back(Milliseconds(paced.received[i].time - paced.written[i]));
  }
  const Run burst = Changes(emulator, reader, paced.box, kBurstChanges, Clock::duration::zero());
  const std::optional<Universe> at_olad = FetchOlaUniverse(PrivateOlad::kUniverse);
  const bool ended = emulator.Stop();
  const std::optional<std::size_t> dropped = DroppedCount(emulator.Errors());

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
  // Unpaced, olad may fall behind: what counts is that nothing is lost unnoticed.
  const bool newest_arrived = !burst.received.empty() && burst.received.back().slots == burst.box;
  const bool olad_has_box = at_olad && *at_olad == burst.box;
  const bool counted = dropped && *dropped == paced.lost + burst.lost;
  PrintRow({"OLA: unpaced: the newest change arrives, olad ends with the box's universe",
            std::string(newest_arrived ? "arrives" : "MISSING") + ", " +
                (olad_has_box ? "equal"
                 : at_olad    ? "DIFFERS"
                              : "no answer"),
            "arrives, equal", "-", Met(newest_arrived && olad_has_box)});
  PrintRow({"OLA: unpaced: changes dropped as olad fell behind, all counted",
            std::to_string(burst.lost) + " of " + std::to_string(burst.written.size()) +
                ", counted " + (dropped ? std::to_string(*dropped) : "nothing"),
            "any, each counted", "-", Met(counted)});
  PrintRow({"OLA: unpaced: arrivals out of order, merged or no state of the box",
            std::to_string(burst.strays), "0", "-", Met(burst.strays == 0)});
  if (!dropped) {
    std::fprintf(stderr, "bench-ola: the emulator did not say how many changes it dropped:\n%s\n",
                 emulator.Errors().c_str());
  }
  if (paced.wrong != 0 || median >= kLatencyGoalMs || !newest_arrived || !olad_has_box ||
      !counted || burst.strays != 0) {
    status = 1;
  }
  if (!ended) {
    std::fprintf(stderr, "bench-ola: the emulator did not end cleanly:\n%s\n",
                 emulator.Errors().c_str());
    status = 1;
  }
  return status;
}
