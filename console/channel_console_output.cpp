// The output stage of the channel console: looks recalled with a fade, blackout and the grand
// master. One FadeScheduler knows what the box holds and picks each beat's frame; the console's
// positions (shown, stored) follow the recall's frames, and the master and blackout touch only
// what the box gets.
#include <algorithm>
#include <utility>
#include <vector>

#include "console/channel_console.h"
#include "console/pacing.h"
#include "protocol/frames.h"
#include "settings/look_names.h"

namespace {

constexpr std::size_t IndexOf(int channel) { return static_cast<std::size_t>(channel - 1); }

}  // namespace

std::optional<int> ChannelConsole::BoxLevelOf(int position) const {
  if (output_.blackout) return std::nullopt;
  return MasteredLevel(LevelOfPosition(position), output_.master_percent);
}

int ChannelConsole::RestorePositionOf(int position) const {
  const std::optional<int> level = BoxLevelOf(PositionInTravel(position));
  return level ? kMaxLevel - *level : channel_layout::kRestPosition;
}

// One reading of the store, the first time the stage needs the channels.
ChannelPositions& ChannelConsole::Live() const {
  if (!live_) {
    const std::vector<int> stored = store_.ReadAllPositions();
    ChannelPositions live{};
    for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
      const std::size_t i = IndexOf(channel);
      const int fader_index = FaderShowing(current_page_, channel);
      if (fader_index >= 0) {
        live[i] = positions_[static_cast<std::size_t>(fader_index)];
      } else {
        live[i] = i < stored.size() ? PositionInTravel(stored[i]) : channel_layout::kRestPosition;
      }
    }
    live_ = live;
  }
  return *live_;
}

// Until the stage is first used the box is taken to hold what the console shows, as the
// put-back after a reconnect leaves it.
FadeScheduler& ChannelConsole::Scheduler() const {
  if (!scheduler_) {
    ChannelLevels levels{};
    const ChannelPositions& live = Live();
    for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = LevelOfPosition(live[i]);
    scheduler_.emplace(BoxLevelsOf(levels, output_));
  }
  return *scheduler_;
}

ChannelPositions ChannelConsole::LivePositions() const { return Live(); }

ChannelLevels ChannelConsole::BoxTargets() const {
  const ChannelPositions& live = Live();
  ChannelLevels levels{};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    levels[i] = LevelOfPosition(recall_target_[i] != kNoTarget ? recall_target_[i] : live[i]);
  }
  return BoxLevelsOf(levels, output_);
}

void ChannelConsole::AimScheduler() { Scheduler().ChangeTargets(BoxTargets(), clock_.Now()); }

void ChannelConsole::RestoreOutput(const OutputState& output) {
  output_ = {MasterInRange(output.master_percent), output.blackout};
  scheduler_.reset();
  Tell([&](ConsoleObserver& o) { o.OutputChanged(output_, nullptr); });
}

// A page load sends the level its channel already holds and leaves it in the job; any other
// move is the operator's, and takes the channel out of it.
void ChannelConsole::MovedByFader(int channel, int position, std::optional<int> level_sent) {
  if (live_) (*live_)[IndexOf(channel)] = position;
  if (!scheduler_) return;
  if (loading_page_) {
    if (level_sent) scheduler_->BoxHolds(channel, *level_sent);
    return;
  }
  recall_target_[IndexOf(channel)] = kNoTarget;
  scheduler_->TakeChannel(channel, level_sent.value_or(0));
}

// A channel the page does not show moves as its fader would, the live picture following.
bool ChannelConsole::SetChannel(int channel, int position, const void* origin) {
  if (channel < 1 || channel > channel_layout::kChannels ||
      !IsPageAvailable((channel - 1) / channel_layout::kFadersPerPage)) {
    return false;
  }
  if (MoveChannel(channel, position, origin)) return true;
  position = PositionInTravel(position);
  if (Live()[IndexOf(channel)] == position) return true;
  SendAndStore(channel, position);
  return true;
}

void ChannelConsole::FollowChannel(int channel, int position) {
  Live()[IndexOf(channel)] = position;
  const int fader_index = FaderShowing(current_page_, channel);
  if (fader_index < 0) return;
  int& shown = positions_[static_cast<std::size_t>(fader_index)];
  if (shown == position) return;
  shown = position;
  Tell([&](ConsoleObserver& o) { o.FaderMoved(fader_index, channel, position, recall_origin_); });
}

std::exception_ptr ChannelConsole::StoreInJob(int channel, int position) {
  try {
    store_.WritePosition(channel, position);
  } catch (...) {
    if (!job_failure_raised_) {
      job_failure_raised_ = true;
      return std::current_exception();
    }
  }
  return nullptr;
}

void ChannelConsole::Recall(const ChannelPositions& look, std::chrono::milliseconds fade_time,
                            const void* origin) {
  const ChannelPositions& live = Live();
  for (std::size_t i = 0; i < look.size(); ++i) {
    const int target = PositionInTravel(look[i]);
    recall_target_[i] = target != live[i] ? target : kNoTarget;
  }
  recalling_ = true;
  recall_origin_ = origin;
  job_failure_raised_ = false;
  Scheduler().StartFade(BoxTargets(), fade_time, clock_.Now());
  const double progress = scheduler_->Progress();
  Tell([&](ConsoleObserver& o) { o.FadeProgress(progress, true); });
  StartOutputJob();
}

