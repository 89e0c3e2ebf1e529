#pragma once
// Bringing the box from the levels it holds to new ones when the line takes one set-channel
// frame per pacing beat. A fade is linear for each channel, from the level the box held when it
// started to its target, over the fade time. The scheduler has no clock: at each beat the caller
// asks it for the one frame to send then, and it picks the channel whose level on the box is
// furthest from where the fade should have it at that moment (ties go to the lowest channel);
// a channel that is where it should be gets no frame, and a channel's last frame is always its
// exact target. With no fade time every channel goes to its target at once, still one frame a
// beat, the furthest first.
//
// The scheduler keeps what the box holds: every frame it hands out is taken as sent, and
// whatever reaches the box by another road (an operator's move, the box's clear command) is told
// to it. Used on one thread.

#include <chrono>
#include <cstdint>
#include <optional>

#include "console/channel_levels.h"

class FadeScheduler {
 public:
  using Clock = std::chrono::steady_clock;

  // Longer fade times are cut to this, so that the arithmetic stays exact in 64 bits.
  static constexpr Clock::duration kLongestFade = std::chrono::hours(24);

  struct Frame {
    int channel;  // 1..512
    int level;    // 0..255

    friend bool operator==(const Frame&, const Frame&) = default;
  };

  // box_levels: what the box holds now. Nothing is under way.
  explicit FadeScheduler(const ChannelLevels& box_levels);

  // A new fade of every channel from what the box holds now to targets over fade_time, starting
  // at now; it replaces whatever was under way, and channels the operator took come back in. A
  // channel already at its target gets no frame.
  void StartFade(const ChannelLevels& targets, Clock::duration fade_time, Clock::time_point now);

  // The targets changed while the levels stand or fade (the master moved, blackout ended): the
  // channels of a fade still under way go on from where the box stands to their new targets,
  // ending when the fade was to end; every other channel (none fading, finished, taken by the
  // operator) goes to its new target at once. Progress goes on from where it stood.
  void ChangeTargets(const ChannelLevels& targets, Clock::time_point now);

  // The frame to send at the beat now, or nothing when every channel is where it should be. The
  // frame is taken as sent: the box holds its level from here on.
  //
  // beat: the time the caller means to leave between beats (zero: the fade's line at now). With
  // N channels to send, a channel waits about N beats for its next frame, so each frame carries
  // where the fade will be halfway through that wait, and the channels are weighed there: the
  // box is then never more than half a wait's way from the line, ahead or behind. Beats that
  // come later than meant (a loaded machine) lengthen the wait counted.
  std::optional<Frame> Beat(Clock::time_point now, Clock::duration beat = Clock::duration::zero());

  // The box may hold anything (switched off, changed by hand): every channel gets a frame of
  // where it should be, even one the box is taken to hold already, as ChangeTargets plans it
  // towards targets; the channels the box is known to be off first, furthest first, then the
  // others in channel order. Sending, or knowing by another road, makes a channel sure again.
  void ResendAll(const ChannelLevels& targets, Clock::time_point now);

  // The operator set channel to level by the fader's own road (its frame went out there): the
  // box holds level, and the channel leaves what is under way; the operator wins.
  void TakeChannel(int channel, int level);

  // The box holds levels by another road (the clear command, a reconnect putting it back), every
  // channel of them surely. What is under way goes on towards its targets from there.
  void SetBoxLevels(const ChannelLevels& levels);
  // Channel's frame of level went out by another road (a page load sends what the channel
  // holds): the box holds it, and what is under way goes on.
  void BoxHolds(int channel, int level);

  // Stops everything where it stands: no more frames until the next StartFade or ChangeTargets.
  void Stop();

  // Whether some channel still has a frame to come.
  bool Running() const;

  // 0..1: how much of the way from where the box stood to the targets it has gone, for a
  // progress bar. It never goes back: a channel the operator takes counts as arrived, and after
  // Stop it stays where it stood. 1 when nothing was to be done.
  double Progress() const;

  int BoxLevel(int channel) const { return box_[static_cast<std::size_t>(channel - 1)]; }
  const ChannelLevels& BoxLevels() const { return box_; }
  // When the fade under way ends (its start when it has no fade time).
  Clock::time_point FadeEnd() const { return start_ + length_; }

 private:
  enum class Plan : unsigned char {
    kNone,    // no frame to come
    kAtOnce,  // to target, now
    kFading,  // from start to target over the fade
  };
  struct ChannelPlan {
    Plan plan = Plan::kNone;
    int start = 0;
    int target = 0;
  };

  // Plans every channel towards targets from where the box stands: along the fade when fading
  // says so for it, else at once.
  template <typename Fading>
  void PlanTowards(const ChannelLevels& targets, Fading fading);
  // Progress goes on from progress (where it stood before the change), over the way the
  // channels have to go from here.
  void Rebase(double progress);
  // The way the channels with a frame to come still have to go, in levels.
  std::int64_t Remaining() const;
  // How far ahead of now the frame of the beat now is aimed (see Beat).
  Clock::duration Lead(Clock::time_point now, Clock::duration beat);

  ChannelLevels box_;
  // Channels whose level on the box is not known (ResendAll): each gets a frame.
  std::array<bool, channel_layout::kChannels> unsure_{};
  std::array<ChannelPlan, channel_layout::kChannels> plans_{};
  Clock::time_point start_{};
  Clock::duration length_{};
  // Progress: base_ when the present plan began, and the way its channels had to go then.
  double base_ = 1.0;
  std::int64_t total_ = 0;
  // The beats as they came: the last one, and the mean time between recent ones.
  std::optional<Clock::time_point> last_beat_;
  Clock::duration beats_seen_{};
};
