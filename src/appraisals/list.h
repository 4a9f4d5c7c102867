// What the register and each appraisal folder say about the appraisals.
#pragma once

#include <QDate>
#include <QDateTime>
#include <filesystem>
#include <vector>

#include "appraisals/create.h"

namespace appraisals {

struct AppraisalSummary {
    RegisterRow row;
    QString client;  // first and last name, else the company
    QDate start, end;
    qint64 objects = -1;  // live objects; -1 when the folder cannot be read
    bool folderFound = false;
};

// Every registered appraisal with its client and object count, in register order.
xbase::Result<std::vector<AppraisalSummary>> listAppraisals(const std::filesystem::path &root);

// The open form's lists: the shown appraisals by name, and the ten shown ones
// opened most recently, newest first.
std::vector<RegisterRow> shownByName(const std::vector<RegisterRow> &all);
std::vector<RegisterRow> tenMostRecent(const std::vector<RegisterRow> &all);

// The appraisal the next start (or login) opens: company.lastdb, or in
// multi-user mode the login's appraiserinfo.lastdb.
xbase::Status rememberLastAppraisal(const std::filesystem::path &root, const QString &name, bool multiUser,
                                    const QString &login);

// After an appraisal is opened: its register row's lastopen is now, and it is the
// last appraisal used (the company record's, or in multi-user mode the login's).
xbase::Status recordOpened(const std::filesystem::path &root, const QString &name, bool multiUser,
                           const QString &login, const QDateTime &now);

}  // namespace appraisals
