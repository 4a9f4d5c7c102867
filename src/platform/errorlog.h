// The global error handler and the error log: every unexpected error is logged
// to the shared errorlog table, shown in the error form, and the program goes on.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/clock.h"
#include "xbase/error.h"

namespace platform {

struct ErrorReport {
    int number = 0;
    QString message;
    QString source;   // the failing statement or operation
    QString program;  // the command, form method or procedure
    int line = 0;
};

// The shared error log (sharedfiles/errorlog.dbf), created when missing.
class ErrorLog {
public:
    ErrorLog(std::filesystem::path sharedFolder, const platform::Clock &clock)
        : folder_(std::move(sharedFolder)), clock_(clock)
    {
    }
    // Appends the error; returns its record number.
    xbase::Result<std::uint32_t> add(const ErrorReport &e);
    // The user's description of what they were doing, on the error's own record.
    xbase::Status describe(std::uint32_t recno, const QString &what);
    struct Entry {
        QDateTime when;
        QString error, message, message1, program, lineno, what;
    };
    // The log, newest first (made when missing); deleted records are not listed.
    xbase::Result<std::vector<Entry>> entries();
    // The log's files that exist: table, index and memo file.
    QStringList files() const;
    // "Clear Log": every record marked deleted.
    xbase::Status clear();
    std::filesystem::path path() const { return folder_ / "errorlog.dbf"; }

private:
    xbase::Status ensureTable();
    std::filesystem::path folder_;
    const platform::Clock &clock_;
};

// How the user left the error form. "Email this to Curavel" does not leave it:
// the form calls the email function it is given and stays open.
struct ErrorFormResult {
    enum class Choice { Continue, CloseProgram } choice = Choice::Continue;
    QString what;  // the description typed, possibly empty
};

// The handler: logs, shows the form (through `form`), and acts on the choice.
// It never fails and never runs inside itself: an error while handling an error
// is only written to standard error.
class ErrorHandler {
public:
    using Email = std::function<void(const QString &what)>;
    using Form = std::function<ErrorFormResult(const ErrorReport &, const Email &email)>;
    using Mail = std::function<void(const QUrl &)>;
    using Shutdown = std::function<void()>;

    ErrorHandler(ErrorLog &log, Form form, Mail mail, Shutdown shutdown)
        : log_(log), form_(std::move(form)), mail_(std::move(mail)), shutdown_(std::move(shutdown))
    {
    }
    // Context for the mail: company name, program version, current appraisal, data folder.
    void setContext(QString orgname, QString version, QString appraisal, QString dataFolder)
    {
        orgname_ = std::move(orgname);
        version_ = std::move(version);
        appraisal_ = std::move(appraisal);
        dataFolder_ = std::move(dataFolder);
    }
    void handle(const ErrorReport &e);

private:
    ErrorLog &log_;
    Form form_;
    Mail mail_;
    Shutdown shutdown_;
    QString orgname_, version_, appraisal_, dataFolder_;
    bool busy_ = false;
};

// Where error reports go; a setting of the installation.
QString supportAddress();

// The prepared message of "Email this to Curavel".
QUrl errorMailUrl(const ErrorReport &e, const QString &what, const QString &orgname, const QString &version,
                  const QString &appraisal, const QString &dataFolder);

// "Email Log": the subject of the message that carries the log's files.
QString errorLogMailSubject(const QString &firstname, const QString &lastname, const QString &orgname);

// Texts of the error form, exactly as shown.
namespace errorform {
inline const QString kTitle = QStringLiteral("Oops, an error has occurred");
inline const QString kDescribe = QStringLiteral(
    "You can enter a brief description of what you were doing when the error occurred below (optional).");
inline const QString kEmailNote = QStringLiteral(
    "You can email this error message to Curavel by clicking the email button below.  Click Close and "
    "Continue to "
    "continue and ignore the error");
inline const QString kContinue = QStringLiteral("Close and continue what I was doing");
inline const QString kEmail = QStringLiteral("Email this to Curavel");
inline const QString kCloseProgram = QStringLiteral("Close Curavel Completely");
}  // namespace errorform

}  // namespace platform
