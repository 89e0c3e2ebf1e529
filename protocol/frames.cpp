#include "protocol/frames.h"

#include <string>

namespace {

// index + offset with the wrap-around of 32-bit arithmetic (no overflow for any int);
// ByteToHex keeps only the low 8 bits anyway.
int AddWrapping(int index, unsigned offset) {
  return static_cast<int>(static_cast<unsigned>(index) + offset);
}

}  // namespace

std::optional<std::size_t> ParameterCount(std::uint8_t command) {
  switch (command) {
    case command::kSetChannel:
      return 3;
    case command::kChannelCount:
    case command::kBreak:
    case command::kMarkAfterBreak:
      return 1;
    case command::kClearAll:
      return 0;
    default:
      return std::nullopt;
  }
}

// Each builder composes the frame text from its template and converts it with
// HexTextToBytes, the road every outgoing command takes.

Bytes SetChannelFrame(int channel, int level) {
  return HexTextToBytes("AC 25 26 0A " + WordToHex(channel) + ByteToHex(level) + "0D");
}

Bytes ChannelCountFrame(int index) {
  return HexTextToBytes("AC 25 26 0B" + ByteToHex(index) + "0D");
}

Bytes ClearAllFrame() { return HexTextToBytes("AC 25 26 0C 0D"); }

Bytes BreakFrame(int index) {
  return HexTextToBytes("AC 25 26 0E " + ByteToHex(AddWrapping(index, 9)) + "0D");
}

Bytes MarkAfterBreakFrame(int index) {
  return HexTextToBytes("AC 25 26 0F " + ByteToHex(AddWrapping(index, 1)) + "0D");
}
