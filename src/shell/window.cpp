/*
 * Corrects a saved window place and size field by field, each on its own, and joins the caption
 * from fixed text and two names.
 */
#include "shell/window.h"

namespace shell {

WindowPlacement restoredPlacement(int wstate, int left, int top, int width, int height)
{
    WindowPlacement p;
    p.maximised = wstate == 2;
    p.left = left < 0 ? 1 : left;
    p.top = top < 0 ? 1 : top;
    // 1021 is kept, while 1020 becomes 1022.
    p.width = width < 1021 ? 1022 : width;
    p.height = height < 650 ? 651 : height;
    return p;
}

QString mainCaption(const QString &cloud, const QString &appraisal)
{
    return QStringLiteral("Curavel Appraiser Edition ") + cloud +
           QStringLiteral(" -The current active appraisal is ") + appraisal;
}

}  // namespace shell
