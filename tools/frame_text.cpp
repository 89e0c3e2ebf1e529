#include "tools/frame_text.h"

#include "protocol/frames.h"

std::string DescribeFrame(const DecodedFrame& frame) {
  const Bytes& p = frame.parameters;
  switch (frame.command) {
    case command::kSetChannel:
      return "set channel " + std::to_string(p[0] << 8 | p[1]) + " to " + std::to_string(p[2]);
    case command::kChannelCount:
      switch (p[0]) {
        case 0:
          return "channel count 96";
        case 1:
          return "channel count 256";
        case 2:
          return "channel count 512";
        default:
          return "channel count code " + ByteToHex(p[0]);
      }
    case command::kClearAll:
      return "clear all";
    case command::kBreak:
      return "break " + std::to_string(p[0] * 10) + " us";
    case command::kMarkAfterBreak:
      return "mark after break " + std::to_string(p[0] * 10) + " us";
    default:
      return "command " + ByteToHex(frame.command);
  }
}
