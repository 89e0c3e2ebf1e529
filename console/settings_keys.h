#pragma once
// Section and key names of Config.ini. They are the file's format: never rename them.

#include <string>
#include <string_view>

namespace settings_keys {
inline constexpr std::string_view kConnect = "Connect";
inline constexpr std::string_view kPortIndex = "电脑串口";
inline constexpr std::string_view kBaudIndex = "波特率";
// The text typed into the port and rate selectors when they hold no list item (index -1);
// empty otherwise. A file without them reads as one whose selectors hold nothing typed.
inline constexpr std::string_view kPortName = "串口名称";
inline constexpr std::string_view kTypedBaudRate = "自定波特率";
// 0 keeps a line that went away closed until the operator acts; a file without it (or any
// other value) reopens the port by itself once it is there again.
inline constexpr std::string_view kAutoReconnect = "自动重连";

inline constexpr std::string_view kDmxConnect = "DMXConnect";
inline constexpr std::string_view kChannelCountIndex = "通道数";
inline constexpr std::string_view kBreakIndex = "Break时间";
inline constexpr std::string_view kMarkAfterBreakIndex = "Mark After Break时间";
inline constexpr std::string_view kPage = "控制栏页面";

inline constexpr std::string_view kDmxControl = "DMXControl";
}  // namespace settings_keys

// "通道" followed by the channel number in decimal: the key holding that channel's fader position.
std::string ChannelKey(int channel);
