#include "midi/message_parser.h"

namespace {

constexpr std::uint8_t kSysExStart = 0xF0;
constexpr std::uint8_t kSysExEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;

// Data bytes after a status byte.
int DataLength(std::uint8_t status) {
  switch (status & 0xF0) {
    case 0xC0:  // program change
    case 0xD0:  // channel pressure
      return 1;
    case 0xF0:
      switch (status) {
        case 0xF1:  // time code quarter frame
        case 0xF3:  // song select
          return 1;
        case 0xF2:  // song position
          return 2;
        default:
          return 0;
      }
    default:
      return 2;
  }
}

}  // namespace

MidiBytes BytesOf(const MidiMessage& message) {
  std::uint8_t kind = 0xB0;
  if (message.kind == MidiMessage::Kind::kNoteOn) kind = 0x90;
  if (message.kind == MidiMessage::Kind::kNoteOff) kind = 0x80;
  return {static_cast<std::uint8_t>(kind | (message.channel & 0x0F)),
          static_cast<std::uint8_t>(message.number & 0x7F),
          static_cast<std::uint8_t>(message.value & 0x7F)};
}

std::vector<MidiMessage> MessageParser::Feed(std::span<const std::uint8_t> bytes) {
  std::vector<MidiMessage> out;
  for (const std::uint8_t byte : bytes) FeedByte(byte, out);
  return out;
}

void MessageParser::FeedByte(std::uint8_t byte, std::vector<MidiMessage>& out) {
  if (byte >= kFirstRealTime) return;  // leaves running status and any message in progress alone
  if (byte & 0x80) {
    in_sysex_ = byte == kSysExStart;
    have_ = 0;
    if (byte >= 0xF0) {
      // System common and SysEx end running status; their data is read over below.
      status_ = byte == kSysExStart || byte == kSysExEnd ? 0 : byte;
      expected_ = status_ != 0 ? DataLength(byte) : 0;
      if (expected_ == 0) status_ = 0;
      return;
    }
    status_ = byte;
    expected_ = DataLength(byte);
    return;
  }
  if (in_sysex_ || status_ == 0) return;
  data_[have_++] = byte;
  if (have_ < expected_) return;
  have_ = 0;
  const int channel = status_ & 0x0F;
  switch (status_ & 0xF0) {
    case 0xB0:
      out.push_back({MidiMessage::Kind::kControlChange, channel, data_[0], data_[1]});
      break;
    case 0x90:
      out.push_back({data_[1] == 0 ? MidiMessage::Kind::kNoteOff : MidiMessage::Kind::kNoteOn,
                     channel, data_[0], data_[1]});
      break;
    case 0x80:
      out.push_back({MidiMessage::Kind::kNoteOff, channel, data_[0], data_[1]});
      break;
    default:
      break;
  }
  // A system common message has no running status.
  if (status_ >= 0xF0) status_ = 0;
}
