#pragma once
// The MIDI section of Config.ini: the devices picked and the mapping, one key per target.
// A control is stored as "CC <channel 1..16> <controller>" or "Note <channel 1..16> <note>",
// a target with no control as "-". A missing or unreadable entry leaves the target as the
// default mapping has it, so a file of an older build, or a hand-edited slip, still maps (the
// default binds no control to blackout, the master or a look).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "midi/midi_mapping.h"

namespace midi_keys {
inline constexpr std::string_view kSection = "MIDI";
inline constexpr std::string_view kInputDevice = "输入设备";
inline constexpr std::string_view kOutputDevice = "输出设备";
}  // namespace midi_keys

// "推子1".."推子16", "上一页", "下一页", "页面1".."页面32", "黑场", "总控", "场景1".."场景16".
std::string TargetKey(MappingTarget target);
// Every target, faders first, in the order the settings window lists them.
std::vector<MappingTarget> AllTargets();

std::string ControlText(const std::optional<ControlId>& control);
// Outer nothing: the text is no control and no "-".
std::optional<std::optional<ControlId>> ParseControlText(std::string_view text);

// (key, text) for every target.
std::vector<std::pair<std::string, std::string>> MappingEntries(const MidiMapping& mapping);
// read: the stored text of a key, nothing when missing.
MidiMapping MappingFromEntries(
    const std::function<std::optional<std::string>(std::string_view key)>& read);
