// The desktop program.
#include <QApplication>

#include "platform/forms/qt_ui.h"
#include "shell/forms/mainwindow.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "xbase/table.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    // Records flagged deleted are invisible everywhere in the program.
    xbase::Table::setDefaultDeletedHidden(true);

    // Where the data are; an unusable network location ends the program before
    // anything is written.
    platform::QtUi ui;
    const store::DataFolderResult where = store::resolveDataFolder();
    if (where.outcome == store::DataFolderResult::Outcome::NoLocation) {
        ui.notice(where.message(), where.seconds());
        return 1;
    }
    if (!where.ok()) {
        ui.message({where.message(), where.title(), platform::Icon::Stop, platform::Buttons::Ok, 0, where.seconds()});
        return 1;
    }
    // First run (or a missing Sample appraisal): install what is missing.
    auto installed = store::install(where.folder);
    if (!installed) {
        ui.message({QString::fromStdString(installed.error().text()), QStringLiteral("Curavel Appraiser"),
                    platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return 1;
    }

    shell::MainWindow window;
    window.setWindowTitle(QStringLiteral("Curavel Appraiser Edition  -The current active appraisal is Sample"));
    window.show();
    return app.exec();
}
