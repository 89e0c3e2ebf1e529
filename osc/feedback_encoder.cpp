/*
 * Turns console state and commands into OSC messages, with levels, lights, the page and the master
 * written as integers or floats according to style_. Indices count from 0 in the code and from 1
 * in addresses. WholeState is put together from the single-message methods, and MessageFor encodes
 * commands with the same ones, so a command and the feedback for it agree in address and scale.
 */
#include "osc/feedback_encoder.h"

#include <cstdint>
#include <utility>

#include "osc/osc_addresses.h"

namespace oa = osc_addresses;

namespace {

// Index 0 gives the head followed by "1".
std::string Numbered(std::string_view head, int index) {
  return std::string(head) + std::to_string(index + 1);
}

// Built by moving the value in: g++ 12 at -O2 warns falsely of an uninitialised string when a
// variant holding one is copied out of an initializer list.
OscMessage One(std::string address, OscValue value) {
  OscMessage message;
  message.address = std::move(address);
  message.values.push_back(std::move(value));
  return message;
}

}  // namespace

// The position is first brought into the fader's travel and then turned into a level. Level 255
// goes out as 255 or 1.0, level 51 as 51 or 0.2.
OscValue OscFeedbackEncoder::Level(int position) const {
  const int level = LevelOfPosition(PositionInTravel(position));
  if (style_ == OscNumberStyle::kInteger) return std::int32_t{level};
  return static_cast<float>(level) / 255.0f;
}

OscValue OscFeedbackEncoder::Light(bool on) const {
  if (style_ == OscNumberStyle::kInteger) return std::int32_t{on ? 1 : 0};
  return on ? 1.0f : 0.0f;
}

OscMessage OscFeedbackEncoder::Fader(int fader_index, int position) const {
  return One(Numbered(oa::kFader, fader_index), Level(position));
}

OscMessage OscFeedbackEncoder::FaderChannel(int page, int fader_index) const {
  // The channel number is an integer in both styles, as it is a label and not a level.
  return One(Numbered(oa::kFader, fader_index) + std::string(oa::kFaderChannelSuffix),
             std::int32_t{ChannelOf(page, fader_index)});
}

OscMessage OscFeedbackEncoder::Channel(int channel_index, int position) const {
  return One(Numbered(oa::kChannel, channel_index), Level(position));
}

std::vector<OscMessage> OscFeedbackEncoder::Page(int page, std::optional<int> previous) const {
  // As an integer the page counts from 1; as a float the pages are spread evenly from 0.0 for the
  // first to 1.0 for the last. With five pages, page index 2 would go out as 3 or as 0.5.
  OscValue value = std::int32_t{page + 1};
  if (style_ == OscNumberStyle::kFloat) {
    value = static_cast<float>(page) / static_cast<float>(channel_layout::kPages - 1);
  }
  std::vector<OscMessage> out;
  out.push_back(One(std::string(oa::kPage), std::move(value)));
  // The old button goes dark before the new one lights up. Without a previous page, or with the
  // same one, only the lit button is sent.
  if (previous && *previous != page)
    out.push_back(One(Numbered(oa::kPageButton, *previous), Light(false)));
  out.push_back(One(Numbered(oa::kPageButton, page), Light(true)));
  return out;
}

OscMessage OscFeedbackEncoder::Blackout(bool on) const {
  return One(std::string(oa::kBlackout), Light(on));
}

OscMessage OscFeedbackEncoder::Master(int permille) const {
  // Values outside 0 to 1000 are limited, so the integer stays within 0 to 100 and the float
  // within 0.0 to 1.0.
  const int clamped = permille < 0 ? 0 : (permille > 1000 ? 1000 : permille);
  if (style_ == OscNumberStyle::kInteger) {
    // Adding 5 rounds to the nearest percent: 994 gives 99 and 995 gives 100.
    return One(std::string(oa::kMaster), std::int32_t{(clamped + 5) / 10});
  }
  return One(std::string(oa::kMaster), static_cast<float>(clamped) / 1000.0f);
}

std::vector<OscMessage> OscFeedbackEncoder::Line(std::string_view state, bool carrying) const {
  std::vector<OscMessage> out;
  out.push_back(One(std::string(oa::kLine), std::string(state)));
  out.push_back(One(std::string(oa::kLineCarrying), Light(carrying)));
  return out;
}

std::vector<OscMessage> OscFeedbackEncoder::WholeState(const OscConsoleState& state) const {
  std::vector<OscMessage> out;
  // The checked page serves the page value, the lights and the fader channels alike, so that they
  // agree even when state.page is out of range.
  const int page = ValidPageOr0(state.page);
  // Only the first message, the page value, is taken; the button's light would repeat what the
  // loop below sends.
  out.push_back(Page(page, std::nullopt)[0]);
  // Every page light, so that a button lit before the app lost track goes out.
  for (int p = 0; p < channel_layout::kPages; ++p) {
    out.push_back(One(Numbered(oa::kPageButton, p), Light(p == page)));
  }
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i) {
    out.push_back(Fader(i, state.positions[static_cast<std::size_t>(i)]));
    out.push_back(FaderChannel(page, i));
  }
  out.push_back(Blackout(state.blackout));
  out.push_back(Master(state.master_permille));
  for (OscMessage& m : Line(state.line, state.line_carrying)) out.push_back(std::move(m));
  return out;
}

// The visitor has one overload per command type; a type added to OscCommand needs its own here, or
// std::visit does not compile.
OscMessage OscFeedbackEncoder::MessageFor(const OscCommand& command) const {
  struct Visitor {
    const OscFeedbackEncoder& e;
    OscMessage operator()(const OscMoveFader& c) const {
      return e.Fader(c.fader_index, c.position);
    }
    OscMessage operator()(const OscMoveChannel& c) const {
      return e.Channel(c.channel_index, c.position);
    }
    OscMessage operator()(const OscShowPage& c) const { return e.Page(c.page, std::nullopt)[0]; }
    OscMessage operator()(const OscStepPage& c) const {
      // Sent without a value, the address alone being the command; a direction of 0 counts as
      // previous.
      return {std::string(c.direction > 0 ? oa::kPageNext : oa::kPagePrevious), {}};
    }
    OscMessage operator()(const OscClearAll&) const { return {std::string(oa::kClear), {}}; }
    OscMessage operator()(const OscSetBlackout& c) const { return e.Blackout(c.on); }
    OscMessage operator()(const OscSetMaster& c) const { return e.Master(c.permille); }
    OscMessage operator()(const OscRecallLook& c) const {
      OscMessage message = One(std::string(oa::kLook), std::int32_t{c.look_index + 1});
      // The fade follows the look number as seconds, 1500 ms becoming 1.5, and is a float in both
      // styles. Without a fade the message has the look number alone.
      if (c.fade_millis) {
        message.values.emplace_back(std::in_place_type<float>,
                                    static_cast<float>(*c.fade_millis) / 1000.0f);
      }
      return message;
    }
    OscMessage operator()(const OscSendState&) const { return {std::string(oa::kState), {}}; }
  };
  return std::visit(Visitor{*this}, command);
}
