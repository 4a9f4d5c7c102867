/*
 * Puts the phone page and the JSON API on the network, both answered just to requests that carry
 * the server's token. Qt hands a request to handleRequest(), which checks the token first, then
 * notes the phone, then replies with the built-in page or with what Service::handle() returns.
 * Replies leave through send(), so they share one set of headers. The token exists from
 * construction on, but the address and port are set by start(), so url() can be used by a phone
 * only after that.
 */
#include "companion/server.h"

#include <sodium.h>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkInterface>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <algorithm>

#include "companion/certificate.h"
#include "platform/clock.h"
#include "platform/errorlog.h"

// Stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one. It registers the
// compiled-in files, phone.html among them, before the first request.
static void initCompanionResources()
{
    Q_INIT_RESOURCE(companion);
}

namespace companion {

namespace {

constexpr int kMaxLoggedRefusals = 20;  // a scanner knocking does not fill the error log

QByteArray methodName(QHttpServerRequest::Method m)
{
    switch (m) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Patch:
            return "PATCH";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        case QHttpServerRequest::Method::Delete:
            return "DELETE";
        case QHttpServerRequest::Method::Head:
            return "HEAD";
        case QHttpServerRequest::Method::Options:
            return "OPTIONS";
        default:
            return "OTHER";
    }
}

// Every answer: not kept by the phone's cache, no address (with its token)
// handed on to another site, the page's own content only.
void send(QHttpServerResponder &responder, const Reply &reply)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    responder.writeHeader("Content-Type", reply.contentType);
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("Referrer-Policy", "no-referrer");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    responder.writeHeader("Content-Security-Policy",
                          "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'; "
                          "script-src 'self' 'unsafe-inline'; frame-ancestors 'none'");
    responder.writeBody(reply.body.constData(), reply.body.size());
}

// The /12 range runs from 172.16 to 172.31, so 172.32 is outside it.
bool isPrivate(const QHostAddress &a)
{
    return a.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
           a.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
           a.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16);
}

}  // namespace

