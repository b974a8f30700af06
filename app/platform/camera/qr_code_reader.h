#pragma once

#include <QImage>
#include <QStringList>

// The texts of every QR code in an image, in the order zxing-cpp finds them; empty texts are
// left out. Any image format; converted to 8-bit grey first.
QStringList readQrCodes(const QImage &image);
