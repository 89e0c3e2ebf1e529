#include "app/design_font.h"

#include <QApplication>
#include <QString>

namespace {

constexpr char kDesignFontFamily[] = "MS Sans Serif";

// "MS Sans Serif" is a Windows font. Where it is missing, the nearest Windows sans faces are
// tried, then a CJK font, so that the Chinese captions render wherever the program runs.
void InstallFontSubstitutes() {
  static const bool installed = [] {
    QFont::insertSubstitutions(QString::fromLatin1(kDesignFontFamily),
                               {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                                QStringLiteral("WenQuanYi Micro Hei"),
                                QStringLiteral("Noto Sans CJK SC"), QStringLiteral("SimSun")});
    return true;
  }();
  (void)installed;
}

}  // namespace

QFont DesignFont(int pixel_size, bool bold) {
  InstallFontSubstitutes();
  QFont font(QString::fromLatin1(kDesignFontFamily));
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

void UseDesignFontEverywhere() {
  // Without a class name this also drops the per-class fonts the platform gave (message boxes,
  // labels, buttons), which would otherwise win over it.
  QApplication::setFont(DesignFont());
}
