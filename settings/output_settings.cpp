/*
 * Reads two settings structs from integer entries, judging each entry alone so that a bad one
 * spoils no other, and writes the first struct back.
 */
#include "settings/output_settings.h"

#include <algorithm>

#include "settings/ini_file.h"

namespace {

constexpr int kFullMaster = 100;
// No value a good entry holds: what a missing or unreadable one reads as.
constexpr int kNoValue = -1;

}  // namespace

OutputSettings ReadOutputSettings(const IniFile& file) {
  OutputSettings settings;
  const int master = file.ReadInteger(kOutputSection, kMasterKey, kNoValue);
  // A stored 150 or the fallback -1 fails here and leaves the default 100.
  if (master >= 0 && master <= kFullMaster) settings.master_percent = master;
  settings.blackout = file.ReadInteger(kOutputSection, kBlackoutKey, kNoValue) == 1;
  return settings;
}

LooksWindowSettings ReadLooksWindowSettings(const IniFile& file) {
  LooksWindowSettings settings;
  // A stored -500 is raised to 0.
  settings.fade_time_ms = std::max(0, file.ReadInteger(kOutputSection, kFadeTimeKey, 0));
  settings.sync_on_open = file.ReadInteger(kOutputSection, kSyncOnOpenKey, kNoValue) == 1;
  return settings;
}

void WriteOutputSettings(IniFile& file, const OutputSettings& settings) {
  // Without the clamp, a master of -5 would read back as 100, not 0.
  file.WriteSettings(
      {{kOutputSection, kMasterKey, std::clamp(settings.master_percent, 0, kFullMaster)},
       {kOutputSection, kBlackoutKey, settings.blackout ? 1 : 0}});
}
