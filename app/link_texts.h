#pragma once
// Texts the serial link shows: the open/close button's captions (which are also the connection
// state), the log lines and the two message boxes. UTF-8.

// Caption while the port is closed.
inline constexpr char kCaptionOpenPort[] = "打开串口";
// Caption while the port is open.
inline constexpr char kCaptionClosePort[] = "关闭串口";

inline constexpr char kLogPortOpened[] = "成功连接打开串口";
// The last character is U+FE30 (a two-dot leader that reads as a colon).
inline constexpr char kLogFrameSentPrefix[] = "【成功发送】︰";
// Followed by the port name, then the system's reason in full-width brackets.
inline constexpr char kLogOpenFailedPrefix[] = "打开串口失败︰";
// Followed by the port name: the open port's device went away.
inline constexpr char kLogPortLostPrefix[] = "串口已断开︰";
// Followed by the port name, then the system's reason: the open port kept failing.
inline constexpr char kLogPortFailedPrefix[] = "串口出错︰";
// Followed by the port name: the open port's line took nothing for a second while frames waited.
inline constexpr char kLogPortStalledPrefix[] = "串口无响应︰";
// Followed by the port name: the port that went away is back and open again.
inline constexpr char kLogPortBackPrefix[] = "串口已恢复︰";
// Followed by the port name, then the system's reason: it is back but does not open (yet).
inline constexpr char kLogReopenFailedPrefix[] = "串口重连失败︰";
// In the brackets of a failure's line, with the number of frames: the last frames logged as sent
// that never reached the system. What the system itself held when the line was given up may be
// lost too, and is counted only where the system tells it.
inline constexpr char kLogFramesNotSentPrefix[] = "至少最后 ";
inline constexpr char kLogFramesNotSentSuffix[] = " 帧未发出";

// The baud selector's first item: picking it lets the user type any rate.
inline constexpr char kEnterBaudRateItem[] = "输入";

// The carriage returns are part of the texts; the message box shows each as a line break.
inline constexpr char kBaudWarningText[] = "波特率设定有误\r 请重新输入";
inline constexpr char kBaudWarningTitle[] = "警告";
inline constexpr char kPortErrorText[] = "打开串口出错，请确定串口\r是否存在或者被占用！";
inline constexpr char kPortErrorTitle[] = "Velmora";
