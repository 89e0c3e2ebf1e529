/*
 * Spreads a change of levels over many frames, one per call of Beat. The planning calls give each
 * channel a start, a target and a plan; Beat compares box_ with where the planned channels ought
 * to be, hands out the frame that is furthest off and writes it into box_ at once. Progress comes
 * from the levels still to go, so calls that would make it jump read it first and rebase it
 * afterwards.
 */
#include "console/fade_scheduler.h"

#include <algorithm>
#include <cstdlib>

namespace {

// num / den rounded to the nearest whole number, halves towards the target (up when rising), so
// that a fade by one level moves at its middle whichever way it goes. num >= 0, den > 0.
int Rounded(std::int64_t num, std::int64_t den, bool rising) {
  // 5 / 2 gives 3 when rising and 2 when falling.
  const std::int64_t whole = num / den;
  const std::int64_t rest = num % den;
  const bool up = 2 * rest > den || (2 * rest == den && rising);
  return static_cast<int>(whole + (up ? 1 : 0));
}

}  // namespace

FadeScheduler::FadeScheduler(const ChannelLevels& box_levels) {
  for (std::size_t i = 0; i < box_.size(); ++i) box_[i] = LevelInRange(box_levels[i]);
}

template <typename Fading>
void FadeScheduler::PlanTowards(const ChannelLevels& targets, Fading fading) {
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    ChannelPlan& channel = plans_[i];
    // Asked before the plan is overwritten below, because ChangeTargets decides by the old one.
    const bool along_the_fade = fading(channel);
    channel.start = box_[i];
    channel.target = LevelInRange(targets[i]);
    // An unsure channel gets a plan even at its target, or ResendAll would send nothing for it.
    channel.plan = channel.target == box_[i] && !unsure_[i] ? Plan::kNone
                   : along_the_fade                         ? Plan::kFading
                                                            : Plan::kAtOnce;
  }
}

void FadeScheduler::StartFade(const ChannelLevels& targets, Clock::duration fade_time,
                              Clock::time_point now) {
  start_ = now;
  // With nanosecond ticks 24 hours is 8.64e13, and times 255 about 2.2e16, which fits 64 bits; a
  // negative time becomes zero.
  length_ = std::clamp(fade_time, Clock::duration::zero(), kLongestFade);
  const bool fading = length_ > Clock::duration::zero();
  PlanTowards(targets, [fading](const ChannelPlan&) { return fading; });
  total_ = Remaining();
  base_ = total_ == 0 ? 1.0 : 0.0;
}

void FadeScheduler::ChangeTargets(const ChannelLevels& targets, Clock::time_point now) {
  // Progress and the old end are computed from start_, length_ and the plans, so both are read
  // before those change.
  const double progress = Progress();
  const Clock::time_point end = FadeEnd();
  const bool fade_goes_on = end > now;
  start_ = now;
  length_ = fade_goes_on ? end - now : Clock::duration::zero();
  PlanTowards(targets, [fade_goes_on](const ChannelPlan& channel) {
    return fade_goes_on && channel.plan == Plan::kFading;
  });
  Rebase(progress);
}

FadeScheduler::Clock::duration FadeScheduler::Lead(Clock::time_point now, Clock::duration beat) {
  if (beat <= Clock::duration::zero()) return Clock::duration::zero();
  // A gap of several beats is a pause (the job stopped, the line waited), not a slow beat.
  constexpr int kPauseInBeats = 4;
  constexpr int kMeanOver = 8;
  // With a 25 ms beat, gaps under 100 ms count: a mean of 25 ms and a gap of 65 ms give (25 * 7 +
  // 65) / 8 = 30 ms. After a pause the mean stays, but last_beat_ still moves on.
  if (last_beat_ && now > *last_beat_ && now - *last_beat_ < kPauseInBeats * beat) {
    beats_seen_ = beats_seen_ == Clock::duration::zero()
                      ? now - *last_beat_
                      : (beats_seen_ * (kMeanOver - 1) + (now - *last_beat_)) / kMeanOver;
  }
  last_beat_ = now;
  // The fading channels take turns; one going at once leaves after its frame.
  const auto waiting = std::count_if(plans_.begin(), plans_.end(), [](const ChannelPlan& channel) {
    return channel.plan == Plan::kFading;
  });
  // Ten fading channels at 30 ms a beat give 150 ms of lead.
  return std::max(beat, beats_seen_) * waiting / 2;
}

