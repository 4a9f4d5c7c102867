// The QR code of the companion's address, for the phone's camera.
#pragma once

#include <QImage>
#include <QString>

namespace companion {

// Black modules on white with the standard quiet zone, each module `scale`
// pixels; a null image when the text does not fit a QR code.
QImage qrCode(const QString &text, int scale = 6);

}  // namespace companion
