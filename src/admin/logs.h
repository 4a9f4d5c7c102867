// The system logs of the shared files besides the error log: the object change
// log, the sign-in log, the transfer-set log, the update log and the search log.
// Each is read as rows of text under its viewer's column headings; a log that is
// not there yet is made (empty) when it is first opened.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <vector>

#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace admin {

struct LogKind {
    const char *key;    // "object", "signin", "transfer", "update", "search"
    const char *table;  // auditobject, auditlogin, translog, updlog, sql_log
    const char *timeField;
    QString title;                                          // the viewer's caption
    std::vector<std::pair<const char *, QString>> columns;  // field, heading
    QString mailSubject;                                    // + company first and last name - company name
    QString mailText;
    bool print = false;
    bool clear = false;
    bool pack = false;  // "Clear Log" reclaims the space at once
    bool newestFirst = false;
};
const std::vector<LogKind> &logKinds();
const LogKind *logKind(const QString &key);

struct LogRow {
    std::uint32_t recno = 0;
    QDateTime when;
    QStringList cells;  // one per column, texts trimmed (long texts cut to 200 characters)
};

// Opens a log of the shared-files folder (made when missing).
xbase::Result<std::unique_ptr<xbase::Table>> openLog(const std::filesystem::path &sharedFolder,
                                                     const LogKind &kind);
// The rows, in the viewer's order; since: only rows at or after that day.
xbase::Result<std::vector<LogRow>> readLog(xbase::Table &log, const LogKind &kind, const QDate &since = {});
// "Clear Log": every record marked deleted (the search log is packed too).
xbase::Status clearLog(xbase::Table &log, const LogKind &kind);
// The log's files (table, index, memo) that exist, for mailing.
QStringList logFiles(const std::filesystem::path &sharedFolder, const LogKind &kind);
// A sign-in, successful or not, in the sign-in log.
xbase::Status recordSignIn(const std::filesystem::path &sharedFolder, const QDateTime &when,
                           const QString &userId, const QString &name);

}  // namespace admin
