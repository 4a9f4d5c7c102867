/*
 * Checks sign-ins and maintains the accounts behind them, in one of two tables chosen by the multi
 * flag. The functions that take a folder open the table themselves and close it on return, so no
 * state is kept between calls. User IDs are compared trimmed and without regard to case, and
 * passwords are trimmed both when hashed and when checked. Changes that could remove the last
 * administrator are tested with leavesAnAdministrator(), which works on a table its caller has
 * already opened.
 */
#include "admin/login.h"

#include "store/password.h"
#include "store/record.h"
#include "xbase/table.h"

namespace admin {

namespace {

// Goes together with userField(): both need the same flag, as the user ID column is named
// differently in the two tables.
const char *tableOf(bool multi)
{
    return multi ? "appraiserinfo.dbf" : "login.dbf";
}
const char *userField(bool multi)
{
    return multi ? "username" : "userid";
}

}  // namespace

// Has three outcomes: an error when the table cannot be opened or read, an empty optional when the
// login is refused, and a filled one when it is accepted. An unknown user and a wrong password
// give the same empty result. The scan ends at the first matching user ID, so a later record with
// the same ID is not tried.
xbase::Result<std::optional<LoginResult>> checkLogin(const std::filesystem::path &shared, bool multi,
                                                     const QString &userId, const QString &password)
{
    auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::ReadOnly);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    XB_TRY((*t)->goTop());
    while (!(*t)->eof()) {
        store::RecordReader r(**t);
        const QString user = r.text(userField(multi)).value_or({}).trimmed();
        if (!user.isEmpty() && user.compare(userId.trimmed(), Qt::CaseInsensitive) == 0) {
            const QString stored = r.text("password").value_or({}).trimmed();
            // An account without a stored password cannot sign in, whatever was typed.
            if (stored.isEmpty() || !store::checkPassword(stored, password.trimmed()))
                return std::optional<LoginResult>();
            LoginResult who;
            who.userId = user;
            who.name = r.text("name").value_or({}).trimmed();
            if (multi) {
                who.admin = r.logical("admin").value_or(false);
                who.lastdb = r.text("lastdb").value_or({}).trimmed();
            } else {
                // Logins kept before accounts had rights: every account may.
                who.admin = (*t)->fieldIndex("admin") < 0 || r.logical("admin").value_or(false);
            }
            return std::optional<LoginResult>(who);
        }
        XB_TRY((*t)->skip(1));
    }
    return std::optional<LoginResult>();
}

// Counts only accounts with both a user ID and a password, the ones checkLogin() could accept. A
// table that cannot be opened or read on gives false, the same answer as an empty one.
bool hasAccounts(const std::filesystem::path &shared, bool multi)
{
    auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::ReadOnly);
    if (!t) return false;
    (*t)->setDeletedHidden(true);
    if (!(*t)->goTop()) return false;
    while (!(*t)->eof()) {
        store::RecordReader r(**t);
        if (!r.text(userField(multi)).value_or({}).trimmed().isEmpty() &&
            !r.text("password").value_or({}).trimmed().isEmpty())
            return true;
        if (!(*t)->skip(1)) break;
    }
    return false;
}

xbase::Status logSignIn(const std::filesystem::path &shared, const LoginResult &who,
                        const platform::Clock &clock)
{
    auto t = xbase::Table::open(shared / "auditlogin.dbf", xbase::OpenMode::Shared);
    if (!t) return t.error();
    return store::RecordWriter(**t)
        .dateTime("datetime", clock.now())
        .text("username", who.userId)
        .text("name", who.name)
        .append();
}

// Compares the administrators who can sign in before and after a planned change to record recno,
// without writing anything. With record 1 an administrator and record 2 not, removing record 1
// gives before = true and after = false, so the result is false. If record 2 were an administrator
// with a password too, after would be true and the change allowed.
bool leavesAnAdministrator(xbase::Table &accounts, std::uint32_t recno, bool removing, bool stillAdmin)
{
    bool before = false, after = false;
    // Goes by record number and tests for deletion itself, because some callers hide deleted
    // records and others do not.
    for (std::uint32_t r = 1; r <= accounts.recordCount(); ++r) {
        if (!accounts.go(r) || accounts.deleted()) continue;
        store::RecordReader rd(accounts);
        // An administrator without a password does not count, since checkLogin() would refuse that
        // account.
        const bool canLogIn = !rd.text("password").value_or({}).trimmed().isEmpty();
        const bool admin = rd.logical("admin").value_or(false) && canLogIn;
        before |= admin;
        if (r == recno) {
            if (!removing && stillAdmin && canLogIn) after = true;
        } else {
            after |= admin;
        }
    }
    // Puts the table back on the record in question. UserSetupForm::remove() relies on this when
    // it marks the current record deleted.
    if (recno >= 1 && recno <= accounts.recordCount()) (void)accounts.go(recno);
    // An office that had no administrator to begin with is not locked out by this change.
    return after || !before;
}

