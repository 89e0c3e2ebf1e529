/*
 * Writes, key by key, the selections and channel positions that a console started on this file
 * takes up, so that each bench run begins from the same known state.
 */
#include "bench/bench_config.h"

#include "console/channel_layout.h"
#include "console/settings_keys.h"
#include "settings/ini_file.h"

namespace keys = settings_keys;

void WriteBenchConfig(const std::filesystem::path& path, int channel_position) {
  IniFile file(path);
  file.WriteSettings({{keys::kConnect, keys::kPortIndex, 0}});
  file.WriteSettings({{keys::kConnect, keys::kBaudIndex, 4}});
  file.WriteSettings({{keys::kDmxConnect, keys::kChannelCountIndex, 2}});
  file.WriteSettings({{keys::kDmxConnect, keys::kBreakIndex, 0}});
  // The selector's index counts from 0: 10 / 10 - 1 = 0, its first item.
  file.WriteSettings({{keys::kDmxConnect, keys::kMarkAfterBreakIndex, kBenchPacingMs / 10 - 1}});
  file.WriteSettings({{keys::kDmxConnect, keys::kPage, 0}});
  for (int channel = 1; channel <= channel_layout::kChannels; ++channel) {
    file.WriteSettings({{keys::kDmxControl, ChannelKey(channel), channel_position}});
  }
}
