/*
 * Exercises appraiser accounts and logins, each test on a data folder freshly installed in its own
 * temporary directory, so the tests share no data. An account takes two steps: add gives a record
 * number, and save fills that record from a struct carrying the number. Tables are also opened
 * directly, to prepare records or to see what was stored, such as the password hash, the names on
 * the objects and the sign-in log. Several of these handles live in helpers or inner blocks, so
 * they are gone before a later step uses the same file.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "admin/appraisers.h"
#include "admin/login.h"
#include "store/install.h"
#include "store/password.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// Names every object of an appraisal's object table after one appraiser.
void nameObjects(const fs::path &objectTable, const QString &appraiser)
{
    // A failed ASSERT leaves this helper only; the calling test carries on after it.
    auto t = xbase::Table::open(objectTable);
    ASSERT_TRUE(t.ok());
    ASSERT_TRUE((*t)->goTop().ok());
    while (!(*t)->eof()) {
        ASSERT_TRUE(store::RecordWriter(**t).text("appraiser", appraiser).replace().ok());
        ASSERT_TRUE((*t)->skip(1).ok());
    }
}

// Returns the distinct names, trimmed, so a single entry means that every record carries that
// name. It uses EXPECT because ASSERT compiles only in functions returning void.
QStringList appraisersOf(const fs::path &objectTable)
{
    QStringList out;
    auto t = xbase::Table::open(objectTable, xbase::OpenMode::ReadOnly);
    EXPECT_TRUE((*t)->goTop().ok());
    while (!(*t)->eof()) {
        out << store::RecordReader(**t).text("appraiser").value_or({}).trimmed();
        EXPECT_TRUE((*t)->skip(1).ok());
    }
    out.removeDuplicates();
    return out;
}

}  // namespace

// Follows an account from add to remove. The save with differing passwords comes first and on the
// same record, so the good save after it also shows that a refusal does not block another try.
TEST(Appraisers, AddSavePasswordAndDeleteWithReassignment)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    admin::Appraisers appraisers(root / "sharedfiles");

    // An administrator account is never listed.
    auto adminRec = appraisers.add();
    ASSERT_TRUE(adminRec.ok());
    admin::Appraiser adminAccount;
    adminAccount.recno = *adminRec;
    adminAccount.text["name"] = "Administrator";
    adminAccount.text["username"] = "admin";
    ASSERT_TRUE(appraisers.save(adminAccount).ok());

    auto janeRec = appraisers.add();
    ASSERT_TRUE(janeRec.ok());
    admin::Appraiser jane;
    jane.recno = *janeRec;
    jane.text["name"] = "Jane Roe";
    jane.text["username"] = "jroe";
    auto differ = appraisers.save(jane, "s3cret", "s3crat");
    ASSERT_FALSE(differ.ok());
    EXPECT_NE(differ.error().text().find(admin::kPasswordsDiffer.toStdString()), std::string::npos);
    ASSERT_TRUE(appraisers.save(jane, "s3cret", "s3cret").ok());

    auto listed = appraisers.list();
    ASSERT_TRUE(listed.ok());
    std::vector<QString> names;
    for (const auto &a : *listed) names.push_back(a.text.at("name"));
    EXPECT_EQ(std::count(names.begin(), names.end(), "Administrator"), 0);
    ASSERT_EQ(std::count(names.begin(), names.end(), "Jane Roe"), 1);
    // Taken from the list because id and hasPassword come back from the table; the local struct
    // never had them set.
    const admin::Appraiser stored =
        *std::find_if(listed->begin(), listed->end(),
                      [](const admin::Appraiser &a) { return a.text.at("name") == "Jane Roe"; });
    EXPECT_TRUE(stored.hasPassword);
    EXPECT_GT(stored.id, 0);
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "appraiserinfo.dbf", xbase::OpenMode::ReadOnly);
        ASSERT_TRUE((*t)->go(stored.recno).ok());
        // The stored field has to verify against the password without containing it, so a save
        // that kept clear text would fail here.
        const QString hash = store::RecordReader(**t).text("password").value();
        EXPECT_TRUE(store::isPasswordHash(hash));
        EXPECT_TRUE(store::checkPassword(hash, "s3cret"));
        EXPECT_FALSE(hash.contains("s3cret"));
    }

    // Deleting reassigns the objects of the open appraisal only.
    fs::copy(root / "sample", root / "other", fs::copy_options::recursive);
    // The leading blank and lower case differ from the account's name, so the check after the
    // removal passes only if remove matches names regardless of both.
    nameObjects(root / "sample" / "object.dbf", " jane roe");
    nameObjects(root / "other" / "object.dbf", "Jane Roe");
    {
        auto objects = xbase::Table::open(root / "sample" / "object.dbf");
        ASSERT_TRUE(objects.ok());
        (void)(*objects)->setOrder("appraiser");  // an order on the changed field, where the table has one
        // remove changes the objects through the caller's open table. Replacing the field an
        // active order is keyed on moves the record within that order, so a walk that follows it
        // could miss records.
        ASSERT_TRUE(appraisers.remove(stored, objects->get(), QString("Pat Example")).ok());
    }
    // One name alone shows that no object of this appraisal was passed over. The copied appraisal
    // keeps its old name because its table was not handed to remove.
    EXPECT_EQ(appraisersOf(root / "sample" / "object.dbf"), QStringList({"Pat Example"}));
    EXPECT_EQ(appraisersOf(root / "other" / "object.dbf"), QStringList({"Jane Roe"}));
    const auto left = appraisers.list();
    ASSERT_TRUE(left.ok());
    for (const auto &a : *left) EXPECT_NE(a.text.at("name"), "Jane Roe");
}

// In multi-user mode too the last administrator who can log in is neither
// deleted nor stripped of the right, and nothing else changes when refused.
TEST(Appraisers, TheLastAdministratorStays)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    admin::Appraisers appraisers(root / "sharedfiles");
    auto rec = appraisers.add();
    ASSERT_TRUE(rec.ok());
    admin::Appraiser boss;
    boss.recno = *rec;
    boss.text["name"] = "Pat Example";
    boss.text["username"] = "pat";
    boss.admin = true;
    ASSERT_TRUE(appraisers.save(boss, "trout", "trout").ok());

    boss.admin = false;
    auto stripped = appraisers.save(boss);
    ASSERT_FALSE(stripped.ok());
    EXPECT_NE(stripped.error().text().find(admin::kLastAdministrator.toStdString()), std::string::npos);
    // boss still says admin = false here, left from the refused save, so the refusal cannot rest
    // on the flag in the struct passed in.
    auto removed = appraisers.remove(boss, nullptr, std::nullopt);
    ASSERT_FALSE(removed.ok());
    EXPECT_NE(removed.error().text().find(admin::kLastAdministrator.toStdString()), std::string::npos);
    auto listed = appraisers.list();
    ASSERT_TRUE(listed.ok());
    // One record, still with the right, shows that neither refused call changed the table.
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_TRUE(listed->front().admin);

    // With a second administrator, either may go.
    auto second = appraisers.add();
    ASSERT_TRUE(second.ok());
    admin::Appraiser ann;
    ann.recno = *second;
    ann.text["name"] = "Ann Other";
    ann.text["username"] = "ann";
    ann.admin = true;
    ASSERT_TRUE(appraisers.save(ann, "perch", "perch").ok());
    // Null and nullopt stand for no open appraisal and no replacement name. The first account can
    // go now because the second also holds the right and has a password.
    EXPECT_TRUE(appraisers.remove(listed->front(), nullptr, std::nullopt).ok());
}

// The flag passed to hasAccounts and checkLogin picks the account table: false reads login.dbf,
// true the accounts kept by Appraisers. Both are tried with a user name in another case.
TEST(Login, AccountsOfBothModesAgainstTheirHashes)
{
    QTemporaryDir tmp;
    const fs::path root = fs::path(tmp.path().toStdString()) / "appraiser";
    ASSERT_TRUE(store::install(root).ok());
    const fs::path shared = root / "sharedfiles";
    EXPECT_FALSE(admin::hasAccounts(shared, false));  // no built-in login
    {
        auto t = xbase::Table::open(shared / "login.dbf");
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("userid", "pat")
                        .text("password", store::hashPassword("Tr0ut!"))
                        .text("name", "Pat")
                        .append()
                        .ok());
        // An older installation's clear text still logs in.
        ASSERT_TRUE(store::RecordWriter(**t).text("userid", "old").text("password", "plain").append().ok());
    }
    EXPECT_TRUE(admin::hasAccounts(shared, false));
    // User names match in any case, passwords only exactly, and an empty password never stands in
    // for the stored one.
    const struct {
        const char *user, *password;
        bool ok;
    } cases[] = {{"PAT", "Tr0ut!", true},
                 {"pat", "tr0ut!", false},
                 {"nobody", "Tr0ut!", false},
                 {"old", "plain", true},
                 {"pat", "", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        // A refused login is no error: the result is ok but holds no value, and errors are left
        // for a check that could not be made.
        auto who = admin::checkLogin(shared, false, c.user, c.password);
        ASSERT_TRUE(who.ok());
        EXPECT_EQ(who->has_value(), c.ok);
    }

    admin::Appraisers appraisers(shared);
    auto rec = appraisers.add();
    ASSERT_TRUE(rec.ok());
    admin::Appraiser a;
    a.recno = *rec;
    a.text["name"] = "Jane Roe";
    a.text["username"] = "jroe";
    a.admin = true;
    ASSERT_TRUE(appraisers.save(a, "s3cret", "s3cret").ok());
    auto who = admin::checkLogin(shared, true, "JROE", "s3cret");
    ASSERT_TRUE(who.ok() && who->has_value());
    EXPECT_EQ((*who)->name, "Jane Roe");
    EXPECT_TRUE((*who)->admin);
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(8, 0)));
    ASSERT_TRUE(admin::logSignIn(shared, **who, clock).ok());
    auto log = xbase::Table::open(shared / "auditlogin.dbf", xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(log.ok());
    // A single row shows that the checkLogin calls above write nothing here; logSignIn has to be
    // called separately.
    EXPECT_EQ((*log)->recordCount(), 1u);
}
