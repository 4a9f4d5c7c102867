// The field companion's JSON API: what a phone on the client's premises may
// do with the open appraisal's objects. Every change goes through the code the
// Objects page uses (the object editor with its numbers, classification rules,
// record locks and object log; the picture checks and the picture size rule),
// so an object added from a phone is an object like any other. No HTTP here:
// the server hands each request in and sends the reply out.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrlQuery>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace platform {
class Clock;
class ScriptedUi;
class Ui;
}  // namespace platform
namespace objects {
struct FieldValue;
}

namespace companion {

struct Request {
    QByteArray method;  // GET, POST, PATCH
    QString path;       // /api/objects/12
    QUrlQuery query;
    QByteArray contentType;
    QByteArray body;
    QString client;  // the phone's address
};

struct Reply {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
};

// The bounds of what a phone sends.
inline constexpr qint64 kMaxPictureBytes = 25 * 1024 * 1024;       // one picture
inline constexpr qint64 kMaxBytesPerMinute = 200LL * 1024 * 1024;  // all of one phone's pictures
inline constexpr qint64 kMaxTextBody = 256 * 1024;                 // an object's texts

class Service {
public:
    struct Context {
        appraisals::OpenAppraisal &open;
        const platform::Clock &clock;
        bool multi = false;  // the appraisal is shared: record locks decide who edits
        QString appraiser;   // recorded on the objects the phone adds
        // Single-user desktop: whether its Objects page is adding or editing an
        // object (the phone's changes wait until it is saved).
        std::function<bool()> deskBusy;
        // An object the phone added or changed (the desktop shows it afresh).
        std::function<void(qint64 serialno)> changed;
    };
    explicit Service(Context c);

    Reply handle(const Request &r);

    // {"error": {"code": N, "message": ...}} with its status.
    static Reply error(int status, int code, const QString &message);

private:
    Reply appraisal();
    Reply list(const QUrlQuery &query);
    Reply show(qint64 serial);
    Reply add(const QByteArray &body);
    Reply change(qint64 serial, const QByteArray &body);
    Reply addPicture(qint64 serial, const Request &r);
    Reply thumbnail(qint64 serial, int slot);
    bool overBudget(const QString &client, qint64 bytes);
    xbase::Status groupings(std::vector<objects::FieldValue> &values, platform::Ui &ui);
    // The refusal while the desktop's Objects page adds or edits an object.
    std::optional<Reply> deskWaits() const;
    // A body's fields and values, checked as the object table takes them; the refusal, or nothing.
    std::optional<Reply> takeValues(const QByteArray &body, std::vector<objects::FieldValue> &values);
    std::variant<QByteArray, Reply> pictureFormat(const Request &r);
    std::variant<QString, Reply> storePicture(qint64 serial, int slot, const QByteArray &format,
                                              const QByteArray &bytes, platform::ScriptedUi &ui);

    Context c_;
    std::map<QString, std::deque<std::pair<QDateTime, qint64>>> uploads_;  // per phone, the last minute
};

}  // namespace companion
