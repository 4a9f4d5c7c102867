/*
 * Records errors in a table and takes the user through the error form. ErrorHandler::handle()
 * keeps a fixed order: add() appends the record and returns its number, the form runs, describe()
 * puts the user's text on that record, and only then can the program be shut down. The log's
 * methods open the table anew on each call, so the record number is the one link between add() and
 * describe(). When the log cannot be written, the form is still shown.
 */
#include "platform/errorlog.h"

#include <QUrlQuery>
#include <algorithm>
#include <cstdio>

#include "platform/desktop.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace platform {

using xbase::OpenMode;
using xbase::Table;

xbase::Status ErrorLog::ensureTable()
{
    std::error_code ec;
    // With an error code exists() does not throw; a failed check counts as missing, and creation
    // is tried.
    if (std::filesystem::exists(path(), ec)) return {};
    // The first error after the log was deleted makes it again, with its tag.
    std::filesystem::create_directories(folder_, ec);
    return store::createTable(*store::findTable("errorlog"), folder_);
}

xbase::Result<std::uint32_t> ErrorLog::add(const ErrorReport &e)
{
    XB_TRY(ensureTable());
    auto t = Table::open(path(), OpenMode::Shared);
    if (!t) return t.error();
    XB_TRY(store::RecordWriter(**t)
               .dateTime("datetime", clock_.now())
               .text("error", QString::number(e.number))
               .text("message", e.message)
               .text("message1", e.source)
               .text("program", e.program.left(200))
               .text("lineno", QString::number(e.line))
               .append());
    // Read after the append, while the new record is the current one; describe() later goes back
    // to this number.
    return (*t)->recno();
}

// Replaces the what field alone, so the last of several calls for one record wins.
xbase::Status ErrorLog::describe(std::uint32_t recno, const QString &what)
{
    auto t = Table::open(path(), OpenMode::Shared);
    if (!t) return t.error();
    XB_TRY((*t)->go(recno));
    return store::RecordWriter(**t).text("what", what).replace();
}

xbase::Result<std::vector<ErrorLog::Entry>> ErrorLog::entries()
{
    XB_TRY(ensureTable());
    auto t = Table::open(path(), OpenMode::ReadOnly);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    std::vector<Entry> out;
    XB_TRY((*t)->goTop());
    store::RecordReader r(**t);
    // A field that cannot be read becomes empty text, so one bad field does not cost the whole
    // list.
    auto text = [&r](const char *f) { return r.text(f).ok() ? r.text(f).value() : QString(); };
    while (!(*t)->eof()) {
        Entry e;
        if (auto when = r.dateTime("datetime")) e.when = *when;
        e.error = text("error").trimmed();
        e.message = text("message");
        e.message1 = text("message1");
        e.program = text("program").trimmed();
        e.lineno = text("lineno").trimmed();
        e.what = text("what");
        out.push_back(std::move(e));
        XB_TRY((*t)->skip(1));
    }
    // Newest first; of two errors in the same second the later record comes first.
    std::reverse(out.begin(), out.end());
    // The sort must be stable to keep the reversed order among equal times: records 5 and 6 of the
    // same second come out as 6, 5.
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) { return a.when > b.when; });
    return out;
}

QStringList ErrorLog::files() const
{
    QStringList out;
    for (const auto &p : store::tableFiles(folder_, "errorlog")) out << QString::fromStdString(p.string());
    return out;
}

QString errorLogMailSubject(const QString &firstname, const QString &lastname, const QString &orgname)
{
    return QStringLiteral("Error log from ") + firstname.trimmed() + QLatin1Char(' ') + lastname.trimmed() +
           QLatin1Char('-') + orgname.trimmed();
}

// Records are marked and not removed, so the other records keep their numbers. A failure on the
// way returns at once and leaves the earlier ones marked.
xbase::Status ErrorLog::clear()
{
    XB_TRY(ensureTable());
    auto t = Table::open(path(), OpenMode::Shared);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    XB_TRY((*t)->goTop());
    while (!(*t)->eof()) {
        XB_TRY((*t)->markDeleted());
        XB_TRY((*t)->skip(1));
    }
    return {};
}

QString supportAddress()
{
    const QByteArray env = qgetenv("CURAVEL_SUPPORT_ADDRESS");
    // An unset variable and an empty one both give the built-in address.
    return env.isEmpty() ? QStringLiteral("support@curavel.example") : QString::fromUtf8(env);
}

QUrl errorMailUrl(const ErrorReport &e, const QString &what, const QString &orgname, const QString &version,
                  const QString &appraisal, const QString &dataFolder)
{
    const QString subject =
        QStringLiteral("Curavel Error Report From ") +
        (orgname.trimmed().isEmpty() ? QStringLiteral("No Company Name") : orgname.trimmed());
    const QStringList lines = {
        QStringLiteral("Below are details of an error message:"),
        QStringLiteral("Error number: ") + QString::number(e.number),
        QStringLiteral("Error message: ") + e.message,
        QStringLiteral("Line of code with error: ") + e.source,
        QStringLiteral("Line number of error: ") + QString::number(e.line),
        QStringLiteral("Program with error: ") + e.program,
        QStringLiteral("Version of Curavel: ") + version,
        QStringLiteral("What user was doing: ") + what + QStringLiteral("Appraisal Open is : ") + appraisal,
        QStringLiteral("Location of appraisals is : ") + dataFolder,
    };
    return platform::mailtoUrl(supportAddress(), subject, lines.join(QLatin1Char('\n')));
}

void ErrorHandler::handle(const ErrorReport &e)
{
    if (busy_) {
        // An error while an error is being handled: no second form, no loop.
        std::fprintf(stderr, "Error %d while handling an error: %s\n", e.number,
                     e.message.toUtf8().constData());
        return;
    }
    busy_ = true;
    // Record numbers start at 1, so 0 means that nothing was logged; the descriptions are then
    // skipped, while the form and the mail still work.
    std::uint32_t recno = 0;
    if (auto r = log_.add(e); r) {
        recno = *r;
    } else {
        std::fprintf(stderr, "The error log could not be written: %s\n", r.error().text().c_str());
    }
    // The form may call this several times while it is open. The description is stored before the
    // mail goes out, so it is on record whatever becomes of the mail. The lambda refers to locals
    // of handle() and must not be kept after the form returns.
    const Email email = [&](const QString &what) {
        if (recno) (void)log_.describe(recno, what);
        if (mail_) mail_(errorMailUrl(e, what, orgname_, version_, appraisal_, dataFolder_));
    };
    // Without a form the default result applies: continue, with an empty description.
    const ErrorFormResult choice = form_ ? form_(e, email) : ErrorFormResult{};
    // Written again because the text may have changed since an email was sent; this final text
    // replaces the earlier one, even when it is empty.
    if (recno) (void)log_.describe(recno, choice.what);
    // Cleared before shutdown_ runs, so an error raised while closing is logged and shown like any
    // other.
    busy_ = false;
    if (choice.choice == ErrorFormResult::Choice::CloseProgram && shutdown_) shutdown_();
}

}  // namespace platform
