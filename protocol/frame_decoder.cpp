#include "protocol/frame_decoder.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "protocol/frames.h"

namespace {

constexpr std::uint8_t kHeader[3] = {0xAC, 0x25, 0x26};
constexpr std::uint8_t kTerminator = 0x0D;
constexpr std::size_t kCommandOffset = 3;
constexpr std::size_t kParametersOffset = 4;

enum class Verdict {
  kMore,      // the bytes so far can start a frame; need the next one
  kGarbage,   // not a header: the first byte is garbage
  kBadFrame,  // header followed by an unknown code or a missing terminator
  kComplete,  // a whole, valid frame
};

// Judges byte i of a candidate frame whose bytes 0..i-1 have already passed.
Verdict Check(const Bytes& candidate, std::size_t i) {
  const std::uint8_t byte = candidate[i];
  if (i < kCommandOffset) return byte == kHeader[i] ? Verdict::kMore : Verdict::kGarbage;
  const std::optional<std::size_t> count = ParameterCount(candidate[kCommandOffset]);
  if (!count) return Verdict::kBadFrame;
  const std::size_t terminator_at = kParametersOffset + *count;
  if (i < terminator_at) return Verdict::kMore;  // a parameter: any value, 0D and AC included
  return byte == kTerminator ? Verdict::kComplete : Verdict::kBadFrame;
}

}  // namespace

std::vector<DecodedFrame> FrameDecoder::Feed(std::span<const std::uint8_t> chunk) {
  std::vector<DecodedFrame> completed;
  // pending_ always holds a prefix of a possible frame, so it stays shorter than
  // kMaxFrameLength. Each new byte is judged against it; when the candidate is rejected, only
  // its first byte is dropped and the rest is judged again from its start, because a real
  // header may begin anywhere after that first byte.
  const std::uint8_t* next = chunk.data();
  const std::uint8_t* const end = chunk.data() + chunk.size();
  while (next != end) {
    if (pending_.empty()) {
      // Between frames: everything up to the next AC is garbage.
      const std::uint8_t* const header = std::find(next, end, kHeader[0]);
      skipped_bytes_ += static_cast<std::size_t>(header - next);
      next = header;
      if (next == end) break;
    }
    pending_.push_back(*next++);
    std::size_t i = pending_.size() - 1;
    while (i < pending_.size()) {
      switch (Check(pending_, i)) {
        case Verdict::kMore:
          ++i;
          break;
        case Verdict::kComplete: {
          DecodedFrame frame;
          frame.command = pending_[kCommandOffset];
          frame.parameters.assign(pending_.begin() + kParametersOffset, pending_.end() - 1);
          frame.raw = pending_;
          pending_.clear();
          completed.push_back(std::move(frame));
          ++frames_;
          i = 0;
          break;
        }
        case Verdict::kBadFrame:
          ++bad_frames_;
          [[fallthrough]];
        case Verdict::kGarbage:
          pending_.erase(pending_.begin());
          ++skipped_bytes_;
          i = 0;
          break;
      }
    }
  }
  return completed;
}
