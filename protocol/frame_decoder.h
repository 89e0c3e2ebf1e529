#pragma once
// Streaming inverse of the frame builders, for the interface emulator and the tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/hex.h"

struct DecodedFrame {
  std::uint8_t command = 0;
  Bytes parameters;  // 0, 1 or 3 bytes, by command
  Bytes raw;         // the whole frame as received

  bool operator==(const DecodedFrame&) const = default;
};

class FrameDecoder {
 public:
  // Takes the next chunk of the byte stream (a frame may be split over any number of chunks)
  // and returns the frames it completed, in order.
  std::vector<DecodedFrame> Feed(std::span<const std::uint8_t> chunk);

  // Bytes thrown away so far: garbage before a header, frames with an unknown command code
  // or without their 0D terminator.
  std::size_t skipped_bytes() const { return skipped_bytes_; }
  // Frames given up on (unknown command or missing terminator).
  std::size_t bad_frames() const { return bad_frames_; }
  std::size_t frames() const { return frames_; }
  // Bytes held back as the start of a frame not yet complete (always fewer than
  // kMaxFrameLength). Bytes fed = raw bytes of the frames yielded + skipped + pending.
  std::size_t pending_bytes() const { return pending_.size(); }

  // The longest frame (set channel): header, code, three parameters, terminator.
  static constexpr std::size_t kMaxFrameLength = 8;

 private:
  Bytes pending_;
  std::size_t skipped_bytes_ = 0;
  std::size_t bad_frames_ = 0;
  std::size_t frames_ = 0;
};
