// The desktop program.
#include <QApplication>

#include "platform/forms/qt_ui.h"
#include "platform/desktop.h"
#include "platform/single_instance.h"
#include "shell/forms/mainwindow.h"
#include "shell/window.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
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

    // Commands built so far; the menu shows the others disabled.
    shell::CommandRegistry commands;
    QMainWindow *mainWindow = nullptr;
    commands.add(QStringLiteral("shutdown"), [&mainWindow] {
        if (mainWindow) mainWindow->close();
    });
    commands.add(QStringLiteral("explorer_open"), [&where] {
        platform::openFile(QString::fromStdString(where.folder.string()));
    });
    shell::MainWindow window(commands, false, true);
    mainWindow = &window;
    window.setWindowTitle(shell::mainCaption(QString(), QStringLiteral("Sample")));
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, &window, [&window] {
        if (window.isMinimized()) window.showNormal();
        window.raise();
        window.activateWindow();
    });
    // Where the window was, as the company record remembers it.
    shell::WindowPlacement place = shell::restoredPlacement(2, 1, 1, 1022, 651);
    if (auto company = xbase::Table::open(where.folder / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly); company) {
        if (store::goFirstRecord(**company) && !(*company)->eof()) {
            store::RecordReader r(**company);
            place = shell::restoredPlacement(int(r.integer("wstate").value()), int(r.integer("wleft").value()),
                                             int(r.integer("wtop").value()), int(r.integer("wwidth").value()),
                                             int(r.integer("wheight").value()));
        }
    }
    window.setGeometry(place.left, place.top, place.width, place.height);
    if (place.maximised)
        window.showMaximized();
    else
        window.show();
    return app.exec();
}
