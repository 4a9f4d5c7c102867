// The desktop: shell folders, opening a web address or a file, and mail.
// Web addresses are built with QUrl/QUrlQuery, so text typed by a user is always
// a value and can never add parameters or change the host.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <utility>
#include <vector>

namespace platform {

struct ShellFolders {
    QString documents;
    QString pictures;
    QString appData;
    // The user's folders as the desktop reports them.
    static ShellFolders system();
};

// https://host/path?key=value&... with every value encoded.
QUrl webUrl(const QString &host, const QString &path, const std::vector<std::pair<QString, QString>> &query);

// A mailto: message with recipient, subject and body.
QUrl mailtoUrl(const QString &recipient, const QString &subject, const QString &body);

// Hands the address or file to the desktop; false when nothing could open it
// (Qt Gui: platform/desktop_open.cpp).
bool openUrl(const QUrl &url);
bool openFile(const QString &path);

// A message for the mail program as an .eml file (attachments included), for
// when a mailto: link cannot carry them. Returns false when it cannot be written.
bool writeEml(const QString &path, const QString &recipient, const QString &subject, const QString &body,
              const QStringList &attachments);

}  // namespace platform
