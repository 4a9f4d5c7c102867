// Handing an address or a file to the desktop: Qt Gui's desktop services, so
// this part of the desktop port is linked only by the programs that load Qt Gui.
#include <QDesktopServices>
#include <QFileInfo>

#include "platform/desktop.h"

namespace platform {

bool openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool openFile(const QString &path)
{
    if (!QFileInfo::exists(path)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

}  // namespace platform
