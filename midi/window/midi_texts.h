#pragma once
// Texts of the MIDI surface: its settings window and its log lines. UTF-8.

inline constexpr char kMidiWindowTitle[] = "MIDI设置";
inline constexpr char kMidiInputLabel[] = "输入设备：";
inline constexpr char kMidiOutputLabel[] = "输出设备：";
// The device lists' first item: no device.
inline constexpr char kMidiNoDeviceItem[] = "（无）";
inline constexpr char kMidiRefresh[] = "刷新";
inline constexpr char kMidiNoDevices[] = "没有MIDI设备";
inline constexpr char kMidiTargetHeader[] = "控制目标";
inline constexpr char kMidiControlHeader[] = "MIDI控制";
inline constexpr char kMidiLearn[] = "学习";
inline constexpr char kMidiUnbind[] = "清除";
inline constexpr char kMidiDefaults[] = "恢复默认";
// Followed by the target's name.
inline constexpr char kMidiLearningPrefix[] = "请移动或按下MIDI控制︰";

// Followed by the device's name. The last character of each prefix is U+FE30, as in the
// serial link's lines.
inline constexpr char kLogMidiConnected[] = "MIDI设备已连接︰";
inline constexpr char kLogMidiLost[] = "MIDI设备已断开︰";
inline constexpr char kLogMidiMissing[] = "MIDI设备未找到︰";
