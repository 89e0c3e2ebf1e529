#pragma once
// Texts of the OSC surface: its window OSC设置 and its log lines. UTF-8.

inline constexpr char kOscWindowTitle[] = "OSC设置";
inline constexpr char kOscEnabled[] = "开启OSC";
inline constexpr char kOscSendersLabel[] = "允许发送：";
inline constexpr char kOscThisPc[] = "仅本机";
inline constexpr char kOscListed[] = "局域网内以下地址";
inline constexpr char kOscSendersHint[] = "IP地址，用逗号或空格分隔";
inline constexpr char kOscPortLabel[] = "监听端口：";
inline constexpr char kOscFeedbackLabel[] = "反馈发送到：";
inline constexpr char kOscToSenders[] = "发送消息的设备，端口";
inline constexpr char kOscToFixed[] = "固定地址";
inline constexpr char kOscFixedPortLabel[] = "端口";
inline constexpr char kOscRecentLabel[] = "最近收到的消息：";

// Status lines.
inline constexpr char kOscOff[] = "OSC已关闭";
// Followed by address:port.
inline constexpr char kOscListening[] = "正在监听 ";
// Followed by the port, then the system's reason.
inline constexpr char kOscCannotListen[] = "无法监听端口 ";
inline constexpr char kOscEmptyList[] = "名单为空：任何设备都不能发送。";
// Followed by the entries, apart by 、.
inline constexpr char kOscNotAddresses[] = "不是IP地址，未被允许：";
inline constexpr char kOscNotLocal[] = "不是局域网地址，未被允许：";
inline constexpr char kOscBadFeedbackHost[] = "反馈地址不是IP地址，不发送反馈。";
// Followed by the count.
inline constexpr char kOscRefused[] = "已拒绝的消息：";
inline constexpr char kOscNotAdmitted[] = "未允许的发送者的消息：";

// Said after a look's number in the list of messages received when there is no such look.
inline constexpr char kOscNoSuchLook[] = "  （没有这个场景）";

// Log lines; the last character of a prefix is U+FE30, as in the serial link's lines.
inline constexpr char kLogOscStarted[] = "OSC已开启︰";
inline constexpr char kLogOscStopped[] = "OSC已关闭";
