#include "tools/interface_state.h"

#include "protocol/frames.h"

void InterfaceState::Apply(const DecodedFrame& frame) {
  const Bytes& p = frame.parameters;
  switch (frame.command) {
    case command::kSetChannel: {
      const int channel = p[0] << 8 | p[1];
      if (channel < 1 || channel > kChannels) return Reject();
      levels_[static_cast<std::size_t>(channel - 1)] = p[2];
      return;
    }
    case command::kChannelCount: {
      static constexpr int kCounts[] = {96, 256, 512};
      if (p[0] > 2) return Reject();
      channel_count_ = kCounts[p[0]];
      return;
    }
    case command::kClearAll:
      levels_.fill(0);
      return;
    case command::kBreak:
      if (p[0] < 9 || p[0] > 17) return Reject();
      break_us_ = p[0] * 10;
      return;
    case command::kMarkAfterBreak:
      if (p[0] < 1 || p[0] > 7) return Reject();
      mark_after_break_us_ = p[0] * 10;
      return;
    default:
      return Reject();
  }
}
