#include "app/label_fit.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// Smaller than this, a caption is no easier to read than one cut off.
constexpr int kLeastPixelSize = 7;

bool TextFits(const QLabel& label, const QFont& font) {
  return QFontMetrics(font).horizontalAdvance(label.text()) <= label.contentsRect().width();
}

}  // namespace

void FitLabelText(QLabel& label) {
  QFont font = label.font();
  if (TextFits(label, font) || font.pixelSize() <= 0) return;  // fits, or sized in points
  while (font.pixelSize() > kLeastPixelSize && !TextFits(label, font))
    font.setPixelSize(font.pixelSize() - 1);
  label.setFont(font);
}
