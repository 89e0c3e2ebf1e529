#pragma once
// The OSC surface's choices in Config.ini, section [OSC]. A file without the section (one
// written by another build) reads as off, this PC only, port 8000, feedback to the senders on
// port 9000; other builds ignore it.

#include <string>
#include <string_view>

class IniFile;

namespace osc_keys {
inline constexpr std::string_view kSection = "OSC";
inline constexpr std::string_view kEnabled = "开启";        // 0 off, 1 on
inline constexpr std::string_view kListed = "局域网";       // 0 this PC only, 1 the list
inline constexpr std::string_view kSenders = "允许地址";    // the list as typed
inline constexpr std::string_view kPort = "端口";           // listened on
inline constexpr std::string_view kFixedFeedback = "反馈";  // 0 to the senders, 1 fixed
inline constexpr std::string_view kReplyPort = "回复端口";
inline constexpr std::string_view kFeedbackHost = "反馈地址";
inline constexpr std::string_view kFeedbackPort = "反馈端口";
}  // namespace osc_keys

struct OscSettings {
  static constexpr int kDefaultPort = 8000;
  static constexpr int kDefaultReplyPort = 9000;
  bool enabled = false;
  bool listed = false;  // false: this PC only
  std::string senders;  // UTF-8, as typed
  int port = kDefaultPort;
  bool fixed_feedback = false;  // false: back to each recent sender on reply_port
  int reply_port = kDefaultReplyPort;
  std::string feedback_host;
  int feedback_port = kDefaultReplyPort;
  bool operator==(const OscSettings&) const = default;
};

// Values out of range read as their defaults.
OscSettings ReadOscSettings(const IniFile& file);
// One replacement of Config.ini; throws IniWriteError.
void WriteOscSettings(IniFile& file, const OscSettings& settings);

// A UDP port 1..65535.
constexpr bool IsOscPort(int port) { return port >= 1 && port <= 65535; }
