// The desktop program.
#include <QApplication>

#include "platform/forms/qt_ui.h"
#include "platform/single_instance.h"
#include "shell/forms/mainwindow.h"
#include "shell/window.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "xbase/table.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    // One copy per user: a second launch brings the running one forward and ends.
    platform::SingleInstance instance(platform::instanceKey());
    if (!instance.claim()) return 0;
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
    window.setWindowTitle(shell::mainCaption(QString(), QStringLiteral("Sample")));
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &window, [&window] {
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
    });
    window.show();
    return app.exec();
}
