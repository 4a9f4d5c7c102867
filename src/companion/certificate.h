// The certificate the field companion's HTTPS uses: made on first use (an
// elliptic-curve key and a self-signed certificate, ten years), kept in a
// folder only its owner reads, its fingerprint shown so the phone's warning can
// be checked against it.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <filesystem>
#include <optional>

namespace companion {

struct Certificate {
    QSslCertificate certificate;
    QSslKey key;
    QString fingerprint;  // SHA-256, "AB:CD:…"
};

std::optional<Certificate> certificateIn(const std::filesystem::path &folder);

}  // namespace companion
