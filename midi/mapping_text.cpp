/*
 * Turns a MIDI mapping into key and text pairs for storage and builds one back from them. Saving
 * walks AllTargets and pairs TargetKey with ControlText; loading walks the same list, asks the
 * caller's read function for each key and hands the text to ParseControlText. Loading starts from
 * the default mapping and replaces only what a readable entry covers. No file is touched here: the
 * caller stores the pairs and supplies the lookup.
 */
#include "midi/mapping_text.h"

#include <charconv>

namespace {

constexpr std::string_view kControlChangeWord = "CC";
constexpr std::string_view kNoteWord = "Note";
constexpr std::string_view kNone = "-";

// The number must fill the whole text: "12x" stops short of the end and gives nothing, as do an
// empty text and a value too large for int. A minus sign is read, so callers check the range
// themselves.
std::optional<int> ParseNumber(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// Splits at spaces only, and a run of them counts as one. The words are views into text, which
// must outlive them.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t start = at;
    while (at < text.size() && text[at] != ' ') ++at;
    if (at > start) words.push_back(text.substr(start, at - start));
  }
  return words;
}

}  // namespace

// Indexes count from 0, keys from 1: fader index 0 is "推子1". Loading looks entries up by these
// exact strings, so a changed key leaves entries stored under the old one unread.
std::string TargetKey(MappingTarget target) {
  switch (target.kind) {
    case MappingTarget::Kind::kFader:
      return "推子" + std::to_string(target.index + 1);
    case MappingTarget::Kind::kPreviousPage:
      return "上一页";
    case MappingTarget::Kind::kNextPage:
      return "下一页";
    case MappingTarget::Kind::kPage:
      return "页面" + std::to_string(target.index + 1);
    case MappingTarget::Kind::kBlackout:
      return "黑场";
    case MappingTarget::Kind::kMaster:
      return "总控";
    case MappingTarget::Kind::kLook:
      return "场景" + std::to_string(target.index + 1);
  }
  return {};
}

// Entries are also bound in this order on loading, so of two targets stored with the same control
// the later one keeps it.
std::vector<MappingTarget> AllTargets() {
  std::vector<MappingTarget> targets;
  for (int i = 0; i < channel_layout::kFadersPerPage; ++i)
    targets.push_back({MappingTarget::Kind::kFader, i});
  targets.push_back({MappingTarget::Kind::kPreviousPage, 0});
  targets.push_back({MappingTarget::Kind::kNextPage, 0});
  for (int p = 0; p < channel_layout::kPages; ++p)
    targets.push_back({MappingTarget::Kind::kPage, p});
  targets.push_back({MappingTarget::Kind::kBlackout, 0});
  targets.push_back({MappingTarget::Kind::kMaster, 0});
  for (int look = 0; look < kMidiLooks; ++look)
    targets.push_back({MappingTarget::Kind::kLook, look});
  return targets;
}

// The channel is written from 1, the number as it is: a controller 7 on channel 0 becomes "CC 1
// 7".
std::string ControlText(const std::optional<ControlId>& control) {
  if (!control) return std::string(kNone);
  return std::string(control->kind == ControlId::Kind::kNote ? kNoteWord : kControlChangeWord) +
         " " + std::to_string(control->channel + 1) + " " + std::to_string(control->number);
}

std::optional<std::optional<ControlId>> ParseControlText(std::string_view text) {
  const std::vector<std::string_view> words = Words(text);
  // An engaged outer optional around an empty one: "-" was read and means no control.
  if (words.size() == 1 && words[0] == kNone) return std::optional<ControlId>();
  if (words.size() != 3) return std::nullopt;
  ControlId control;
  if (words[0] == kControlChangeWord) {
    control.kind = ControlId::Kind::kControlChange;
  } else if (words[0] == kNoteWord) {
    control.kind = ControlId::Kind::kNote;
  } else {
    return std::nullopt;
  }
  const std::optional<int> channel = ParseNumber(words[1]);
  const std::optional<int> number = ParseNumber(words[2]);
  // Checked before the shift to channels from 0, so "CC 16 127" gives channel 15 and "CC 0 7" is
  // refused.
  if (!channel || *channel < 1 || *channel > 16 || !number || *number < 0 || *number > 127) {
    return std::nullopt;
  }
  control.channel = *channel - 1;
  control.number = *number;
  return std::optional(control);
}

std::vector<std::pair<std::string, std::string>> MappingEntries(const MidiMapping& mapping) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (const MappingTarget target : AllTargets()) {
    entries.emplace_back(TargetKey(target), ControlText(mapping.ControlOf(target)));
  }
  return entries;
}

MidiMapping MappingFromEntries(
    const std::function<std::optional<std::string>(std::string_view key)>& read) {
  MidiMapping mapping = MidiMapping::Default();
  // Stored controls are bound after the defaults are cleared from the targets that have an
  // entry, so that a stored control taking a default one's place is not undone by its order.
  std::vector<std::pair<MappingTarget, ControlId>> stored;
  for (const MappingTarget target : AllTargets()) {
    const std::optional<std::string> text = read(TargetKey(target));
    if (!text) continue;
    const std::optional<std::optional<ControlId>> control = ParseControlText(*text);
    // Skipped before Unbind, so an unreadable text keeps the target's default.
    if (!control) continue;
    mapping.Unbind(target);
    if (*control) stored.emplace_back(target, **control);
  }
  // Bind refuses a note for a fader or the master; such a target, already cleared above, ends with
  // no control.
  for (const auto& [target, control] : stored) mapping.Bind(target, control);
  return mapping;
}
