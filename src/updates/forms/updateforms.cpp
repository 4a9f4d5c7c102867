/*
 * Registers the two update commands and builds their dialogs in code. Each handler keeps its own
 * copy of the hooks, runs a modal dialog and leaves the network work and the outcome messages to
 * commands.cpp. The version check contacts the server first and opens its dialog only when there
 * is something to offer. The layout download closes the appraisal, asks, fetches on Yes, and then
 * puts the font in and reopens the appraisal whichever way the dialog ended.
 */
#include "updates/forms/updateforms.h"

#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/desktop.h"
#include "platform/ui.h"
#include "reportengine/layout.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "updates/commands.h"
#include "updates/updates.h"
#include "xbase/table.h"

namespace updates {

namespace {

QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

void addUpdateCommands(shell::CommandRegistry &commands, const UpdateHooks &h)
{
    // The hooks are captured by value because the handler runs after addUpdateCommands has
    // returned, when the caller's object may be gone.
    commands.add(QStringLiteral("check_for_updates"), [h] {
        const auto r = newerVersion(h);
        // newerVersion has already told the user why there is nothing to offer.
        if (!r) return;
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Update Available"));
        auto *lay = new QVBoxLayout(&d);
        lay->addWidget(
            wrapped(QStringLiteral("An update to Curavel is available.  Click the Download button below to "
                                   "download the update. "),
                    &d));
        lay->addWidget(
            wrapped(QStringLiteral("Version %1 (this computer has %2).").arg(r->latest, r->installed), &d));
        lay->addWidget(wrapped(
            QStringLiteral("Clicking the download button below will  close Curavel and open your "
                           "internet browser and start the download of Curavel.  Close Curavel and Open "
                           "or Run the downloaded file to install the update."),
            &d));
        auto *buttons = new QHBoxLayout;
        auto *download = new QPushButton(QStringLiteral("Download and Install Update"), &d);
        // readUpdateList leaves the download empty when the list names none or one that is not
        // https. The dialog then still tells the new version, but can only be closed.
        download->setEnabled(!r->download.isEmpty());
        auto *close = new QPushButton(QStringLiteral("Close - Do not Download "), &d);
        buttons->addWidget(download);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::reject);
        QObject::connect(download, &QPushButton::clicked, &d, &QDialog::accept);
        d.setMinimumWidth(480);
        if (d.exec() == QDialog::Accepted) {
            // The browser downloads it; the program ends so the package can replace it.
            platform::openUrl(QUrl(r->download));
            // The hook is optional, and calling an empty std::function would throw.
            if (h.quit) h.quit();
        }
    });

    commands.add(QStringLiteral("get_new_reports"), [h] {
        // Taken before the appraisal is closed, because the name is needed again at the end for
        // the font and for reopening.
        const QString current = h.current ? h.current() : QString();
        if (h.closeAppraisal) h.closeAppraisal();
        QDialog d(h.parentWidget());
        d.setWindowTitle(QStringLiteral("Check for new report layouts"));
        auto *lay = new QVBoxLayout(&d);
        auto *title = new QLabel(QStringLiteral("Check for new report layouts?"), &d);
        title->setStyleSheet(QStringLiteral("font-weight: bold"));
        lay->addWidget(title);
        lay->addWidget(wrapped(
            QStringLiteral("This will connect to the Curavel servers and check for updated report layout "
                           "files.  If found the new report layout files will be installed.  You will need "
                           "to be connected to the internet to continue."),
            &d));
        auto *buttons = new QHBoxLayout;
        auto *yes = new QPushButton(QStringLiteral("Yes"), &d);
        auto *no = new QPushButton(QStringLiteral("No"), &d);
        buttons->addStretch();
        buttons->addWidget(yes);
        buttons->addWidget(no);
        lay->addLayout(buttons);
        QObject::connect(no, &QPushButton::clicked, &d, &QDialog::reject);
        // Capturing the locals by reference works because the click can only arrive inside
        // d.exec(), while they are all still alive.
        QObject::connect(yes, &QPushButton::clicked, &d, [&] {
            // fetchNewLayouts opens message boxes, which process events; with both buttons
            // disabled a second click cannot start another download meanwhile.
            yes->setEnabled(false);
            no->setEnabled(false);
            fetchNewLayouts(h);
            // Accepted after a failed fetch as well, since its outcome has been told and nothing
            // after exec() looks at the result.
            d.accept();
        });
        d.setMinimumWidth(460);
        d.exec();
        // The appraisal's report font into every layout, new ones included.
        applyReportFont(h, current);
        if (h.openAppraisal && !current.isEmpty()) h.openAppraisal(current);
    });
}

}  // namespace updates
