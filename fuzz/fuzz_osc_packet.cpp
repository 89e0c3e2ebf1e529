// Any datagram from the network against the OSC parser: nothing may crash or hang, and every
// command it hands on is within the console's ranges and is asked for again, exactly, by the
// message the console itself would send for it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "osc/feedback_encoder.h"
#include "osc/osc_wire.h"
#include "osc/packet_parser.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool In(int value, int end) { return value >= 0 && value < end; }

void CheckCommand(const OscCommand& command) {
  if (const auto* m = std::get_if<OscMoveFader>(&command)) {
    Check(In(m->fader_index, 16) && In(m->position, 256));
  } else if (const auto* c = std::get_if<OscMoveChannel>(&command)) {
    Check(In(c->channel_index, 512) && In(c->position, 256));
  } else if (const auto* p = std::get_if<OscShowPage>(&command)) {
    Check(In(p->page, 32));
  } else if (const auto* s = std::get_if<OscStepPage>(&command)) {
    Check(s->direction == 1 || s->direction == -1);
  } else if (const auto* master = std::get_if<OscSetMaster>(&command)) {
    Check(In(master->permille, 1001));
  } else if (const auto* look = std::get_if<OscRecallLook>(&command)) {
    Check(In(look->look_index, 999));
    Check(!look->fade_millis || In(*look->fade_millis, 3600 * 1000 + 1));
  }
  // The message the console would send to ask for it reads back as the same command.
  OscPacketParser again;
  const std::vector<OscCommand> back =
      again.Parse(EncodeOscMessage(OscFeedbackEncoder().MessageFor(command)));
  Check(back.size() == 1 && back[0] == command);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  OscPacketParser parser;
  const std::vector<OscCommand> commands = parser.Parse(std::span(data, size));
  Check(commands.size() <= OscPacketParser::kMaxCommands);
  // Every message is either a command, a release, or one refusal: never more than bytes allow.
  Check(commands.size() + parser.Refusals().Total() <= size / 4 + 1);
  for (const OscCommand& command : commands) CheckCommand(command);
  return 0;
}
