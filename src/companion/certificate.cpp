/*
 * Supplies the key and self-signed certificate for the companion's HTTPS. certificateIn reads both
 * from PEM files in the given folder; if either is absent, unreadable or the certificate has
 * expired, makeCertificate builds a new pair with OpenSSL and writePrivate stores it. Qt then
 * parses the same PEM text, so a stored pair and a new one take the same form. Nothing is held in
 * memory between calls: the two files are the only state.
 */
#include "companion/certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <QFile>
#include <memory>

namespace companion {

namespace {

// The certificate and key, as PEM; nothing when OpenSSL cannot make them.
std::optional<std::pair<QByteArray, QByteArray>> makeCertificate()
{
    // The OpenSSL objects sit in unique_ptrs with their own free functions, so each early return
    // releases them. The key has to stay elliptic-curve, because certificateIn parses it as
    // QSsl::Ec.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!key) return std::nullopt;
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!cert) return std::nullopt;
    // X.509 versions count from zero, so 2 means version 3.
    X509_set_version(cert.get(), 2);
    // The time as serial number sets a remade certificate apart from the one before it, which has
    // the same issuer name.
    ASN1_INTEGER_set_int64(X509_get_serialNumber(cert.get()), std::int64_t(time(nullptr)));
    // Valid from an hour ago, so a phone whose clock runs a little behind does not find it not yet
    // valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 10L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Curavel Field Companion"), -1, -1, 0);
    // The issuer equals the subject, as a self-signed certificate requires. Signing comes last
    // because the signature covers all the fields set above.
    X509_set_issuer_name(cert.get(), name);
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) return std::nullopt;
    // Runs a PEM writer into a memory buffer. The bytes belong to the BIO and are copied out
    // before it is freed; a failure gives an empty array, tested below.
    auto pem = [](auto write) -> QByteArray {
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
        if (!bio || !write(bio.get())) return {};
        char *data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        return QByteArray(data, int(n));
    };
    const QByteArray certPem = pem([&](BIO *b) { return PEM_write_bio_X509(b, cert.get()); });
    const QByteArray keyPem = pem([&](BIO *b) {
        return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    if (certPem.isEmpty() || keyPem.isEmpty()) return std::nullopt;
    return std::make_pair(certPem, keyPem);
}

// The permissions are narrowed after opening but before any data is written. The flush brings out
// a write error that buffering would hide.
bool writePrivate(const std::filesystem::path &file, const QByteArray &data)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return f.write(data) == data.size() && f.flush();
}

}  // namespace

std::optional<Certificate> certificateIn(const std::filesystem::path &folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    ::chmod(folder.c_str(), 0700);
    const auto certFile = folder / "companion-certificate.pem", keyFile = folder / "companion-key.pem";
    QFile c(QString::fromStdString(certFile.string())), k(QString::fromStdString(keyFile.string()));
    QByteArray certPem, keyPem;
    // Unless both files open, both texts stay empty, the objects parsed from them are null and a
    // new pair is made.
    if (c.open(QIODevice::ReadOnly) && k.open(QIODevice::ReadOnly)) {
        certPem = c.readAll();
        keyPem = k.readAll();
    }
    Certificate out;
    out.certificate = QSslCertificate(certPem, QSsl::Pem);
    out.key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    // Key and certificate are replaced together, since a certificate fits only the key it was made
    // for.
    if (out.certificate.isNull() || out.key.isNull() ||
        out.certificate.expiryDate() < QDateTime::currentDateTime()) {
        auto made = makeCertificate();
        if (!made || !writePrivate(certFile, made->first) || !writePrivate(keyFile, made->second))
            return std::nullopt;
        out.certificate = QSslCertificate(made->first, QSsl::Pem);
        out.key = QSslKey(made->second, QSsl::Ec, QSsl::Pem);
        if (out.certificate.isNull() || out.key.isNull()) return std::nullopt;
    }
    out.fingerprint =
        QString::fromLatin1(out.certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
    return out;
}

}  // namespace companion
