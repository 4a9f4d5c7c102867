/*
 * Runs the companion server against a freshly installed Sample appraisal, in the test's own
 * process, and checks how requests are answered. The first test goes through the window and over
 * HTTP on the loopback address; the second hands its requests straight to the service, with no
 * network between. Each then reads the outcome back from the appraisal's object table, so a good
 * status alone does not pass. The steps within a test depend on each other: later requests use the
 * record, the busy flag or the lock that earlier ones left.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QTimer>

#include "appraisals/open.h"
#include "companion/forms/companionwindow.h"
#include "companion/service.h"
#include "objects/objects.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// The status stays 0 when no HTTP response came at all, which is how the first test recognises a
// closed server. A body that is not a JSON object leaves json empty.
struct Answer {
    int status = 0;
    QJsonObject json;
};

// One request to the window's server, waited for in the event loop the server runs in.
Answer call(const QString &method, const QString &url, const QByteArray &token, const QByteArray &body = {})
{
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(url)};
    // With an empty token the header is left out entirely, so a missing token and a wrong one are
    // separate cases.
    if (!token.isEmpty()) request.setRawHeader("Authorization", "Bearer " + token);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply *reply = net.sendCustomRequest(request, method.toLatin1(), body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after ten seconds, so a server that never answers gives status 0 instead of
    // hanging the test.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.json = QJsonDocument::fromJson(reply->readAll()).object();
    reply->deleteLater();
    return a;
}

}  // namespace

// The window starts the server on the address picked, shows it as a QR code,
// refuses what lacks its token, adds through the object code (the Objects page
// told), waits while the desktop edits, and stops when it closes.
TEST(FieldCompanion, TheWindowServesTheOpenAppraisalUntilItCloses)
{
    // Declared first, so the folder is removed last, after the appraisal opened inside it is gone.
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    appraisals::OpenAppraisal open;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", false, ui, open).ok());
    // The window's hooks capture both by reference: the test sets busy to play a desktop edit, and
    // changed counts the additions and changes reported back.
    bool busy = false;
    int changed = 0;
    // On the heap because closing the window deletes it; w must not be used after close().
    auto *w = new companion::CompanionWindow(open, clock, false, "Robin Vale",
                                             {[&] { return busy; }, [&](qint64) { ++changed; }});
    w->addresses()->setCurrentIndex(w->addresses()->findData(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(w->start());
    const QString url = w->url();
    ASSERT_TRUE(url.startsWith(QStringLiteral("http://127.0.0.1:"))) << url.toStdString();
    // Everything after the first equals sign, so padding at the end of a token is kept: "k=ab="
    // gives "ab=".
    const QByteArray token = QUrl(url).query().section(QLatin1Char('='), 1).toLatin1();
    // A base64 character carries 6 bits: 22 give 132, while 21 would give only 126.
    EXPECT_GE(token.size(), 22);  // 128 bits and more, base64
    EXPECT_FALSE(w->findChild<QLabel *>("qr")->pixmap().isNull());
    if (const QByteArray shots = qgetenv("CURAVEL_SHOTS"); !shots.isEmpty()) {
        w->show();
        w->grab().save(QString::fromLocal8Bit(shots) + "/field-companion.png");
    }
    // The first three parts between slashes are "http:", an empty one and the host with its port,
    // so the path and the token are dropped.
    const QString base = url.section(QLatin1Char('/'), 0, 2);

    EXPECT_EQ(call("GET", base + "/api/objects", {}).status, 401);
    EXPECT_EQ(call("GET", base + "/api/objects", "not-the-token-at-all").status, 401);
    const Answer list = call("GET", base + "/api/objects", token);
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.json.value("objects").toArray().size(), 12);

    const Answer added = call("POST", base + "/api/objects", token,
                              R"({"idxentry": "Brass carriage clock", "category": "Clocks", "quantity": 1})");
    ASSERT_EQ(added.status, 201) << QJsonDocument(added.json).toJson().toStdString();
    EXPECT_EQ(changed, 1);
    xbase::Table &object = *open.table("object");
    // The id in the reply is the object's serialno, not its record number, so the record has to be
    // looked up before go().
    const auto found = store::recordsWith(object, "serialno", added.json.value("id").toInteger());
    ASSERT_EQ(found.size(), 1u);
    ASSERT_TRUE(object.go(found.front()).ok());
    EXPECT_EQ(store::RecordReader(object).text("idxentry").value_or({}), "Brass carriage clock");
    EXPECT_EQ(store::RecordReader(object).text("appraiser").value_or({}).trimmed(), "Robin Vale");

    busy = true;
    const Answer waiting =
        call("PATCH", base + "/api/objects/" + QString::number(added.json.value("id").toInteger()), token,
             R"({"condition": "Ticks"})");
    EXPECT_EQ(waiting.status, 409);
    busy = false;
    EXPECT_EQ(call("PATCH", base + "/api/objects/" + QString::number(added.json.value("id").toInteger()),
                   token, R"({"condition": "Runs well"})")
                  .status,
              200);

    w->close();  // deletes itself, and its server and token with it
    QCoreApplication::processEvents();
    EXPECT_EQ(call("GET", base + "/api/objects", token).status, 0);  // nothing listens
}

// Multi-user: an object another appraiser has taken for editing (its record
// lock, from another opening of the appraisal) is refused with 409 and the
// Objects page's words; once saved there, the phone's change goes through.
TEST(FieldCompanion, AnObjectAnotherUserEditsWaits)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    platform::ScriptedUi ui;
    platform::SystemClock clock;
    // Two separate openings of the same folder stand for two users, so a record lock taken through
    // one is met by the other.
    appraisals::OpenAppraisal phoneSide, deskSide;
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", true, ui, phoneSide).ok());
    ASSERT_TRUE(appraisals::openAppraisal(root, "Sample", true, ui, deskSide).ok());
    companion::Service service({phoneSide, clock, true, "Pat", {}, {}});
    objects::ObjectEditor other({deskSide, ui, clock, true, "Robin"});
    ASSERT_TRUE(*other.goSerial(2));
    ASSERT_TRUE(*other.edit());
    companion::Request r;
    r.method = "PATCH";
    r.path = "/api/objects/2";
    r.body = R"({"condition": "Foxed"})";
    const companion::Reply held = service.handle(r);
    EXPECT_EQ(held.status, 409);
    EXPECT_TRUE(QString::fromUtf8(held.body).contains(objects::kInEdit)) << held.body.toStdString();
    // The same request is sent again unchanged after the save, so only the released lock can
    // explain the different answer.
    ASSERT_TRUE(other.save().ok());
    EXPECT_EQ(service.handle(r).status, 200);
    xbase::Table &object = *deskSide.table("object");
    // Goes to the record afresh, since the new condition was written through the other opening.
    ASSERT_TRUE(*other.goSerial(2));
    ASSERT_TRUE(object.go(object.recno()).ok());
    EXPECT_EQ(store::RecordReader(object).text("condition").value_or({}), "Foxed");
}
