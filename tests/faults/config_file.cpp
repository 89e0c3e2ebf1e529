/*
 * Builds the entries of a settings file, turns them into bytes, and checks bytes against such
 * entries after a fault. Writer and checker walk the entries the same way, with a header wherever
 * the section name changes, so entries of one section must stand together and a change to one walk
 * needs the same change in the other. Names stay UTF-8 in the entries and become GBK only for the
 * bytes.
 */
#include "tests/faults/config_file.h"

#include <string_view>

#include "console/settings_keys.h"
#include "settings/name_encoding.h"

namespace {

namespace keys = settings_keys;

std::string Gbk(std::string_view utf8) {
  return ini::EncodeName(utf8, ini::Encoding::kGbk).value_or("<not GBK>");
}

// Accepts just the text std::to_string gives for 0 to 255: "0" and "255" pass, while "", "007",
// "-1" and "256" fail. The length limit comes first and keeps value at 999 or less, so it cannot
// overflow.
bool IsPosition(std::string_view text) {
  if (text.empty() || text.size() > 3) return false;
  if (text.size() > 1 && text[0] == '0') return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= 255;
}

}  // namespace

std::vector<ConfigEntry> FullConfig(int (*channel_position)(int channel)) {
  std::vector<ConfigEntry> entries = {
      {std::string(keys::kConnect), std::string(keys::kPortIndex), 0},
      {std::string(keys::kConnect), std::string(keys::kBaudIndex), 4},
      {std::string(keys::kDmxConnect), std::string(keys::kChannelCountIndex), 2},
      {std::string(keys::kDmxConnect), std::string(keys::kBreakIndex), 0},
      {std::string(keys::kDmxConnect), std::string(keys::kMarkAfterBreakIndex), -1},
      {std::string(keys::kDmxConnect), std::string(keys::kPage), 0},
  };
  for (int channel = 1; channel <= 512; ++channel) {
    entries.push_back(
        {std::string(keys::kDmxControl), ChannelKey(channel), channel_position(channel)});
  }
  return entries;
}

std::string ConfigBytes(const std::vector<ConfigEntry>& entries) {
  std::string bytes;
  // Null until the first entry, which forces the first header; later it points into entries, which
  // stay unchanged here.
  const std::string* section = nullptr;
  for (const ConfigEntry& entry : entries) {
    if (section == nullptr || *section != entry.section) {
      bytes += "[" + Gbk(entry.section) + "]\r\n";
      section = &entry.section;
    }
    bytes += Gbk(entry.key) + "=" + std::to_string(entry.value) + "\r\n";
  }
  return bytes;
}

std::optional<std::string> ConfigFault(const std::string& bytes,
                                       const std::vector<ConfigEntry>& entries) {
  std::string_view rest = bytes;
  // Takes the next whole line (without its CRLF); nothing when no CRLF ends it.
  const auto next_line = [&rest]() -> std::optional<std::string_view> {
    // An unfinished last line counts as cut even if its value looks complete, and rest is left as
    // it was.
    const std::size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 2);
    return line;
  };
  const std::string* section = nullptr;
  for (const ConfigEntry& entry : entries) {
    if (section == nullptr || *section != entry.section) {
      const std::string header = "[" + Gbk(entry.section) + "]";
      const auto line = next_line();
      if (!line) return "cut before the header of " + entry.section;
      if (*line != header) return "no header of " + entry.section;
      section = &entry.section;
    }
    const auto line = next_line();
    if (!line) return "cut before " + entry.key;
    const std::string prefix = Gbk(entry.key) + "=";
    if (!line->starts_with(prefix)) return "missing or misplaced " + entry.key;
    const std::string_view value = line->substr(prefix.size());
    // A channel may hold any valid position, other keys exactly the entry's number as text, so
    // "04" fails for 4.
    if (IsChannelKey(entry.key) ? !IsPosition(value) : value != std::to_string(entry.value)) {
      return entry.key + " holds \"" + std::string(value) + "\"";
    }
  }
  // Extra or repeated lines at the end show up here as leftover bytes.
  if (!rest.empty()) return std::to_string(rest.size()) + " bytes after the last entry";
  return std::nullopt;
}

// Takes the UTF-8 key, not its GBK bytes. The bare prefix is refused, and the number's range is
// not checked.
bool IsChannelKey(const std::string& key) {
  const std::string prefix = "通道";
  if (!key.starts_with(prefix) || key.size() == prefix.size()) return false;
  for (std::size_t i = prefix.size(); i < key.size(); ++i) {
    if (key[i] < '0' || key[i] > '9') return false;
  }
  return true;
}
