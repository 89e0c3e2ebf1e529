#pragma once
// A QR code of a text (libqrencode), for a phone's camera to scan.

#include <QImage>
#include <QString>

// Black modules on white with the quiet zone of four modules, each module scale pixels wide;
// a null image when the text cannot be encoded.
QImage QrCodeImage(const QString& text, int scale);
