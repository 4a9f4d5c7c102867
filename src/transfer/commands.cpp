/*
 * Carries out a set's retrieval and the appending of a client's data set for the windows, and
 * turns each Result into message boxes, notices and log entries. Both paths build a Context from
 * the hooks, call the transfer code and report a failure through tellFailure, so a caller only has
 * to look at the returned value. Appending has a fixed order: close, copy, open, append, open
 * again.
 */
#include "transfer/commands.h"

#include <QDateTime>

#include "backup/restore.h"
#include "platform/ui.h"
#include "store/datafolder.h"
#include "transfer/transferset.h"

namespace fs = std::filesystem;

namespace transfer {

namespace {

Context contextOf(const shell::AppraisalHooks &h)
{
    // The clock is read once here, so the backup and the log row of one retrieval are given the
    // same time.
    return Context{h.root, QDateTime::currentDateTime(), h.version, h.ui};
}

}  // namespace

void tellFailure(const shell::AppraisalHooks &h, const xbase::Error &e, const QString &title)
{
    const QString t = QString::fromStdString(e.message);
    h.log(title, e.number(), t);
    h.ui->message({t, e.code == xbase::Err::NotATable ? QStringLiteral("Invalid Transfer Set") : title,
                   platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
}

std::optional<QString> retrieveAndTell(const shell::AppraisalHooks &h, const fs::path &archive,
                                       const RetrieveChoice &choice)
{
    RetrieveOptions o;
    o.mergeLists = choice.mergeLists;
    o.replaceSettings = choice.replaceSettings;
    o.multi = h.multi;
    o.login = h.login;
    o.appraiser = choice.appraiser;
    auto got = retrieveSet(contextOf(h), archive, o);
    if (!got) {
        tellFailure(h, got.error(), QStringLiteral("Transfer set not retrieved"));
        return std::nullopt;
    }
    // An engaged but empty string means the user kept the existing appraisal; nullopt stands for a
    // failure that has been told already.
    if (got->declined) return QString();
    QString merged;
    for (const auto &m : got->merged) merged += QStringLiteral("\n%1 added: %2").arg(m.list).arg(m.added);
    QString problems;
    for (const QString &p : got->problems) {
        h.log(QStringLiteral("Transfer set retrieved"), 0, p);
        problems += QStringLiteral("\n\nRetrieved; ") + p;
    }
    h.ui->message({QStringLiteral("The %1 appraisal was retrieved: %2 objects, %3 pictures.%4%5")
                       .arg(got->appraisal)
                       .arg(qint64(got->info.objects))
                       .arg(got->pictures)
                       .arg(merged, problems),
                   got->problems.isEmpty() ? QStringLiteral("Transfer set retrieved")
                                           : QStringLiteral("Transfer set retrieved, with problems"),
                   got->problems.isEmpty() ? platform::Icon::Information : platform::Icon::Exclamation,
                   platform::Buttons::Ok, 0, 0});
    return got->appraisal;
}

bool appendClientDataSet(const shell::AppraisalHooks &h, const QString &name, const fs::path &archive)
{
    // The appraisal as it was, kept first.
    h.closeAppraisal();
    // The copy is taken while the appraisal is closed. The append below works through h.open, so
    // the appraisal is opened again in between, before the copy's result is looked at.
    auto kept = backup::keepAsItIs(store::appraisalFolder(h.root, name), QDateTime::currentDateTime());
    h.openAppraisal(name);
    if (!kept) {
        tellFailure(h, kept.error(), QStringLiteral("Quick Backup"));
        return false;
    }
    auto got = appendClientSet(contextOf(h), archive, *h.open, {}, true);
    if (!got) {
        tellFailure(h, got.error(), QStringLiteral("Client data set not retrieved"));
        h.openAppraisal(name);
        return false;
    }
    h.ui->notice(QStringLiteral("%1 objects added from the client data set").arg(got->objects), 2);
    // Opening it again rebuilds its indexes and shows the new objects.
    h.openAppraisal(name);
    return true;
}

}  // namespace transfer
