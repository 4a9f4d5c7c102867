// An office of several appraisers: where the data live (the location in the
// configuration table), copying the data folder there, and switching
// multi-user mode on and off.
#pragma once

#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>

#include "xbase/error.h"

namespace admin {

// The configuration table (network.dbf in the configuration folder). Its
// presence alone sends the program to the location it names.
struct Location {
    bool configured = false;  // the table is there
    QString location;         // its location, trimmed (empty when none is set)
    std::filesystem::path table;
};
xbase::Result<Location> readLocation(const std::filesystem::path &configFolder);
// Stores folder as the location; the folder and the table (with its one
// record) are made when missing. The stored path ends with a separator.
xbase::Status setLocation(const std::filesystem::path &configFolder, const std::filesystem::path &folder);

// Whether a folder holds a data tree (its shared company record).
bool holdsAppraisals(const std::filesystem::path &folder);

// What copying a data folder to another place takes, checked before anything
// is written: from is a data folder, to holds none of its entries and is not
// inside it, and the file system there has room.
struct CopyPlan {
    std::uintmax_t bytes = 0;
    std::size_t files = 0;
    std::uintmax_t available = 0;  // free bytes where the copy goes
};
xbase::Result<CopyPlan> planCopy(const std::filesystem::path &from, const std::filesystem::path &to);

// Called as the copy goes (bytes copied of the total, the file at hand);
// returning false stops the copy.
using CopyProgress = std::function<bool(std::uintmax_t done, std::uintmax_t total, const QString &file)>;

// Copies the data folder into to. Every table is held exclusively while its
// folder is copied, so a copy is never taken while someone writes; the files
// are written into a hidden folder there, read back and compared, every copied
// table opened and verified, and only then moved into place. On any failure
// nothing is left at to but what was there before. from is never changed.
// What was copied (the plan it made) when it is done.
xbase::Result<CopyPlan> copyDataFolder(const std::filesystem::path &from, const std::filesystem::path &to,
                                       const CopyProgress &progress = {});

// Multi-user mode.
struct ModeState {
    bool multi = false;
    bool uselog = false;
    int administrators = 0;  // multi-user accounts that may administer and have a password
};
xbase::Result<ModeState> modeState(const std::filesystem::path &root);

// Switching on: company.multi and company.uselog, and the configuration table
// when there is none (naming root, so the next start finds the same data).
// Refused while no multi-user account is an administrator: the office would be
// locked out at the next start.
xbase::Status enableMultiUser(const std::filesystem::path &root, const std::filesystem::path &configFolder);
// Switching off: company.multi only; the location and the logins stay.
xbase::Status disableMultiUser(const std::filesystem::path &root);

inline const QString kMultiUserEnabled =
    QStringLiteral("Multi-User Curavel Enabled, Close and restart Curavel...");
inline const QString kMultiUserNeedsAdministrator = QStringLiteral(
    "Multi-user mode needs an administrator's login first: every user then signs in, and only "
    "an administrator can change the settings, the logins or the appraisals.");

}  // namespace admin
