#pragma once
// The remote's choices in Config.ini, section [Remote]. A file without the section (one written
// by another build) reads as "off, this PC only, port 8080, no key yet"; other builds ignore it.
// The access key is kept apart, in the user's own key file (remote/access_key_file.h): a key
// found in Config.ini, which every local user can read, is not taken, and storing the settings
// blanks it there (in the one replacement of the file that keeps every other entry).

#include <string>
#include <string_view>

#include "remote/access_key_file.h"

class IniFile;

namespace remote_keys {
inline constexpr std::string_view kRemote = "Remote";
inline constexpr std::string_view kEnabled = "开启";         // 0 off, 1 on
inline constexpr std::string_view kLocalNetwork = "局域网";  // 0 this PC only, 1 the network
inline constexpr std::string_view kPort = "端口";
inline constexpr std::string_view kAccessKey = "访问密钥";  // older builds kept the key here
inline constexpr std::string_view kShownAddress = "手机地址";  // on the local network
}  // namespace remote_keys

struct RemoteSettings {
  static constexpr int kDefaultPort = 8080;
  bool enabled = false;
  bool local_network = false;
  int port = kDefaultPort;
  std::string access_key;  // empty or not a key: a new one is made when the remote starts
  bool operator==(const RemoteSettings&) const = default;
};

// Values out of range read as their defaults.
RemoteSettings ReadRemoteSettings(const IniFile& file,
                                  const AccessKeyFile& key_file = AccessKeyFile::ForThisUser());
// The key file first (when there is a key), then one replacement of Config.ini; throws
// IniWriteError.
void WriteRemoteSettings(IniFile& file, const RemoteSettings& settings,
                         const AccessKeyFile& key_file = AccessKeyFile::ForThisUser());

// Which of the machine's addresses the phones are given on the local network: a dotted IPv4
// address, or empty (none chosen, or not one) for the first the machine lists.
std::string ReadRemoteShownAddress(const IniFile& file);
// Throws IniWriteError.
void WriteRemoteShownAddress(IniFile& file, const std::string& address);

// A port the remote can listen on: 1..65535.
constexpr bool IsRemotePort(int port) { return port >= 1 && port <= 65535; }