// The 32 bytes become 43 Base64 characters once the trailing "=" is dropped, and the URL alphabet
// lets them stand in a query without escaping. Empty when libsodium cannot be initialised, which
// start() treats as a failure.
QString newToken()
{
    if (sodium_init() < 0) return {};
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString Address::label() const
{
    return interface.isEmpty() ? address.toString()
                               : QStringLiteral("%1 (%2)").arg(address.toString(), interface);
}

std::vector<Address> networkAddresses()
{
    std::vector<Address> out;
    for (const QNetworkInterface &i : QNetworkInterface::allInterfaces()) {
        if (!(i.flags() & QNetworkInterface::IsUp) || !(i.flags() & QNetworkInterface::IsRunning) ||
            (i.flags() & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &e : i.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol)
                out.push_back({e.ip(), i.humanReadableName()});
    }
    // Stable, so within the private group and within the rest the addresses keep the order in
    // which they were found.
    std::stable_sort(out.begin(), out.end(), [](const Address &a, const Address &b) {
        return isPrivate(a.address) && !isPrivate(b.address);
    });
    return out;
}

// The service and the clock are held by reference and must outlive the server. The window declares
// service_ before server_, so the server is destroyed first.
Server::Server(Service &service, const std::filesystem::path &sharedFiles, const platform::Clock &clock,
               QObject *parent)
    : QAbstractHttpServer(parent),
      service_(service),
      sharedFiles_(sharedFiles),
      clock_(clock),
      token_(newToken())
{
    initCompanionResources();
}

Server::~Server() = default;

// Without a token nothing is opened, since an empty one would match a request that sends none.
// listen() returns the port it really got, so after asking for 0 port_ holds the one chosen; 0
// there means failure.
bool Server::start(const QHostAddress &address, quint16 port)
{
    if (token_.isEmpty()) return false;
    port_ = listen(address, port);
    address_ = address;
    return port_ != 0;
}

QString Server::url() const
{
    // An IPv6 address has colons of its own; the brackets keep them apart from the port, as in
    // [::1]:8080.
    QString host = address_.toString();
    if (address_.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("%1://%2:%3/?t=%4")
        .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"), host)
        .arg(port_)
        .arg(token_);
}

// An early return leaves https_ false, so url() goes on giving an http address; the flag is set
// only after the certificate and key are handed to sslSetup(). VerifyNone means that phones are
// not asked for a certificate of their own.
QString Server::useHttps(const std::filesystem::path &folder)
{
    if (!QSslSocket::supportsSsl()) return {};
    auto made = certificateIn(folder);
    if (!made) return {};
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(made->certificate);
    config.setPrivateKey(made->key);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    sslSetup(config);
    https_ = true;
    return made->fingerprint;
}

// A Bearer header decides alone when there is one; the t parameter is read only without it. The
// sizes are compared first because sodium_memcmp reads token.size() bytes from both buffers.
bool Server::authorized(const QHttpServerRequest &request) const
{
    QByteArray given;
    const QByteArray header = request.value("Authorization");
    if (header.startsWith("Bearer "))
        given = header.mid(7).trimmed();
    else
        given = request.query().queryItemValue(QStringLiteral("t"), QUrl::FullyDecoded).toLatin1();
    const QByteArray token = token_.toLatin1();
    // Compared in constant time: the answer's timing tells nothing of the token.
    return given.size() == token.size() &&
           sodium_memcmp(given.constData(), token.constData(), std::size_t(token.size())) == 0;
}

// Phones are told apart by address alone, so two browsers behind one address share an entry, and
// it keeps the browser text of the first request. Called only after authorized() agrees, so
// refused requests add no phone.
void Server::seen(const QHttpServerRequest &request)
{
    const QString address = request.remoteAddress().toString();
    auto it =
        std::find_if(phones_.begin(), phones_.end(), [&](const Phone &p) { return p.address == address; });
    if (it == phones_.end()) {
        phones_.push_back({address, QString::fromUtf8(request.value("User-Agent")).left(200), {}, 0});
        it = phones_.end() - 1;
    }
    it->lastSeen = clock_.now();
    ++it->requests;
    emit phonesChanged();
}

void Server::logRefused(const QHttpServerRequest &request)
{
    // The count goes on past the limit, so refusedCount() stays complete while the 21st refusal
    // and later ones write nothing.
    if (++refused_ > kMaxLoggedRefusals) return;
    std::error_code ec;
    if (!std::filesystem::exists(sharedFiles_, ec)) return;
    platform::ErrorLog log(sharedFiles_, clock_);
    (void)log.add(
        {401,
         QStringLiteral("Field companion: a request without the page's token was refused (from %1, %2)")
             .arg(request.remoteAddress().toString(), request.url().path()),
         QStringLiteral("companion"), QStringLiteral("Field Companion"), 0});
}

bool Server::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Every path below returns true, which tells Qt that the request is answered; false would pass
    // it on to missingHandler().
    QHttpServerResponder responder = makeResponder(request, socket);
    if (!authorized(request)) {
        logRefused(request);
        send(responder,
             Service::error(401, 401,
                            QStringLiteral("This address needs the page's token (scan the code again)")));
        return true;
    }
    seen(request);
    const QString path = request.url().path();
    if (request.method() == QHttpServerRequest::Method::Get &&
        (path == QLatin1String("/") || path == QLatin1String("/index.html"))) {
        QFile page(QStringLiteral(":/companion/phone.html"));
        if (!page.open(QIODevice::ReadOnly)) {
            send(responder, Service::error(500, 1, QStringLiteral("The phone page is missing")));
            return true;
        }
        send(responder, {200, "text/html; charset=utf-8", page.readAll()});
        return true;
    }
    // The request is copied into a plain struct, so the service does not depend on the HTTP
    // server's types.
    Request r;
    r.method = methodName(request.method());
    r.path = path;
    r.query = request.query();
    r.contentType = request.value("Content-Type");
    r.body = request.body();
    r.client = request.remoteAddress().toString();
    send(responder, service_.handle(r));
    return true;
}

void Server::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, Service::error(404, 11, QStringLiteral("No such page")));
}

}  // namespace companion
