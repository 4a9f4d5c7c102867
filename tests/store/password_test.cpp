/*
 * Checks how passwords are hashed and checked, and how a login table that still holds them in
 * clear text is converted. hashStoredPasswords works on the login table in the shared folder and
 * returns how many passwords it hashed; zero is a normal result, not an error.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "store/password.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

TEST(Password, StoredAsASaltedHash)
{
    const QString a = store::hashPassword(QStringLiteral("s3cret ü"));
    const QString b = store::hashPassword(QStringLiteral("s3cret ü"));
    ASSERT_TRUE(store::isPasswordHash(a));
    EXPECT_NE(a, b);  // salted
    EXPECT_LE(a.size(), 128);
    EXPECT_FALSE(a.contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(store::checkPassword(a, QStringLiteral("s3cret ü")));
    // The letters must match exactly: u does not pass for ü.
    EXPECT_FALSE(store::checkPassword(a, QStringLiteral("s3cret u")));
    EXPECT_FALSE(store::checkPassword(QString(), QString()));  // no password: no login
}

TEST(Password, ClearTextOfOlderInstallationsIsHashedOnce)
{
    QTemporaryDir dir;
    const fs::path shared(dir.path().toStdString());
    // An older login table: a ten-character password field holding the password as entered.
    auto spec = xbase::parseFieldList("userid C(10), password C(10), name C(25)");
    // The password column is too short on purpose, so the conversion has to cope with the old
    // layout as well as the old content.
    ASSERT_TRUE(xbase::Table::create(shared / "login.dbf", *spec).ok());
    {
        auto t = xbase::Table::open(shared / "login.dbf");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("userid", QStringLiteral("ADMIN"))
                        .text("password", QStringLiteral("admin1"))
                        .append()
                        .ok());
        ASSERT_TRUE(
            store::RecordWriter(**t).text("userid", QStringLiteral("pat")).append().ok());  // no password
    }
    {
        // Another user has the table open: nothing fails, the hashing waits for a later start.
        auto other = xbase::Table::open(shared / "login.dbf", xbase::OpenMode::Shared);
        ASSERT_TRUE(other.ok());
        auto later = store::hashStoredPasswords(shared);
        ASSERT_TRUE(later.ok()) << later.error().text();
        EXPECT_EQ(*later, 0);
    }
    // The other handle is closed by now. Two rows exist, but the one without a password is not
    // counted.
    auto n = store::hashStoredPasswords(shared);
    ASSERT_TRUE(n.ok()) << n.error().text();
    EXPECT_EQ(*n, 1);
    {
        auto t = xbase::Table::open(shared / "login.dbf");
        ASSERT_TRUE(t.ok());
        const QString stored = *store::RecordReader(**t).text("password");
        EXPECT_TRUE(store::isPasswordHash(stored));
        // A hash cut to the ten characters of the old column would fail this check.
        EXPECT_TRUE(store::checkPassword(stored, QStringLiteral("admin1")));
        EXPECT_EQ(*store::RecordReader(**t).text("userid"), QStringLiteral("ADMIN"));
    }
    // A stored hash must be recognised as one; hashed a second time, it would no longer match the
    // user's password.
    auto again = store::hashStoredPasswords(shared);
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(*again, 0);
}
