#pragma once
// The output stage's state in Config.ini: section "Output", keys "Master" (the grand master,
// 0..100 %) and "Blackout" (1 on, 0 off). A file without them, or with other values, reads as
// the master at 100 % and no blackout; builds that know nothing of them ignore the section.

#include <string_view>

class IniFile;

inline constexpr std::string_view kOutputSection = "Output";
inline constexpr std::string_view kMasterKey = "Master";
inline constexpr std::string_view kBlackoutKey = "Blackout";

struct OutputSettings {
  int master_percent = 100;
  bool blackout = false;

  friend bool operator==(const OutputSettings&, const OutputSettings&) = default;
};

OutputSettings ReadOutputSettings(const IniFile& file);

// The looks' window's own choices, in the same section: "FadeTime", the fade time a recall
// takes when it names none, in milliseconds; "SyncOnOpen", 1 when a port opened by hand is
// followed by sending every channel again. Missing or negative: no fade, no sync.
inline constexpr std::string_view kFadeTimeKey = "FadeTime";
inline constexpr std::string_view kSyncOnOpenKey = "SyncOnOpen";

struct LooksWindowSettings {
  int fade_time_ms = 0;
  bool sync_on_open = false;

  friend bool operator==(const LooksWindowSettings&, const LooksWindowSettings&) = default;
};

LooksWindowSettings ReadLooksWindowSettings(const IniFile& file);

// Both keys in one replacement of the file, every other entry left as it is; a master outside
// 0..100 is stored brought into it. Throws IniWriteError.
void WriteOutputSettings(IniFile& file, const OutputSettings& settings);
