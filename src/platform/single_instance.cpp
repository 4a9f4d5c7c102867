/*
 * Uses a local socket named by key_ to find a running copy: claim first tries to connect as a
 * client and becomes the server only if nobody answers. The server side turns a received request
 * into raiseRequested, for which the event loop must be running.
 */
#include "platform/single_instance.h"

#include <QLocalSocket>
#include <QtGlobal>

namespace platform {

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), key_(std::move(key))
{
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the loop takes them until none
        // is left.
        while (QLocalSocket *s = server_.nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (s->readAll().contains("raise")) emit raiseRequested();
                s->disconnectFromServer();
            });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::claim()
{
    QLocalSocket other;
    other.connectToServer(key_);
    if (other.waitForConnected(500)) {
        other.write("raise\n");
        other.flush();
        // The socket is destroyed on return, so the bytes must be out before that.
        other.waitForBytesWritten(500);
        other.disconnectFromServer();
        return false;
    }
    // Nobody answers: a socket left by a copy that crashed is stale.
    QLocalServer::removeServer(key_);
    // Limits access to the same user; it takes effect only when set before listen.
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    // A failed listen gives false as well.
    return server_.listen(key_);
}

QString instanceKey()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = QStringLiteral("user");
    return QStringLiteral("curavel-appraiser-") + user;
}

}  // namespace platform
