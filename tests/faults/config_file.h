#pragma once
// Config.ini as the console leaves it, in its bytes on disk (GBK names, CRLF lines), and a
// strict check that a file still is such a file after a fault.

#include <optional>
#include <string>
#include <vector>

struct ConfigEntry {
  std::string section;  // UTF-8
  std::string key;      // UTF-8
  int value = 0;
};

// The selections (pacing 0 ms: "Mark After Break时间" -1) and the 512 channel keys, each at
// channel_position(n).
std::vector<ConfigEntry> FullConfig(int (*channel_position)(int channel));

// The file the console writes for these entries: "[section]" and "key=value" lines, CRLF.
std::string ConfigBytes(const std::vector<ConfigEntry>& entries);

// The first way bytes fail to be the file of entries with only channel values changed (each
// 0..255, plain decimal), or nothing: every section and key in order, the other values as they
// were, every line whole, nothing else.
std::optional<std::string> ConfigFault(const std::string& bytes,
                                       const std::vector<ConfigEntry>& entries);

// Whether a key is a channel key, "通道" followed by a number.
bool IsChannelKey(const std::string& key);
