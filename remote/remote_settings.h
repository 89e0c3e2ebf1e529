#pragma once
// The remote's choices in Config.ini, section [Remote]. A file without the section (one written
// by another build) reads as "off, this PC only, port 8080, no key yet"; other builds ignore it.

#include <string>
#include <string_view>

class IniFile;

namespace remote_keys {
inline constexpr std::string_view kRemote = "Remote";
inline constexpr std::string_view kEnabled = "开启";         // 0 off, 1 on
inline constexpr std::string_view kLocalNetwork = "局域网";  // 0 this PC only, 1 the network
inline constexpr std::string_view kPort = "端口";
inline constexpr std::string_view kAccessKey = "访问密钥";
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
RemoteSettings ReadRemoteSettings(const IniFile& file);
// One replacement of the file; throws IniWriteError.
void WriteRemoteSettings(IniFile& file, const RemoteSettings& settings);

// Which of the machine's addresses the phones are given on the local network: a dotted IPv4
// address, or empty (none chosen, or not one) for the first the machine lists.
std::string ReadRemoteShownAddress(const IniFile& file);
// Throws IniWriteError.
void WriteRemoteShownAddress(IniFile& file, const std::string& address);

// A port the remote can listen on: 1..65535.
constexpr bool IsRemotePort(int port) { return port >= 1 && port <= 65535; }
