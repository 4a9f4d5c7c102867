/*
 * Turns text into a QR code with libqrencode and paints its dark modules as black squares on a
 * white image.
 */
#include "companion/qr.h"

#include <qrencode.h>
#include <QPainter>
#include <memory>

namespace companion {

QImage qrCode(const QString &text, int scale)
{
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), QRcode_free);
    if (!code) return {};
    constexpr int kQuiet = 4;
    // The smallest code is 21 modules wide: at scale 6 that gives (21 + 8) * 6 = 174 pixels a
    // side.
    const int size = (code->width + 2 * kQuiet) * scale;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < code->width; ++y)
        for (int x = 0; x < code->width; ++x)
            if (code->data[y * code->width + x] & 1)
                p.fillRect((x + kQuiet) * scale, (y + kQuiet) * scale, scale, scale, Qt::black);
    return img;
}

}  // namespace companion
