// The desktop program.
#include <QApplication>

#include "app/program.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    QApplication::setApplicationVersion(QStringLiteral(CURAVEL_VERSION));
    return app::runDesktop(app);
}
