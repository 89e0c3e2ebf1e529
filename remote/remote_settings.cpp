#include "remote/remote_settings.h"

#include <vector>

#include "settings/ini_file.h"

namespace keys = remote_keys;

RemoteSettings ReadRemoteSettings(const IniFile& file, const AccessKeyFile& key_file) {
  RemoteSettings settings;
  settings.enabled = file.ReadInteger(keys::kRemote, keys::kEnabled, 0) == 1;
  settings.local_network = file.ReadInteger(keys::kRemote, keys::kLocalNetwork, 0) == 1;
  const int port = file.ReadInteger(keys::kRemote, keys::kPort, RemoteSettings::kDefaultPort);
  settings.port = IsRemotePort(port) ? port : RemoteSettings::kDefaultPort;
  settings.access_key = key_file.Read();
  return settings;
}

void WriteRemoteSettings(IniFile& file, const RemoteSettings& settings,
                         const AccessKeyFile& key_file) {
  if (!settings.access_key.empty() && key_file.Read() != settings.access_key) {
    key_file.Write(settings.access_key);
  }
  std::vector<IniFile::Setting> entries = {
      {keys::kRemote, keys::kEnabled, settings.enabled ? 1 : 0},
      {keys::kRemote, keys::kLocalNetwork, settings.local_network ? 1 : 0},
      {keys::kRemote, keys::kPort, settings.port},
  };
  if (!file.ReadString(keys::kRemote, keys::kAccessKey).value_or("").empty()) {
    entries.push_back({keys::kRemote, keys::kAccessKey, std::string()});
  }
  file.WriteSettings(entries);
}
