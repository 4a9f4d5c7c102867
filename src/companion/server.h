// The field companion's web server: Qt's HTTP server on one address the user
// picks, the phone page and the JSON API behind a token made when it starts.
// A request without the token is refused (401) and logged; the token dies
// with the server. Off unless started; it listens nowhere else.
#pragma once

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHostAddress>
#include <QString>
#include <filesystem>
#include <memory>
#include <vector>

#include "companion/service.h"

namespace platform {
class Clock;
}

namespace companion {

// A random token of 256 bits, URL-safe.
QString newToken();

// Whether the address is one of this computer's, and its interface's name.
struct Address {
    QHostAddress address;
    QString interface;  // "wlan0", "enp3s0"
    QString label() const;
};
// This computer's IPv4 addresses on networks (not loopback), private ones first.
std::vector<Address> networkAddresses();

class Server : public QAbstractHttpServer {
    Q_OBJECT
public:
    // The shared-files folder is where refused requests are logged.
    Server(Service &service, const std::filesystem::path &sharedFiles, const platform::Clock &clock,
           QObject *parent = nullptr);
    ~Server() override;

    // Listens on address:port (0: any free port); false when it cannot.
    bool start(const QHostAddress &address, quint16 port = 0);
    quint16 port() const { return port_; }
    QString token() const { return token_; }
    // The address a phone opens: the page with the token.
    QString url() const;
    bool https() const { return https_; }

    // The phones that used the page: address, browser, last request.
    struct Phone {
        QString address;
        QString browser;
        QDateTime lastSeen;
        int requests = 0;
    };
    const std::vector<Phone> &phones() const { return phones_; }
    int refusedCount() const { return refused_; }

    // HTTPS with a certificate made on first use and kept in `folder`; its
    // SHA-256 fingerprint (empty when it cannot be made). Call before start.
    QString useHttps(const std::filesystem::path &folder);

signals:
    void phonesChanged();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    bool authorized(const QHttpServerRequest &request) const;
    void seen(const QHttpServerRequest &request);
    void logRefused(const QHttpServerRequest &request);

    Service &service_;
    std::filesystem::path sharedFiles_;
    const platform::Clock &clock_;
    QString token_;
    QHostAddress address_;
    quint16 port_ = 0;
    bool https_ = false;
    std::vector<Phone> phones_;
    int refused_ = 0;
};

}  // namespace companion
