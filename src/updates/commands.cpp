/*
 * Turns the update functions into steps a user can follow. newerVersion and fetchNewLayouts both
 * start from askedServer, which takes the stored address or prompts for one, and both stop when it
 * comes back empty. They then put up a notice, call checkForUpdates or downloadLayouts, and turn a
 * failure into a message box, so the calling form has nothing left to explain. applyReportFont
 * shows nothing and works on local files alone; the layout download form runs it last, so that
 * layouts just installed get the appraisal's font too.
 */
#include "updates/commands.h"

#include <QDate>
#include <QDateTime>
#include <QSettings>

#include "platform/ui.h"
#include "reportengine/layout.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace updates {

QString askedServer(platform::Ui &ui)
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
    // serverSetting reads this same key, so the next command finds the address and does not ask
    // again. Cancelled or blank input has already returned above, so a blank is not stored as the
    // server.
    QSettings().setValue(QStringLiteral("updates/server"), typed->trimmed());
    return typed->trimmed();
}

std::optional<CheckResult> newerVersion(const shell::AppraisalHooks &h)
{
    platform::Ui &ui = *h.ui;
    const QString url = askedServer(ui);
    if (url.isEmpty()) return std::nullopt;
    ui.notice(QStringLiteral("Connecting to Curavel server to check for updates...."), 1);
    auto r = checkForUpdates(url, h.version, h.root, QDate::currentDate());
    if (!r) {
        ui.message({QStringLiteral("Could not connect to server. Try again later....\n\n") +
                        QString::fromStdString(r.error().message),
                    QStringLiteral("Connection Failed"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return std::nullopt;
    }
    // Also reached when the installed version is higher than the published one: newer is set only
    // when the comparison comes out above zero.
    if (!r->newer) {
        ui.message(
            {QStringLiteral("The latest version of Curavel (%1) is already installed.").arg(r->installed),
             QStringLiteral("You are up to date"), platform::Icon::Information, platform::Buttons::Ok, 0, 3});
        return std::nullopt;
    }
    return *r;
}

void fetchNewLayouts(const shell::AppraisalHooks &h)
{
    platform::Ui &ui = *h.ui;
    const QString url = askedServer(ui);
    if (url.isEmpty()) return;
    ui.notice(QStringLiteral("Connecting to Curavel server...."), 2);
    auto r = downloadLayouts(url, h.version, h.root / "reports", layoutKey(), QDateTime::currentDateTime());
    if (!r) {
        ui.message({QStringLiteral("Could not find any new report files...\n\n") +
                        QString::fromStdString(r.error().message),
                    QStringLiteral("No new report files"), platform::Icon::Exclamation, platform::Buttons::Ok,
                    0, 0});
        return;
    }
    ui.message({QStringLiteral("New reports Downloaded! Next will install the new reports."),
                QStringLiteral("Download complete"), platform::Icon::Information, platform::Buttons::Ok, 0,
                2});
    ui.message({QStringLiteral("New reports installed"), QStringLiteral("Install complete"),
                platform::Icon::Information, platform::Buttons::Ok, 0, 2});
}

void applyReportFont(const shell::AppraisalHooks &h, const QString &name)
{
    // No appraisal was open, so there is no preferences table to take a font from.
    if (name.isEmpty()) return;
    auto prefs = xbase::Table::open(store::tablePath(store::appraisalFolder(h.root, name), "preferences"),
                                    xbase::OpenMode::ReadOnly);
    const QString face = prefs ? store::firstRecordText(prefs->get(), "rep_font").trimmed() : QString();
    // A preferences table that does not open gives an empty face, just as an empty rep_font does;
    // in both cases the layouts keep the fonts they have.
    if (!face.isEmpty()) (void)reports::rewriteFonts(h.root / "reports", face);
}

}  // namespace updates