void ChannelConsole::EndRecall() {
  recall_target_.fill(kNoTarget);
  if (!recalling_) return;
  recalling_ = false;
  const double progress = Scheduler().Progress();
  Tell([&](ConsoleObserver& o) { o.FadeProgress(progress, false); });
}

void ChannelConsole::StopFade(const void* /*origin*/) {
  if (!recalling_) return;
  Scheduler().Stop();
  EndRecall();
  // What the master or a release still owes the box goes on.
  AimScheduler();
  StartOutputJob();
}

void ChannelConsole::SetBlackout(bool on, const void* origin) {
  if (on == output_.blackout) return;
  Scheduler();  // made for the box as it was
  output_.blackout = on;
  if (on) {
    sink_.Send(ClearAllFrame());
    BoxCleared();
  }
  Tell([&](ConsoleObserver& o) { o.OutputChanged(output_, origin); });
  AimScheduler();
  StartOutputJob();
}

void ChannelConsole::SetMaster(int master_percent, const void* origin) {
  master_percent = MasterInRange(master_percent);
  if (master_percent == output_.master_percent) return;
  Scheduler();
  output_.master_percent = master_percent;
  Tell([&](ConsoleObserver& o) { o.OutputChanged(output_, origin); });
  AimScheduler();
  StartOutputJob();
}

void ChannelConsole::SendAllAgain(const void* /*origin*/) {
  Scheduler();
  if (output_.blackout) {
    PaceFrame();
    sink_.Send(ClearAllFrame());
    BoxCleared();
    return;
  }
  scheduler_->ResendAll(BoxTargets(), clock_.Now());
  StartOutputJob();
}

void ChannelConsole::BoxCleared() {
  if (scheduler_) scheduler_->SetBoxLevels(ChannelLevels{});
}

// Whatever the stage was doing (a recall, a release, a master change) stops: the clear puts the
// box and every channel at 0.
std::exception_ptr ChannelConsole::KeepBeforeClear() {
  if (scheduler_) scheduler_->Stop();
  EndRecall();
  if (output_timer_ != nullptr) output_timer_->Stop();
  if (looks_ == nullptr) return nullptr;
  try {
    looks_->SaveLook(kBeforeClearLookName, Live());
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

// Without a timer the job runs here to its end; a store failing on the way is raised once,
// after the last frame.
void ChannelConsole::StartOutputJob() {
  if (in_step_) return;
  if (output_timer_ != nullptr) {
    if (!output_timer_->IsActive()) output_timer_->Start(0, [this] { OutputStep(); });
    return;
  }
  std::exception_ptr failure;
  for (;;) {
    try {
      if (!OutputStep()) break;
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// The channels left take their looks in one store.
void ChannelConsole::FinishRecall() {
  std::vector<std::pair<int, int>> positions;
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    const int target = recall_target_[IndexOf(channel)];
    if (target == kNoTarget) continue;
    recall_target_[IndexOf(channel)] = kNoTarget;
    FollowChannel(channel, target);
    positions.emplace_back(channel, target);
  }
  std::exception_ptr failure;
  if (!positions.empty()) {
    try {
      store_.WritePositions(positions);
    } catch (...) {
      if (!job_failure_raised_) {
        job_failure_raised_ = true;
        failure = std::current_exception();
      }
    }
  }
  EndRecall();
  if (failure) std::rethrow_exception(failure);
}

// One beat: the pacing wait, then the frame the scheduler picks for that moment. The channel's
// position follows when the frame is the recall's: its target when the frame reaches it, else
// the position the master makes that level of, on the way there.
bool ChannelConsole::OutputStep() {
  if (!scheduler_ || in_step_) return false;
  in_step_ = true;
  struct StepEnd {
    bool& in_step;
    ~StepEnd() { in_step = false; }
  } step_end{in_step_};
  if (!scheduler_->Running()) {
    if (output_timer_ != nullptr) output_timer_->Stop();
    if (recalling_) FinishRecall();
    return false;
  }
  PaceFrame();
  const std::optional<FadeScheduler::Frame> frame =
      scheduler_->Beat(clock_.Now(), std::chrono::milliseconds(PacingDelayMs()));
  std::exception_ptr failure;
  if (frame) {
    sink_.Send(SetChannelFrame(frame->channel, frame->level));
    const std::size_t i = IndexOf(frame->channel);
    const int target = recall_target_[i];
    if (target != kNoTarget) {
      int position = target;
      if (frame->level == MasteredLevel(LevelOfPosition(target), output_.master_percent)) {
        recall_target_[i] = kNoTarget;
      } else {
        const int master = output_.master_percent;
        const int level = master == 0 ? LevelOfPosition(Live()[i])
                                      : (frame->level * kFullMasterPercent + master / 2) / master;
        const int from = Live()[i];
        position = std::clamp(kMaxLevel - LevelInRange(level), std::min(from, target),
                              std::max(from, target));
      }
      FollowChannel(frame->channel, position);
      failure = StoreInJob(frame->channel, position);
    }
  }
  if (recalling_) {
    const double progress = scheduler_->Progress();
    Tell([&](ConsoleObserver& o) { o.FadeProgress(progress, true); });
  }
  if (failure) std::rethrow_exception(failure);
  return true;
}
