// libFuzzer target for the streaming frame decoder.
//
// The first input byte seeds the chunk sizes; the rest is the byte stream. The stream is decoded
// in one chunk, byte by byte and in chunks of pseudo-random sizes; all three must agree with
// each other and with a whole-buffer reference decoder, and every frame must be valid and mean
// a command.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "protocol/frame_command.h"
#include "protocol/frame_decoder.h"
#include "protocol/frames.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// The frames found, as their raw bytes one after the other and the length of each (the
// command and parameters follow from the raw bytes, and IsValidFrame checks they do).
struct Outcome {
  Bytes raw;
  std::vector<std::size_t> lengths;
  std::size_t skipped = 0;
  std::size_t bad = 0;
  std::size_t pending = 0;
  bool operator==(const Outcome&) const = default;
};

bool IsValidFrame(const DecodedFrame& frame) {
  const Bytes& raw = frame.raw;
  if (raw.size() < 5 || raw[0] != 0xAC || raw[1] != 0x25 || raw[2] != 0x26) return false;
  const std::optional<std::size_t> count = ParameterCount(raw[3]);
  if (!count || raw.size() != 5 + *count || raw.back() != 0x0D) return false;
  if (frame.command != raw[3]) return false;
  return frame.parameters == Bytes(raw.begin() + 4, raw.end() - 1);
}

template <typename NextSize>
Outcome Decode(std::span<const std::uint8_t> stream, NextSize next_size) {
  FrameDecoder decoder;
  Outcome outcome;
  std::size_t offset = 0;
  std::size_t raw_bytes = 0;
  while (true) {
    const std::size_t size = std::min(next_size(), stream.size() - offset);
    const std::vector<DecodedFrame> frames = decoder.Feed(stream.subspan(offset, size));
    offset += size;
    for (const DecodedFrame& frame : frames) {
      Check(IsValidFrame(frame));
      Check(CommandOf(frame).has_value());  // every frame the decoder yields means a command
      raw_bytes += frame.raw.size();
      outcome.raw.insert(outcome.raw.end(), frame.raw.begin(), frame.raw.end());
      outcome.lengths.push_back(frame.raw.size());
    }
    // Bounded memory and exact accounting after every chunk.
    Check(decoder.pending_bytes() < FrameDecoder::kMaxFrameLength);
    Check(raw_bytes + decoder.skipped_bytes() + decoder.pending_bytes() == offset);
    Check(decoder.frames() == outcome.lengths.size());
    Check(decoder.bad_frames() <= decoder.skipped_bytes());
    if (offset == stream.size()) break;
  }
  outcome.skipped = decoder.skipped_bytes();
  outcome.bad = decoder.bad_frames();
  outcome.pending = decoder.pending_bytes();
  return outcome;
}

// The same rules over the whole buffer at once: at each position either a whole valid frame
// starts there (take it), or the rest of the buffer is a prefix of one (pending), or the byte is
// skipped; a header followed by an unknown code or a wrong terminator counts as a bad frame.
Outcome Reference(std::span<const std::uint8_t> s) {
  Outcome outcome;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t left = s.size() - i;
    static constexpr std::uint8_t kHeader[3] = {0xAC, 0x25, 0x26};
    bool header = true;
    for (std::size_t k = 0; k < 3 && k < left; ++k) header = header && s[i + k] == kHeader[k];
    if (!header) {
      ++outcome.skipped;
      ++i;
      continue;
    }
    if (left <= 3) {
      outcome.pending = left;
      break;
    }
    const std::optional<std::size_t> count = ParameterCount(s[i + 3]);
    if (!count) {
      ++outcome.bad;
      ++outcome.skipped;
      ++i;
      continue;
    }
    const std::size_t length = 5 + *count;
    if (left < length) {
      outcome.pending = left;
      break;
    }
    if (s[i + length - 1] != 0x0D) {
      ++outcome.bad;
      ++outcome.skipped;
      ++i;
      continue;
    }
    outcome.raw.insert(outcome.raw.end(), s.begin() + i, s.begin() + i + length);
    outcome.lengths.push_back(length);
    i += length;
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint32_t seed = data[0] * 2654435761u + 1;
  // The decoder's state is under 8 bytes, so a longer stream finds nothing a shorter one
  // cannot; the cap keeps the executions per second up.
  constexpr std::size_t kMaxStream = 512;
  const std::span<const std::uint8_t> stream(data + 1, std::min(size - 1, kMaxStream));

  const Outcome whole = Decode(stream, [&] { return stream.size(); });
  const Outcome one_by_one = Decode(stream, [] { return std::size_t{1}; });
  const Outcome random_chunks = Decode(stream, [&] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<std::size_t>((seed >> 16) % 11);  // 0..10, empty chunks included
  });
  Check(one_by_one == whole);
  Check(random_chunks == whole);
  Check(Reference(stream) == whole);

  // The frames found, decoded again on their own, come back whole, without garbage.
  const Outcome again =
      Decode(std::span<const std::uint8_t>(whole.raw), [&] { return whole.raw.size(); });
  Check(again.raw == whole.raw && again.lengths == whole.lengths && again.skipped == 0 &&
        again.bad == 0 && again.pending == 0);
  return 0;
}
