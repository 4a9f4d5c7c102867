/*
 * Drives ErrorHandler and ErrorLog end to end against a log table in a temporary directory, with
 * lambdas standing in for the form, the mail program and the shutdown. An error passed to handle()
 * reaches the form callback, whose returned text and choice decide what is stored and whether the
 * shutdown callback runs. The first test then reads the table back from disk to check the records,
 * so its steps build on each other: record 2 and the clearing depend on the log made by the first
 * error. The second test covers errors raised from inside the form itself.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUrlQuery>

#include "platform/errorlog.h"
#include "store/record.h"
#include "xbase/table.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

// Opens the table afresh on each call, so the value comes from the file and not from state held by
// the log. Record numbers start at 1.
QString field(const fs::path &p, std::uint32_t recno, const char *name)
{
    auto t = xbase::Table::open(p, xbase::OpenMode::ReadOnly);
    EXPECT_TRUE(t.ok());
    EXPECT_TRUE((*t)->go(recno).ok());
    return *store::RecordReader(**t).text(name);
}

}  // namespace

TEST(ErrorHandler, LogsShowsTheFormStoresTheDescriptionAndCarriesOn)
{
    QTemporaryDir dir;
    const fs::path shared(dir.path().toStdString());
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30)));
    ErrorLog log(shared, clock);
    QList<QUrl> mailed;
    bool shutDown = false;
    int forms = 0;
    ErrorHandler handler(
        log,
        [&](const ErrorReport &e, const ErrorHandler::Email &email) {
            ++forms;
            EXPECT_EQ(e.number, 1705);
            // Mailing happens while the form is still running, so the mail carries this shorter
            // text, while the "what" field gets the text returned below.
            email(QStringLiteral("Opening the sample"));  // the form stays open after mailing
            return ErrorFormResult{ErrorFormResult::Choice::Continue,
                                   QStringLiteral("Opening the sample; then Continue")};
        },
        [&](const QUrl &u) { mailed << u; }, [&] { shutDown = true; });
    handler.setContext(QStringLiteral("Ellison & Daughters"), QStringLiteral("0.1.0"),
                       QStringLiteral("Sample"), QStringLiteral("/data/appraiser/"));

    // No log yet: the first error makes it, with its tag.
    ASSERT_FALSE(fs::exists(log.path()));
    handler.handle({1705, QStringLiteral("File access is denied"), QStringLiteral("open object.dbf"),
                    QStringLiteral("appraisal_open"), 42});
    EXPECT_EQ(forms, 1);
    EXPECT_FALSE(shutDown);
    auto t = xbase::Table::open(log.path(), xbase::OpenMode::ReadOnly);
    ASSERT_TRUE(t.ok());
    EXPECT_EQ((*t)->recordCount(), 1u);
    EXPECT_EQ((*t)->tagDefs().size(), 1u);
    (*t)->close();
    EXPECT_EQ(field(log.path(), 1, "error"), QStringLiteral("1705"));
    EXPECT_EQ(field(log.path(), 1, "message"), QStringLiteral("File access is denied"));
    EXPECT_EQ(field(log.path(), 1, "message1"), QStringLiteral("open object.dbf"));
    EXPECT_EQ(field(log.path(), 1, "program"), QStringLiteral("appraisal_open"));
    EXPECT_EQ(field(log.path(), 1, "lineno"), QStringLiteral("42"));
    EXPECT_EQ(field(log.path(), 1, "what"), QStringLiteral("Opening the sample; then Continue"));

    // The prepared mail, with its subject and body lines; user text stays text.
    ASSERT_EQ(mailed.size(), 1);
    // The company name contains an ampersand, which also separates query items. Left unescaped in
    // the URL, it would cut the subject off after "Ellison ", so the full decoded value proves the
    // escaping.
    const QUrlQuery q(mailed[0]);
    EXPECT_EQ(q.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Curavel Error Report From Ellison & Daughters"));
    const QString body = q.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
    EXPECT_TRUE(
        body.startsWith(QStringLiteral("Below are details of an error message:\nError number: 1705\n")));
    EXPECT_TRUE(
        body.contains(QStringLiteral("What user was doing: Opening the sampleAppraisal Open is : Sample")));
    EXPECT_TRUE(body.endsWith(QStringLiteral("Location of appraisals is : /data/appraiser/")));

    // A second error lands on its own record; closing the program is the user's choice.
    ErrorHandler closing(
        log,
        [](const ErrorReport &, const ErrorHandler::Email &) {
            return ErrorFormResult{ErrorFormResult::Choice::CloseProgram, QString()};
        },
        nullptr, [&] { shutDown = true; });
    // This form never calls its email argument, so the handler can be given a null mail callback.
    closing.handle({9, QStringLiteral("Data type mismatch"), QString(), QStringLiteral("save"), 7});
    EXPECT_TRUE(shutDown);
    EXPECT_EQ(field(log.path(), 2, "error"), QStringLiteral("9"));

    // "Clear Log": the records disappear from view.
    ASSERT_TRUE(log.clear().ok());
    auto cleared = xbase::Table::open(log.path(), xbase::OpenMode::ReadOnly);
    (*cleared)->setDeletedHidden(true);
    // Hiding is switched on before goTop() so that records marked deleted are skipped. Finding
    // nothing still counts as success; eof() is what shows the view is empty.
    ASSERT_TRUE((*cleared)->goTop().ok());
    EXPECT_TRUE((*cleared)->eof());
}

TEST(ErrorHandler, AnErrorWhileHandlingAnErrorDoesNotLoop)
{
    QTemporaryDir dir;
    platform::FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    ErrorLog log(fs::path(dir.path().toStdString()), clock);
    int forms = 0;
    // The lambda needs the handler before it is constructed. It captures this pointer by
    // reference, so the assignment below is seen, provided it comes before the first handle()
    // call.
    ErrorHandler *self = nullptr;
    ErrorHandler handler(
        log,
        [&](const ErrorReport &, const ErrorHandler::Email &) {
            ++forms;
            // The count is raised before this nested call, so a second form would show up as forms
            // being 2 or more.
            self->handle(
                {5, QStringLiteral("inner"), QString(), QStringLiteral("errorform"), 1});  // fails inside
            return ErrorFormResult{};
        },
        nullptr, nullptr);
    self = &handler;
    handler.handle({12, QStringLiteral("outer"), QString(), QStringLiteral("x"), 1});
    EXPECT_EQ(forms, 1);
    // and the handler works again afterwards
    handler.handle({12, QStringLiteral("again"), QString(), QStringLiteral("x"), 2});
    // One more top-level error adds exactly one form, from 1 to 2. A handler still considering
    // itself busy after the first error would leave the count at 1.
    EXPECT_EQ(forms, 2);
}
