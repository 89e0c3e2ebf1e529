/*
 * Walks a byte stream as a state machine, one stage per part of a WebSocket frame, after skipping
 * the HTTP head that precedes them. All progress is kept in members, so a frame may be split
 * between calls to Feed at any byte.
 */
#include "remote/control_frame_counter.h"

int ControlFrameCounter::Feed(std::string_view bytes) {
  static constexpr std::string_view kHeadEnd = "\r\n\r\n";
  int control_frames = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    switch (stage_) {
      case Stage::kHandshake:
        // A mismatching '\r' may itself begin the ending, so it counts as one match rather than
        // none.
        handshake_matched_ = byte == static_cast<unsigned char>(kHeadEnd[handshake_matched_])
                                 ? handshake_matched_ + 1
                                 : (byte == '\r' ? 1 : 0);
        if (handshake_matched_ == 4) stage_ = Stage::kFirstByte;
        break;
      case Stage::kFirstByte:
        if ((byte & 0x08) != 0) ++control_frames;  // opcodes 0x8..0xF
        stage_ = Stage::kLength;
        break;
      case Stage::kLength: {
        const int length = byte & 0x7F;  // the server's frames carry no mask
        payload_left_ = 0;
        if (length == 126 || length == 127) {
          extended_left_ = length == 126 ? 2 : 8;
          stage_ = Stage::kExtendedLength;
        } else {
          payload_left_ = static_cast<std::uint64_t>(length);
          stage_ = payload_left_ > 0 ? Stage::kPayload : Stage::kFirstByte;
        }
        break;
      }
      case Stage::kExtendedLength:
        // Lengths arrive high byte first: 0x01 then 0x00 gives 256. This relies on payload_left_
        // being zeroed in kLength.
        payload_left_ = (payload_left_ << 8) | byte;
        if (--extended_left_ == 0) stage_ = payload_left_ > 0 ? Stage::kPayload : Stage::kFirstByte;
        break;
      case Stage::kPayload: {
        const std::uint64_t available = bytes.size() - i;
        const std::uint64_t skipped = available < payload_left_ ? available : payload_left_;
        payload_left_ -= skipped;
        // One less, because the loop adds one: at i = 4 with 3 bytes left, i becomes 6 and the
        // next byte read is 7. skipped is at least 1 here, since kPayload is entered only with
        // bytes left.
        i += static_cast<std::size_t>(skipped) - 1;
        if (payload_left_ == 0) stage_ = Stage::kFirstByte;
        break;
      }
    }
  }
  return control_frames;
}
