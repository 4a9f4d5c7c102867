// The desktop program.
#include <QApplication>

#include "shell/forms/mainwindow.h"
#include "xbase/table.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    // Records flagged deleted are invisible everywhere in the program.
    xbase::Table::setDefaultDeletedHidden(true);
    shell::MainWindow window;
    window.show();
    return app.exec();
}
