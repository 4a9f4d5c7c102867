/*
 * Builds what is handed to the desktop: the user's folders, web and mailto addresses, and a mail
 * message as a file. Both address builders percent-encode the texts before they enter the query.
 * writeEml() puts the whole message together in memory and opens the target only after the last
 * attachment has been read.
 */
#include "platform/desktop.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

namespace platform {

ShellFolders ShellFolders::system()
{
    ShellFolders f;
    f.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    f.pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    f.appData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return f;
}

QUrl webUrl(const QString &host, const QString &path, const std::vector<std::pair<QString, QString>> &query)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    // A QUrl with a host is invalid when its path lacks the leading slash, so "search" becomes
    // "/search".
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    QUrlQuery q;
    for (const auto &[key, value] : query) {
        // Encoded in full: '&', '=', '+' and '#' in a value stay part of the value.
        q.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(key)),
                       QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    url.setQuery(q);
    return url;
}

QUrl mailtoUrl(const QString &recipient, const QString &subject, const QString &body)
{
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(recipient);
    QUrlQuery q;
    // An empty subject or body is left out of the query altogether.
    if (!subject.isEmpty())
        q.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
    if (!body.isEmpty())
        q.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
    url.setQuery(q);
    return url;
}

bool writeEml(const QString &path, const QString &recipient, const QString &subject, const QString &body,
              const QStringList &attachments)
{
    // Standard base64 has no hyphen, so this text cannot turn up inside an encoded part and end it
    // early.
    const QByteArray boundary = "----curavel-boundary-7f3a";
    QByteArray out;
    out += "To: " + recipient.toUtf8() + "\r\n";
    // An encoded word carries any script through an ASCII header, and a line break in the subject
    // cannot begin a new header line.
    out += "Subject: =?UTF-8?B?" + subject.toUtf8().toBase64() + "?=\r\n";
    // X-Unsent asks mail programs that know it to open the message as a draft.
    out += "X-Unsent: 1\r\nMIME-Version: 1.0\r\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary +
           "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += body.toUtf8().toBase64(QByteArray::Base64Encoding) + "\r\n";
    for (const QString &file : attachments) {
        QFile f(file);
        // One unreadable attachment gives up the whole message; nothing has been written to path
        // yet.
        if (!f.open(QIODevice::ReadOnly)) return false;
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        out += "--" + boundary + "\r\nContent-Type: application/octet-stream; name=\"" + name + "\"\r\n";
        out += "Content-Disposition: attachment; filename=\"" + name +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        const QByteArray data = f.readAll().toBase64();
        // MIME limits base64 lines to 76 characters: 100 characters become one line of 76 and one
        // of 24.
        for (qsizetype i = 0; i < data.size(); i += 76) out += data.mid(i, 76) + "\r\n";
    }
    out += "--" + boundary + "--\r\n";
    QSaveFile save(path);  // written whole or not at all
    if (!save.open(QIODevice::WriteOnly)) return false;
    // QSaveFile remembers a failed write and then makes commit() return false, so the result below
    // covers both.
    save.write(out);
    return save.commit();
}

}  // namespace platform
