// The desktop program.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "shell/forms/mainwindow.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "xbase/table.h"

namespace {

// A message that closes by itself after the given seconds.
void timedMessage(QMessageBox::Icon icon, const QString &title, const QString &text, int seconds)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    QTimer::singleShot(seconds * 1000, &box, &QMessageBox::accept);
    box.exec();
}

}  // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Curavel Appraiser"));
    QApplication::setOrganizationName(QStringLiteral("Curavel Software Inc"));
    // Records flagged deleted are invisible everywhere in the program.
    xbase::Table::setDefaultDeletedHidden(true);

    // Where the data are; an unusable network location ends the program before
    // anything is written.
    const store::DataFolderResult where = store::resolveDataFolder();
    if (!where.ok()) {
        timedMessage(where.outcome == store::DataFolderResult::Outcome::LocationMissing ? QMessageBox::Critical
                                                                                        : QMessageBox::Information,
                     where.title(), where.message(), where.seconds());
        return 1;
    }
    // First run (or a missing Sample appraisal): install what is missing.
    auto installed = store::install(where.folder);
    if (!installed) {
        QMessageBox::critical(nullptr, QStringLiteral("Curavel Appraiser"),
                              QString::fromStdString(installed.error().text()));
        return 1;
    }

    shell::MainWindow window;
    window.setWindowTitle(QStringLiteral("Curavel Appraiser Edition  -The current active appraisal is Sample"));
    window.show();
    return app.exec();
}
