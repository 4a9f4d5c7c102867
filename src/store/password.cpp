/*
 * Hashes passwords with libsodium's Argon2 functions, checks typed ones against stored values, and
 * converts tables that still hold clear text. The stored string's prefix decides throughout
 * whether it is a hash, which lets both forms live side by side and lets the conversion run again
 * without hashing a hash. Hashing and verifying both go through one guarded initialisation of the
 * library.
 */
#include "store/password.h"

#include <sodium.h>

#include "store/codepage.h"
#include "store/record.h"
#include "xbase/table.h"

namespace store {

namespace {

bool sodiumReady()
{
    // Runs once, on first use; sodium_init returns 1 when the library was already set up, so only
    // a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// Interactive limits: a hash takes a fraction of a second and 64 MB.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

QString hashPassword(const QString &password)
{
    // An empty result means failure; callers must test for it before storing, as
    // hashStoredPasswords does.
    if (!sodiumReady()) return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), kOps, kMem) !=
        0)
        return {};
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool checkPassword(const QString &stored, const QString &typed)
{
    // An empty stored value matches nothing, not even an empty entry.
    if (!isPasswordHash(stored)) return !stored.isEmpty() && stored == typed;
    if (!sodiumReady()) return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray utf8 = typed.toUtf8();
    // The salt and cost limits are read from the hash itself, so existing hashes still verify
    // after kOps or kMem change.
    return crypto_pwhash_str_verify(hash.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

xbase::Result<int> hashStoredPasswords(const std::filesystem::path &sharedFolder)
{
    int hashed = 0;
    for (const char *name : {"login", "appraiserinfo"}) {
        const auto path = sharedFolder / (std::string(name) + ".dbf");
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        // First a look without disturbing anyone (other users may have the table
        // open): nothing to do is the usual case, and then nothing is written.
        {
            // The inner block ends this read-only handle's life before the table is opened again
            // exclusively below.
            auto look = xbase::Table::open(path, xbase::OpenMode::ReadOnly);
            if (!look) return look.error();
            if ((*look)->fieldIndex("password") < 0) continue;
            bool clear = false;
            (*look)->setDeletedHidden(false);
            // Deleted records are visited too, since their clear text is still in the file.
            XB_TRY((*look)->goTop());
            while (!(*look)->eof()) {
                auto v = RecordReader(**look).text("password");
                if (!v) return v.error();
                clear |= !v->isEmpty() && !isPasswordHash(*v);
                XB_TRY((*look)->skip(1));
            }
            if (!clear) continue;
        }
        auto t = xbase::Table::open(path, xbase::OpenMode::Exclusive);
        if (!t) {
            // In use by another user: hashed on a later start.
            if (t.error().code == xbase::Err::AccessDenied) continue;
            return t.error();
        }
        xbase::Table &tb = **t;
        tb.setDeletedHidden(false);
        const int fi = tb.fieldIndex("password");
        // Room for a hash, in tables made when passwords were short.
        if (tb.field(fi).spec.type != xbase::FieldType::Memo && tb.field(fi).spec.length < 128) {
            xbase::FieldSpec wide = tb.field(fi).spec;
            wide.type = xbase::FieldType::Character;
            wide.length = 128;
            XB_TRY(tb.alterField("password", wide));
        }
        XB_TRY(tb.goTop());
        while (!tb.eof()) {
            auto v = RecordReader(tb).text("password");
            if (!v) return v.error();
            // Records hashed earlier are passed over, so a run that stopped halfway can be
            // repeated.
            if (!v->isEmpty() && !isPasswordHash(*v)) {
                const QString h = hashPassword(*v);
                if (h.isEmpty()) return xbase::makeError(xbase::Err::WriteFailed, "password hashing failed");
                XB_TRY(RecordWriter(tb).text("password", h).replace());
                ++hashed;
            }
            XB_TRY(tb.skip(1));
        }
        XB_TRY(tb.sync());
    }
    return hashed;
}

}  // namespace store
