/*
 * The fixed texts of the looks' window, its questions and its blackout log lines, held as UTF-8
 * bytes that must be read with QString::fromUtf8, since Latin-1 would garble them.
 */
#pragma once
// The looks' window's texts. UTF-8.

inline constexpr char kLooksWindowTitle[] = "场景";
inline constexpr char kRecordText[] = "记录";
inline constexpr char kUpdateText[] = "更新";
inline constexpr char kRenameText[] = "改名";
inline constexpr char kDeleteText[] = "删除";
inline constexpr char kRecallText[] = "调用";
inline constexpr char kStopText[] = "停止";
inline constexpr char kFadeTimeText[] = "渐变时间";
// The leading space parts number and unit: 2.5 shows as 2.5 秒.
inline constexpr char kSecondsSuffix[] = " 秒";
inline constexpr char kBlackoutText[] = "黑场";
inline constexpr char kMasterText[] = "总控";
inline constexpr char kPercentSuffix[] = " %";
inline constexpr char kSyncText[] = "同步";
inline constexpr char kSyncOnOpenText[] = "打开时同步";

inline constexpr char kRenameTitle[] = "场景改名";
inline constexpr char kRenamePrompt[] = "新名称︰";
// Then the look's name and a question mark.
inline constexpr char kDeleteQuestionPrefix[] = "删除场景 ";
inline constexpr char kDeleteQuestionSuffix[] = "？";

// Logged when blackout changes, whichever surface changed it.
inline constexpr char kLogBlackoutOn[] = "黑场开启";
inline constexpr char kLogBlackoutOff[] = "黑场关闭";
