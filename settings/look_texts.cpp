/*
 * Turns the result of reading the looks file into log lines for the operator: first the state of
 * the file, then a line for each listed skipped look, then a count of the rest.
 */
#include "settings/look_texts.h"

namespace {

const char* ReasonOf(LookSkip reason) {
  switch (reason) {
    case LookSkip::kBadName:
      return "名称无效";
    case LookSkip::kDuplicateName:
      return "名称重复";
    case LookSkip::kBadLength:
      return "位置数据长度不对";
    case LookSkip::kBadDigits:
      return "位置数据含无效字符";
    case LookSkip::kTooMany:
      return "超过场景数量上限";
  }
  return "";
}

}  // namespace

std::vector<std::string> LogLinesOf(const LooksRead& read) {
  std::vector<std::string> lines;
  if (read.file == LooksRead::File::kUnreadable) lines.emplace_back(kLogLooksUnreadable);
  if (read.file == LooksRead::File::kTooLarge) lines.emplace_back(kLogLooksTooLarge);
  for (const SkippedLook& skipped : read.parsed.skipped) {
    std::string line = kLogLookSkippedPrefix;
    line += "第 " + std::to_string(skipped.line) + " 行";
    // Bad names, and entries past kMaxLookEntries, come without a name, so the reason follows the
    // line number directly.
    if (!skipped.name.empty()) line += " " + skipped.name;
    line += "（";
    line += ReasonOf(skipped.reason);
    line += "）";
    lines.push_back(std::move(line));
  }
  // With 130 looks skipped, the loop above gives 100 lines and this one says 30.
  if (read.parsed.more_skipped > 0) {
    lines.push_back(kLogMoreSkippedPrefix + std::to_string(read.parsed.more_skipped) +
                    kLogMoreSkippedSuffix);
  }
  return lines;
}
