/*
 * Asks Qt's font database for families covering Simplified Chinese and, when there are none,
 * writes one and the same text to standard error or to the window's log. An empty string from
 * MissingChineseFontWarning is the signal to write nothing.
 */
#include "app/cjk_font_check.h"

#include <QFontDatabase>
#include <cstdio>

#include "app/activity_log.h"

QStringList InstalledChineseFontFamilies() {
  // The window's font falls back to any of these through the toolkit's font matching.
  return QFontDatabase::families(QFontDatabase::SimplifiedChinese);
}

QString MissingChineseFontWarning(const QStringList& chinese_families) {
  if (!chinese_families.isEmpty()) return {};
  return QStringLiteral(
      "DMX512Lumoset: no installed font has Chinese characters, so the labels show as boxes. "
      "Install one, for instance the Debian package fonts-wqy-microhei or fonts-noto-cjk.");
}

void WarnIfNoChineseFont() {
  const QString warning = MissingChineseFontWarning(InstalledChineseFontFamilies());
  // The temporary byte array behind constData() lives until fprintf has returned.
  if (!warning.isEmpty()) std::fprintf(stderr, "%s\n", warning.toLocal8Bit().constData());
}

void LogIfNoChineseFont(QPlainTextEdit& log, const QStringList& chinese_families) {
  const QString warning = MissingChineseFontWarning(chinese_families);
  if (!warning.isEmpty()) AppendLogLine(log, warning);
}
