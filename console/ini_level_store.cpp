/*
 * Keeps fader positions as integers in one section of the settings file, under one key per
 * channel. Every read and write goes through File(), and the bulk methods gather their keys or
 * settings first so that the file is asked once.
 */
#include "console/ini_level_store.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "console/settings_keys.h"
#include "settings/ini_file.h"

using settings_keys::kDmxControl;

// Holds a reference to the owner's pointer, not the file, so the store can be built before the
// file is opened. That pointer must outlive the store.
IniLevelStore::IniLevelStore(const std::unique_ptr<IniFile>& file) : file_(file) {}

IniFile& IniLevelStore::File() const {
  if (!file_) throw std::logic_error("The settings file is not open yet");
  return *file_;
}

int IniLevelStore::ReadPosition(int channel) const {
  return File().ReadInteger(kDmxControl, ChannelKey(channel), channel_layout::kRestPosition);
}

// Keys are gathered in channel order, channel n at index n - 1.
std::vector<int> IniLevelStore::ReadAllPositions() const {
  std::vector<std::string> keys;
  keys.reserve(channel_layout::kChannels);
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    keys.push_back(ChannelKey(channel));
  }
  return File().ReadIntegers(kDmxControl, keys, channel_layout::kRestPosition);
}

void IniLevelStore::WritePosition(int channel, int position) {
  File().WriteSettings({{kDmxControl, ChannelKey(channel), position}});
}

void IniLevelStore::WriteAllPositions(int position) {
  std::vector<IniFile::Setting> settings;
  settings.reserve(channel_layout::kChannels);
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    settings.push_back({kDmxControl, ChannelKey(channel), position});
  }
  File().WriteSettings(settings);
}

// An empty list still makes one WriteSettings call.
void IniLevelStore::WritePositions(const std::vector<std::pair<int, int>>& positions) {
  std::vector<IniFile::Setting> settings;
  settings.reserve(positions.size());
  for (const auto& [channel, position] : positions) {
    settings.push_back({kDmxControl, ChannelKey(channel), position});
  }
  File().WriteSettings(settings);
}