namespace {

// The record of a user ID (any case), 0 when there is none.
xbase::Result<std::uint32_t> accountRecord(xbase::Table &t, bool multi, const QString &userId)
{
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        // Deleted accounts are passed over, so their user IDs can be used again.
        if (t.deleted()) continue;
        const QString user = store::RecordReader(t).text(userField(multi)).value_or({}).trimmed();
        if (!user.isEmpty() && user.compare(userId.trimmed(), Qt::CaseInsensitive) == 0) return r;
    }
    return std::uint32_t(0);
}

}  // namespace

// Lists accounts in record order and leaves out deleted ones and those with a blank user ID. An
// account without a password is listed, with hasPassword false.
xbase::Result<std::vector<Account>> listAccounts(const std::filesystem::path &shared, bool multi)
{
    auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::ReadOnly);
    if (!t) return t.error();
    std::vector<Account> out;
    for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
        XB_TRY((*t)->go(r));
        if ((*t)->deleted()) continue;
        store::RecordReader rd(**t);
        Account a;
        a.userId = rd.text(userField(multi)).value_or({}).trimmed();
        if (a.userId.isEmpty()) continue;
        a.name = rd.text("name").value_or({}).trimmed();
        a.admin = rd.logical("admin").value_or(false);
        a.hasPassword = !rd.text("password").value_or({}).trimmed().isEmpty();
        out.push_back(std::move(a));
    }
    return out;
}

xbase::Status addAccount(const std::filesystem::path &shared, bool multi, const QString &userId,
                         const QString &password, bool admin)
{
    if (userId.trimmed().isEmpty() || password.trimmed().isEmpty())
        return xbase::makeError(xbase::Err::InvalidArgument, "User ID or password cannot be blank");
    auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::Shared);
    if (!t) return t.error();
    auto at = accountRecord(**t, multi, userId);
    if (!at) return at.error();
    // A record number other than 0 means the ID is taken, also in another case: "Anna" blocks
    // "anna".
    if (*at)
        return xbase::makeError(xbase::Err::FileExists,
                                "There is already a login " + userId.trimmed().toStdString());
    return store::RecordWriter(**t)
        .text(userField(multi), userId.trimmed())
        .text("password", store::hashPassword(password.trimmed()))
        .logical("admin", admin)
        .append();
}

xbase::Status deleteAccount(const std::filesystem::path &shared, bool multi, const QString &userId)
{
    auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::Shared);
    if (!t) return t.error();
    auto at = accountRecord(**t, multi, userId);
    if (!at) return at.error();
    if (!*at) return xbase::makeError(xbase::Err::FileNotFound, "No login " + userId.trimmed().toStdString());
    if (!leavesAnAdministrator(**t, *at, true, false))
        return xbase::makeError(xbase::Err::InvalidArgument, kLastAdministrator.toStdString());
    // Goes to the record again, so that a failure to reach it stops the deletion instead of
    // marking some other record.
    XB_TRY((*t)->go(*at));
    return (*t)->markDeleted();
}

// Works for an existing account and for a new one: a found user ID is overwritten with the new
// password and the right, an unknown one is appended. Either way the change is entered in the
// sign-in log.
xbase::Status resetAdministrator(const std::filesystem::path &shared, bool multi, const QString &userId,
                                 const QString &password, const platform::Clock &clock)
{
    if (userId.trimmed().isEmpty() || password.trimmed().isEmpty())
        return xbase::makeError(xbase::Err::InvalidArgument, "User ID or password cannot be blank");
    {
        // The inner block closes the account table before the log table is opened.
        auto t = xbase::Table::open(shared / tableOf(multi), xbase::OpenMode::Shared);
        if (!t) return t.error();
        auto at = accountRecord(**t, multi, userId);
        if (!at) return at.error();
        // The values are set once and serve both branches; replace() or append() decides where
        // they are written.
        store::RecordWriter w(**t);
        w.text(userField(multi), userId.trimmed())
            .text("password", store::hashPassword(password.trimmed()))
            .logical("admin", true);
        if (*at) {
            XB_TRY((*t)->go(*at));
            XB_TRY(w.replace());
        } else {
            XB_TRY(w.append());
        }
    }
    LoginResult who;
    who.userId = userId.trimmed();
    // The log's name column carries this note in place of a person's name, which sets the entry
    // apart from an ordinary sign-in.
    who.name = QStringLiteral("administrator's right and password reset from the command line");
    return logSignIn(shared, who, clock);
}

}  // namespace admin
