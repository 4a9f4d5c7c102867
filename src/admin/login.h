// The login at start: single-user accounts in sharedfiles/login.dbf, multi-user
// accounts in appraiserinfo.dbf. Passwords are compared with their salted hashes.
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/clock.h"
#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace admin {

struct LoginResult {
    QString userId;
    QString name;        // the appraiser's name (multi-user) or the login's display name
    bool admin = false;  // multi-user administrator
    QString lastdb;      // multi-user: the appraisal the user worked in last
};

inline const QString kLoginFailed =
    QStringLiteral("The user name or password is incorrect. Please try again.");

// The account, or nothing when the user ID is unknown or the password wrong.
xbase::Result<std::optional<LoginResult>> checkLogin(const std::filesystem::path &sharedFolder,
                                                     bool multiUser, const QString &userId,
                                                     const QString &password);

// Whether any account could be logged in to (one with a user ID and a password).
bool hasAccounts(const std::filesystem::path &sharedFolder, bool multiUser);

// The office never locks itself out: a change to the account at `recno` of
// an accounts table (sharedfiles/login.dbf, or appraiserinfo.dbf in
// multi-user mode) that would leave no administrator who can log in (the
// right and a password) is refused. removing: the account goes; else it keeps
// the administrator's right only when stillAdmin.
bool leavesAnAdministrator(xbase::Table &accounts, std::uint32_t recno, bool removing, bool stillAdmin);
inline const QString kLastAdministrator = QStringLiteral(
    "This is the last administrator's login. Give another login the administrator's right first: without "
    "one, nobody could change the settings, the logins or the appraisals again.");

// The accounts of either mode as the office's administrator manages them from
// the command line; passwords go in and are stored hashed, never out.
struct Account {
    QString userId, name;
    bool admin = false;
    bool hasPassword = false;
};
xbase::Result<std::vector<Account>> listAccounts(const std::filesystem::path &sharedFolder, bool multiUser);
// A new account; a user ID that is taken (any case) or an empty password is refused.
xbase::Status addAccount(const std::filesystem::path &sharedFolder, bool multiUser, const QString &userId,
                         const QString &password, bool admin);
// The account goes, unless it is the last administrator's.
xbase::Status deleteAccount(const std::filesystem::path &sharedFolder, bool multiUser, const QString &userId);
// The office's recovery: the account (made when missing) becomes an
// administrator with this password, and the sign-in log says so.
xbase::Status resetAdministrator(const std::filesystem::path &sharedFolder, bool multiUser,
                                 const QString &userId, const QString &password,
                                 const platform::Clock &clock);

// Multi-user sign-ins are logged (auditlogin).
xbase::Status logSignIn(const std::filesystem::path &sharedFolder, const LoginResult &who,
                        const platform::Clock &clock);

}  // namespace admin
