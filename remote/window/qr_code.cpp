/*
 * Encodes the text as a QR code and paints its dark modules as filled squares on a white image.
 */
#include "remote/window/qr_code.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace {
constexpr int kQuietZone = 4;
struct QrCodeFree {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
}  // namespace

QImage QrCodeImage(const QString& text, int scale) {
  // Held in a named variable so that the pointer from constData stays valid during the encoding.
  const QByteArray bytes = text.toUtf8();
  const std::unique_ptr<QRcode, QrCodeFree> code(
      QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M));
  if (!code || scale < 1) return {};
  const int modules = code->width;
  // The quiet zone counts on both sides: 25 modules at scale 5 give (25 + 8) * 5 = 165 pixels.
  const int side = (modules + 2 * kQuietZone) * scale;
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Bit 0 of each byte: the module is dark.
      if (code->data[y * modules + x] & 1) {
        painter.fillRect((x + kQuietZone) * scale, (y + kQuietZone) * scale, scale, scale,
                         Qt::black);
      }
    }
  }
  return image;
}
