#include "remote/remote_settings.h"

#include <vector>

#include "remote/access_key.h"
#include "settings/ini_file.h"

namespace keys = remote_keys;

RemoteSettings ReadRemoteSettings(const IniFile& file) {
  RemoteSettings settings;
  settings.enabled = file.ReadInteger(keys::kRemote, keys::kEnabled, 0) == 1;
  settings.local_network = file.ReadInteger(keys::kRemote, keys::kLocalNetwork, 0) == 1;
  const int port = file.ReadInteger(keys::kRemote, keys::kPort, RemoteSettings::kDefaultPort);
  settings.port = IsRemotePort(port) ? port : RemoteSettings::kDefaultPort;
  std::string key = file.ReadString(keys::kRemote, keys::kAccessKey).value_or("");
  if (IsAccessKey(key)) settings.access_key = std::move(key);
  return settings;
}

void WriteRemoteSettings(IniFile& file, const RemoteSettings& settings) {
  const std::vector<IniFile::Setting> entries = {
      {keys::kRemote, keys::kEnabled, settings.enabled ? 1 : 0},
      {keys::kRemote, keys::kLocalNetwork, settings.local_network ? 1 : 0},
      {keys::kRemote, keys::kPort, settings.port},
      {keys::kRemote, keys::kAccessKey, settings.access_key},
  };
  file.WriteSettings(entries);
}
