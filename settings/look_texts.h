#pragma once
// The looks' texts for the operator: the log's lines about a looks file that did not load whole,
// and why a change of a look was refused. UTF-8.

#include <string>
#include <vector>

#include "settings/looks_file.h"

inline constexpr char kLookRefusedBadName[] = "场景名称无效";
inline constexpr char kLookRefusedFull[] = "场景数量已达上限";
inline constexpr char kLookRefusedNameTaken[] = "场景名称已存在";
inline constexpr char kLookRefusedMissing[] = "找不到该场景";

inline constexpr char kLogLooksUnreadable[] = "场景文件无法读取";
inline constexpr char kLogLooksTooLarge[] = "场景文件过大，未载入";
// Then the line number, the name and the reason in brackets.
inline constexpr char kLogLookSkippedPrefix[] = "场景未载入︰";
inline constexpr char kLogMoreSkippedPrefix[] = "另有 ";
inline constexpr char kLogMoreSkippedSuffix[] = " 个场景未载入";

// One line a skipped look, and one for what the file as a whole lacked; none when it all loaded.
std::vector<std::string> LogLinesOf(const LooksRead& read);
