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

// The server of this installation; asked for (and kept) when none is set up.
QString server(platform::Ui &ui)
{
    QString s = serverSetting();
    if (!s.isEmpty()) return s;
    auto typed = ui.input(QStringLiteral("The address of your update server (https://, ftps:// or ftp://):"),
                          QStringLiteral("Update server"), QString());
    if (!typed || typed->trimmed().isEmpty()) {
        ui.message({kNoServer, QStringLiteral("Update server"), platform::Icon::Information,
                    platform::Buttons::Ok, 0, 0});
        return {};
    }
    QSettings().setValue(QStringLiteral("updates/server"), typed->trimmed());
    return typed->trimmed();
}

}  // namespace

void addUpdateCommands(shell::CommandRegistry &commands, const UpdateHooks &h)
{
    commands.add(QStringLiteral("check_for_updates"), [h] {
        platform::Ui &ui = *h.ui;
        const QString url = server(ui);
        if (url.isEmpty()) return;
        ui.notice(QStringLiteral("Connecting to Curavel server to check for updates...."), 1);
        auto r = checkForUpdates(url, h.version, h.root, QDate::currentDate());
        if (!r) {
            ui.message({QStringLiteral("Could not connect to server. Try again later....\n\n") +
                            QString::fromStdString(r.error().message),
                        QStringLiteral("Connection Failed"), platform::Icon::Stop, platform::Buttons::Ok, 0,
                        0});
            return;
        }
        if (!r->newer) {
            ui.message(
                {QStringLiteral("The latest version of Curavel (%1) is already installed.").arg(r->installed),
                 QStringLiteral("You are up to date"), platform::Icon::Information, platform::Buttons::Ok, 0,
                 3});
            return;
        }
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
            if (h.quit) h.quit();
        }
    });

    commands.add(QStringLiteral("get_new_reports"), [h] {
        platform::Ui &ui = *h.ui;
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
        QObject::connect(yes, &QPushButton::clicked, &d, [&] {
            yes->setEnabled(false);
            no->setEnabled(false);
            const QString url = server(ui);
            if (!url.isEmpty()) {
                ui.notice(QStringLiteral("Connecting to Curavel server...."), 2);
                auto r = downloadLayouts(url, h.version, h.root / "reports", layoutKey(),
                                         QDateTime::currentDateTime());
                if (!r) {
                    ui.message({QStringLiteral("Could not find any new report files...\n\n") +
                                    QString::fromStdString(r.error().message),
                                QStringLiteral("No new report files"), platform::Icon::Exclamation,
                                platform::Buttons::Ok, 0, 0});
                } else {
                    ui.message({QStringLiteral("New reports Downloaded! Next will install the new reports."),
                                QStringLiteral("Download complete"), platform::Icon::Information,
                                platform::Buttons::Ok, 0, 2});
                    ui.message({QStringLiteral("New reports installed"), QStringLiteral("Install complete"),
                                platform::Icon::Information, platform::Buttons::Ok, 0, 2});
                }
            }
            d.accept();
        });
        d.setMinimumWidth(460);
        d.exec();
        // The appraisal's report font into every layout, new ones included.
        if (!current.isEmpty()) {
            auto prefs =
                xbase::Table::open(store::tablePath(store::appraisalFolder(h.root, current), "preferences"),
                                   xbase::OpenMode::ReadOnly);
            const QString face =
                prefs ? store::firstRecordText(prefs->get(), "rep_font").trimmed() : QString();
            if (!face.isEmpty()) (void)reports::rewriteFonts(h.root / "reports", face);
        }
        if (h.openAppraisal && !current.isEmpty()) h.openAppraisal(current);
    });
}

}  // namespace updates
