// The program's pictures, drawn: no picture files from elsewhere.
#pragma once

#include <QIcon>
#include <QString>

namespace shell {

// The picture of a menu entry or toolbar button by its name ("open", "clock", ...).
QIcon picture(const QString &name, int size = 64);

}  // namespace shell