std::optional<FadeScheduler::Frame> FadeScheduler::Beat(Clock::time_point now,
                                                        Clock::duration beat) {
  const std::int64_t length = length_.count();
  // The lead may aim past the end of the fade; held at length, elapsed makes fading channels go to
  // their exact targets.
  const std::int64_t elapsed =
      std::clamp<std::int64_t>((now + Lead(now, beat) - start_).count(), 0, length);
  // Distances in 1/length of a level (1/1 without a fade time), exact in 64 bits.
  const std::int64_t scale = std::max<std::int64_t>(length, 1);
  std::size_t best = plans_.size();
  // Below any real distance, so that an unsure channel already at its level (distance 0) can still
  // be picked.
  std::int64_t best_distance = -1;
  int best_level = 0;
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    ChannelPlan& channel = plans_[i];
    if (channel.plan == Plan::kNone) continue;
    int level = channel.target;
    std::int64_t distance = std::abs(box_[i] - channel.target) * scale;
    if (channel.plan == Plan::kFading && elapsed < length) {
      // Kept multiplied by length to avoid fractions: a quarter of the way from 0 to 100 it is 25
      // * length, so level is 25 and a box at 20 is 5 * length off.
      const std::int64_t should_be =
          channel.start * length + (channel.target - channel.start) * elapsed;
      level = Rounded(should_be, length, channel.target > channel.start);
      distance = std::abs(box_[i] * length - should_be);
    }
    if (level == box_[i] && !unsure_[i]) {
      // Where it should be; at its target by another road, it is done.
      if (level == channel.target) channel.plan = Plan::kNone;
      continue;
    }
    if (distance > best_distance) {  // strictly: a tie stays with the lower channel
      best = i;
      best_distance = distance;
      best_level = level;
    }
  }
  if (best == plans_.size()) return std::nullopt;
  box_[best] = best_level;
  unsure_[best] = false;
  if (best_level == plans_[best].target) plans_[best].plan = Plan::kNone;
  return Frame{static_cast<int>(best) + 1, best_level};
}

void FadeScheduler::ResendAll(const ChannelLevels& targets, Clock::time_point now) {
  unsure_.fill(true);
  ChangeTargets(targets, now);
}

// There is no rebase here: Remaining leaves the channel out, so its way counts as gone. A later
// ChangeTargets sends it at once, since its plan is no longer kFading.
void FadeScheduler::TakeChannel(int channel, int level) {
  if (channel < 1 || channel > channel_layout::kChannels) return;
  const auto i = static_cast<std::size_t>(channel - 1);
  box_[i] = LevelInRange(level);
  unsure_[i] = false;
  plans_[i].plan = Plan::kNone;
}

void FadeScheduler::SetBoxLevels(const ChannelLevels& levels) {
  const double progress = Progress();
  for (std::size_t i = 0; i < box_.size(); ++i) box_[i] = LevelInRange(levels[i]);
  unsure_.fill(false);
  Rebase(progress);
}

void FadeScheduler::BoxHolds(int channel, int level) {
  if (channel < 1 || channel > channel_layout::kChannels) return;
  const double progress = Progress();
  const auto i = static_cast<std::size_t>(channel - 1);
  box_[i] = LevelInRange(level);
  unsure_[i] = false;
  Rebase(progress);
}

// Progress has to be read before total_ and the plans are cleared. unsure_ stays, so those
// channels still get a frame in the next fade.
void FadeScheduler::Stop() {
  base_ = Progress();
  total_ = 0;
  for (ChannelPlan& channel : plans_) channel.plan = Plan::kNone;
}

bool FadeScheduler::Running() const {
  return std::any_of(plans_.begin(), plans_.end(),
                     [](const ChannelPlan& channel) { return channel.plan != Plan::kNone; });
}

// With base_ at 0.4, 60 levels to go at the rebase and 30 now, gone is 0.5 and the result 0.7.
double FadeScheduler::Progress() const {
  if (total_ == 0) return base_;
  const double gone = 1.0 - static_cast<double>(Remaining()) / static_cast<double>(total_);
  return std::clamp(base_ + (1.0 - base_) * gone, base_, 1.0);
}

void FadeScheduler::Rebase(double progress) {
  base_ = progress;
  total_ = Remaining();
}

std::int64_t FadeScheduler::Remaining() const {
  std::int64_t remaining = 0;
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    if (plans_[i].plan != Plan::kNone) remaining += std::abs(box_[i] - plans_[i].target);
  }
  return remaining;
}
