#include "app/cjk_font_check.h"

#include <QFontDatabase>
#include <QStringList>
#include <cstdio>

void WarnIfNoChineseFont() {
  // The window's font falls back to any of these through the toolkit's font matching.
  if (!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) return;
  std::fputs(
      "DMX512Lumoset: no installed font has Chinese characters, so the labels show as boxes. "
      "Install one, for instance the Debian package fonts-wqy-microhei or fonts-noto-cjk.\n",
      stderr);
}
