/*
 * Turns one address and its arguments into a console command, a button release with nothing to do,
 * or a refusal. ReadOscMessage picks a reader by address, and a number in the address is checked
 * before the arguments are looked at. The argument readers go by the tag, which tells whether the
 * integer or the real field counts, and refuse values out of range instead of clamping them.
 * Fader, channel, page and look numbers come out 0-based, levels as fader positions and the master
 * in thousandths. Nothing is kept between calls.
 */
#include "osc/message_reader.h"

#include <cmath>

#include "console/channel_layout.h"
#include "osc/osc_addresses.h"

namespace {

namespace oa = osc_addresses;

bool IsInteger(const OscArgument& a) { return a.tag == 'i' || a.tag == 'h'; }
bool IsReal(const OscArgument& a) { return a.tag == 'f' || a.tag == 'd'; }

// "1".."999999": a plain decimal with no sign and no leading zero; -1 otherwise.
int AddressNumber(std::string_view text) {
  // Six digits at most keep value well inside an int. Refusing a leading zero also refuses "0"
  // itself, so numbers start at 1.
  if (text.empty() || text.size() > 6 || text[0] == '0') return -1;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A fraction 0..1 (an exact end included) onto 0..top, to the nearest step.
std::optional<int> Fraction(double value, int top) {
  // NaN and infinities have to go before lround, whose result for them is unspecified.
  if (!std::isfinite(value) || value < 0.0 || value > 1.0) return std::nullopt;
  // Halves round away from zero: 0.5 of 255 is 127.5 and gives 128.
  return static_cast<int>(std::lround(value * top));
}

std::variant<int, OscRefusal> Level(std::span<const OscArgument> args) {
  if (args.size() != 1) return OscRefusal::kBadTypeTags;
  const OscArgument& a = args[0];
  if (IsInteger(a)) {
    // Compared as 64 bits before the cast, so a huge 'h' value is refused and not narrowed into
    // the range.
    if (a.integer < 0 || a.integer > 255) return OscRefusal::kOutOfRange;
    return static_cast<int>(a.integer);
  }
  if (IsReal(a)) {
    const std::optional<int> v = Fraction(a.real, 255);
    if (!v) return OscRefusal::kOutOfRange;
    return *v;
  }
  return OscRefusal::kBadTypeTags;
}

// Positions run against levels: level 255 is position 0 (top), level 0 is 255 (rest), and level
// 128 is 127.
int PositionOfLevel(int level) { return channel_layout::kRestPosition - level; }

// A button: no argument, T or a non-zero number presses; 0 or F releases.
std::optional<OscReading> NotAPress(std::span<const OscArgument> args) {
  // An empty result means the button is pressed. A value is the reading to return in place of the
  // command.
  if (args.empty()) return std::nullopt;
  if (args.size() > 1) return OscRefusal::kBadTypeTags;
  const OscArgument& a = args[0];
  bool pressed = false;
  if (a.tag == 'T' || a.tag == 'F') {
    pressed = a.tag == 'T';
  } else if (IsInteger(a)) {
    pressed = a.integer != 0;
  } else if (IsReal(a)) {
    // NaN compares unequal to 0.0 and would count as a press without this check.
    if (!std::isfinite(a.real)) return OscRefusal::kOutOfRange;
    pressed = a.real != 0.0;
  } else {
    return OscRefusal::kBadTypeTags;
  }
  if (!pressed) return OscNothingToDo{};
  return std::nullopt;
}

OscReading Press(std::span<const OscArgument> args, OscCommand command) {
  // The caller builds the command beforehand; it is dropped on a release or a refusal.
  if (std::optional<OscReading> not_press = NotAPress(args)) return *not_press;
  return command;
}

OscReading Page(std::span<const OscArgument> args) {
  if (args.size() != 1) return OscRefusal::kBadTypeTags;
  const OscArgument& a = args[0];
  if (IsInteger(a)) {
    if (a.integer < 1 || a.integer > channel_layout::kPages) return OscRefusal::kOutOfRange;
    return OscShowPage{static_cast<int>(a.integer) - 1};
  }
  if (IsReal(a)) {
    // Scaled to the last 0-based page, so 0 is the first page and 1 the last. With 32 pages, 0.5
    // gives 15.5 and rounds to index 16, page 17.
    const std::optional<int> v = Fraction(a.real, channel_layout::kPages - 1);
    if (!v) return OscRefusal::kOutOfRange;
    return OscShowPage{*v};
  }
  return OscRefusal::kBadTypeTags;
}

OscReading Blackout(std::span<const OscArgument> args) {
  if (args.size() != 1) return OscRefusal::kBadTypeTags;
  const OscArgument& a = args[0];
  if (a.tag == 'T' || a.tag == 'F') return OscSetBlackout{a.tag == 'T'};
  if (IsInteger(a)) {
    if (a.integer != 0 && a.integer != 1) return OscRefusal::kOutOfRange;
    return OscSetBlackout{a.integer == 1};
  }
  if (IsReal(a)) {
    // Fraction serves only as the range check here; the comparison below decides on or off.
    if (!Fraction(a.real, 1)) return OscRefusal::kOutOfRange;
    return OscSetBlackout{a.real >= 0.5};
  }
  return OscRefusal::kBadTypeTags;
}

OscReading Master(std::span<const OscArgument> args) {
  if (args.size() != 1) return OscRefusal::kBadTypeTags;
  const OscArgument& a = args[0];
  if (IsInteger(a)) {
    if (a.integer < 0 || a.integer > oa::kMasterPercent) return OscRefusal::kOutOfRange;
    // Per cent to thousandths: 55 becomes 550.
    return OscSetMaster{static_cast<int>(a.integer) * 10};
  }
  if (IsReal(a)) {
    const std::optional<int> v = Fraction(a.real, 1000);
    if (!v) return OscRefusal::kOutOfRange;
    return OscSetMaster{*v};
  }
  return OscRefusal::kBadTypeTags;
}

// A whole number from an integer or a real argument (apps that send only floats send 3.0).
std::optional<std::int64_t> WholeNumber(const OscArgument& a, bool* bad_type) {
  *bad_type = false;
  if (IsInteger(a)) return a.integer;
  if (IsReal(a)) {
    // 3.0 passes and 3.5 does not. The limit of 1e9 keeps the cast to 64 bits within range; the
    // caller applies its own narrower one.
    if (!std::isfinite(a.real) || a.real != std::floor(a.real) || std::fabs(a.real) > 1e9) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(a.real);
  }
  *bad_type = true;
  // Both failures return nullopt; bad_type lets Look report a wrong type apart from an unusable
  // number.
  return std::nullopt;
}

OscReading Look(std::span<const OscArgument> args) {
  if (args.empty() || args.size() > 2) return OscRefusal::kBadTypeTags;
  bool bad_type = false;
  const std::optional<std::int64_t> look = WholeNumber(args[0], &bad_type);
  if (bad_type) return OscRefusal::kBadTypeTags;
  if (!look || *look < 1 || *look > oa::kLooks) return OscRefusal::kOutOfRange;
  // Without a second argument fade_millis stays empty, which is not the same as a fade of 0.
  OscRecallLook recall{static_cast<int>(*look) - 1, std::nullopt};
  if (args.size() == 2) {
    const OscArgument& fade = args[1];
    double seconds = 0;
    if (IsInteger(fade)) {
      if (fade.integer < 0 || fade.integer > oa::kMaxFadeSeconds) return OscRefusal::kOutOfRange;
      seconds = static_cast<double>(fade.integer);
    } else if (IsReal(fade)) {
      if (!std::isfinite(fade.real) || fade.real < 0 || fade.real > oa::kMaxFadeSeconds) {
        return OscRefusal::kOutOfRange;
      }
      seconds = fade.real;
    } else {
      return OscRefusal::kBadTypeTags;
    }
    // 2.5 seconds becomes 2500. The longest fade, 3600 seconds, is 3,600,000 and fits an int.
    recall.fade_millis = static_cast<int>(std::lround(seconds * 1000));
  }
  return recall;
}

// "/lumoset/<kind>/<N>": N as a number 1..count (0-based on return), or the refusal.
std::variant<int, OscRefusal> Numbered(std::string_view number, int count) {
  // Text that is no plain number makes the address unknown, while a number above count is out of
  // range: for sixteen faders "3/channel" is the first case and "17" the second.
  const int n = AddressNumber(number);
  if (n < 0) return OscRefusal::kUnknownAddress;
  if (n > count) return OscRefusal::kOutOfRange;
  return n - 1;
}

OscReading LevelAt(std::string_view number, int count, std::span<const OscArgument> args,
                   bool fader) {
  // The index comes first, so a message wrong in both address and level is refused for its
  // address.
  const std::variant<int, OscRefusal> index = Numbered(number, count);
  if (const OscRefusal* refusal = std::get_if<OscRefusal>(&index)) return *refusal;
  const std::variant<int, OscRefusal> level_read = Level(args);
  if (const OscRefusal* refusal = std::get_if<OscRefusal>(&level_read)) return *refusal;
  const int level = std::get<int>(level_read);
  const int i = std::get<int>(index);
  if (fader) return OscMoveFader{i, PositionOfLevel(level)};
  return OscMoveChannel{i, PositionOfLevel(level)};
}

bool StartsWith(std::string_view text, std::string_view head) {
  // substr shortens itself to the text, so an address shorter than head just compares unequal.
  return text.substr(0, head.size()) == head;
}

}  // namespace

OscReading ReadOscMessage(std::string_view address, std::span<const OscArgument> args) {
  // The prefix ends in a slash, so what follows it is the number alone.
  if (StartsWith(address, oa::kFader)) {
    return LevelAt(address.substr(oa::kFader.size()), channel_layout::kFadersPerPage, args, true);
  }
  if (StartsWith(address, oa::kChannel)) {
    return LevelAt(address.substr(oa::kChannel.size()), channel_layout::kChannels, args, false);
  }
  if (address == oa::kPage) return Page(args);
  // Next and previous share the page button's prefix and must be matched before it, or Numbered
  // would refuse them as unknown addresses.
  if (address == oa::kPageNext) return Press(args, OscStepPage{+1});
  if (address == oa::kPagePrevious) return Press(args, OscStepPage{-1});
  if (StartsWith(address, oa::kPageButton)) {
    const std::variant<int, OscRefusal> page =
        Numbered(address.substr(oa::kPageButton.size()), channel_layout::kPages);
    if (const OscRefusal* refusal = std::get_if<OscRefusal>(&page)) return *refusal;
    return Press(args, OscShowPage{std::get<int>(page)});
  }
  if (address == oa::kClear) return Press(args, OscClearAll{});
  if (address == oa::kBlackout) return Blackout(args);
  if (address == oa::kMaster) return Master(args);
  if (address == oa::kLook) return Look(args);
  if (StartsWith(address, oa::kLookButton)) {
    const std::variant<int, OscRefusal> look =
        Numbered(address.substr(oa::kLookButton.size()), oa::kLooks);
    if (const OscRefusal* refusal = std::get_if<OscRefusal>(&look)) return *refusal;
    // A look button carries no fade time; its argument says only pressed or released.
    return Press(args, OscRecallLook{std::get<int>(look), std::nullopt});
  }
  if (address == oa::kState) return Press(args, OscSendState{});
  return OscRefusal::kUnknownAddress;
}
