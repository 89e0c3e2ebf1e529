#include "console/beat_sleep.h"

#include <algorithm>
#include <utility>

namespace {

// The lead moves towards a high quantile of the lateness: up a step for a sleep later than the
// lead, down a ninth of it for one that was not, so that about one sleep in ten ends late.
constexpr std::chrono::microseconds kLeadStepUp{18};
constexpr std::chrono::microseconds kLeadStepDown{2};

// Tells the core that this is a wait: a sibling hyperthread gets the cycles.
void RelaxCore() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

BeatSleep::BeatSleep(System system) : system_(std::move(system)) {}

void BeatSleep::SleepUntil(Clock::time_point end) {
  const Clock::time_point now = system_.now();
  if (now >= end) return;
  if (end - now < kShortestLongSleep) {
    system_.sleep_until(end);
    return;
  }
  const Clock::time_point asked = end - lead_;
  system_.sleep_until(asked);
  const Clock::duration late = system_.now() - asked;
  lead_ = late > lead_ ? lead_ + kLeadStepUp : lead_ - kLeadStepDown;
  lead_ = std::clamp<Clock::duration>(lead_, Clock::duration::zero(), kMaxLead);
  while (system_.now() < end) RelaxCore();
}
