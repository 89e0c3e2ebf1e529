/*
 * Loads and saves the remote's settings, split between two stores: the switches, port and shown
 * address live in the INI file, the access key in the key file. Reading replaces unusable values
 * with defaults, so callers need no checks of their own. The shown address is read and written
 * separately from the rest.
 */
#include "remote/remote_settings.h"

#include <cctype>
#include <vector>

#include "settings/ini_file.h"

namespace keys = remote_keys;

RemoteSettings ReadRemoteSettings(const IniFile& file, const AccessKeyFile& key_file) {
  RemoteSettings settings;
  // Only exactly 1 switches this on; any other number counts as off.
  settings.enabled = file.ReadInteger(keys::kRemote, keys::kEnabled, 0) == 1;
  settings.local_network = file.ReadInteger(keys::kRemote, keys::kLocalNetwork, 0) == 1;
  const int port = file.ReadInteger(keys::kRemote, keys::kPort, RemoteSettings::kDefaultPort);
  settings.port = IsRemotePort(port) ? port : RemoteSettings::kDefaultPort;
  settings.access_key = key_file.Read();
  return settings;
}

void WriteRemoteSettings(IniFile& file, const RemoteSettings& settings,
                         const AccessKeyFile& key_file) {
  // An empty key leaves the stored one in place, and an unchanged key is not rewritten.
  if (!settings.access_key.empty() && key_file.Read() != settings.access_key) {
    key_file.Write(settings.access_key);
  }
  std::vector<IniFile::Setting> entries = {
      {keys::kRemote, keys::kEnabled, settings.enabled ? 1 : 0},
      {keys::kRemote, keys::kLocalNetwork, settings.local_network ? 1 : 0},
      {keys::kRemote, keys::kPort, settings.port},
  };
  // A key found in the INI file is blanked; otherwise no entry is added.
  if (!file.ReadString(keys::kRemote, keys::kAccessKey).value_or("").empty()) {
    entries.push_back({keys::kRemote, keys::kAccessKey, std::string()});
  }
  file.WriteSettings(entries);
}

namespace {

// Four decimal numbers 0..255 with dots between, nothing else.
bool IsDottedIpv4(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (true) {
    std::size_t digits = 0;
    int value = 0;
    // Reading up to four digits lets "0255" fail below while value stays under 10000.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && digits < 4) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (at == text.size()) return parts == 4;
    // "1.2.3.4." fails here; "1.2.3." fails on the next pass, with no digits.
    if (text[at] != '.' || parts == 4) return false;
    ++at;
  }
}

}  // namespace

std::string ReadRemoteShownAddress(const IniFile& file) {
  std::string address = file.ReadString(keys::kRemote, keys::kShownAddress).value_or("");
  return IsDottedIpv4(address) ? address : std::string();
}

void WriteRemoteShownAddress(IniFile& file, const std::string& address) {
  file.WriteSettings({{keys::kRemote, keys::kShownAddress, address}});
}
