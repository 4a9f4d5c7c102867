/*
 * Runs program start, the reminder that follows it and the shutdown steps against a throwaway data
 * folder, then checks what the user was shown, what the session holds and what company.dbf
 * contains. The fixture passes one folder description to prepare() and runs afterWindow() on a
 * second Startup, so the two steps share the session, the clock, the scripted user interface and
 * the files on disk. Tests that edit the company record before a start install the data tree
 * first, because the table must exist. The last two tests cover errors raised inside menu commands
 * and index files that were deleted.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/startup.h"
#include "platform/errorlog.h"
#include "platform/failure.h"
#include "platform/scripted_ui.h"
#include "shell/menus.h"
#include "store/catalogue.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is only a path: nothing is created here. Either store::install() or the first start
        // makes the folder, and the unusable-folder test relies on it being absent.
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        where.outcome = store::DataFolderResult::Outcome::Local;
        where.folder = root;
    }
    // Changes the company record before a start.
    template <typename F>
    void company(F change)
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf");
        // An ASSERT in a helper returns from the helper only. The failure is recorded, but the
        // calling test carries on with an unchanged company record.
        ASSERT_TRUE(t.ok()) << t.error().text();
        // replace() below writes to the record the table stands on, so the table has to be moved
        // to one first.
        ASSERT_TRUE(store::goFirstRecord(**t).ok());
        store::RecordWriter w(**t);
        change(w);
        ASSERT_TRUE(w.replace().ok());
    }
    // Opens the table afresh on each call, so the value comes from disk and not from a session
    // built earlier.
    QDate companyDate(const char *field)
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::ReadOnly);
        EXPECT_TRUE(store::goFirstRecord(**t).ok());
        return store::RecordReader(**t).date(field).value();
    }
    app::Session start()
    {
        // Reports are appended to the fixture's list, so errors from several starts within one
        // test add up there.
        app::Startup s(ui, clock, [this](const platform::ErrorReport &e) { errors.push_back(e); });
        auto session = s.prepare(where);
        EXPECT_TRUE(session.has_value());
        // The trace is copied out because the Startup object ends with this call. A failed
        // prepare() is recorded above and yields a default Session, so the caller still gets a
        // value to work with.
        trace = s.trace();
        return session.value_or(app::Session{});
    }
    // Runs the step that follows the opening of the window. True means the user agreed to an
    // update check; false covers both the answer No and no question at all.
    bool reminder(const app::Session &session)
    {
        app::Startup s(ui, clock, [this](const platform::ErrorReport &e) { errors.push_back(e); });
        return s.afterWindow(session);
    }

    QTemporaryDir tmp;
    fs::path root;
    store::DataFolderResult where;
    platform::ScriptedUi ui;
    // Begins on the real current date at 09:00 and then stands still until a test sets it, so day
    // counts in the tests are exact.
    platform::FixedClock clock{QDateTime(QDate::currentDate(), QTime(9, 0))};
    std::vector<platform::ErrorReport> errors;
    QStringList trace;
};

}  // namespace

TEST_F(StartupTest, FirstStartInstallsChecksAndOpensTheSampleInOrder)
{
    const app::Session s = start();
    EXPECT_EQ(trace, QStringList({"datafolder", "install", "company", "appraisal", "globals"}));
    EXPECT_EQ(ui.texts(),
              QStringList({"Creating Sample Appraisal.......", "Checking appraisal integrity......",
                           "Finished checking appraisal integrity......"}));
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front().message.toStdString();
    EXPECT_EQ(s.global, "Sample");
    EXPECT_FALSE(s.multi);
    EXPECT_FALSE(s.catlabel.isEmpty());
    EXPECT_EQ(s.autocompTable, root / "sharedfiles" / "autocomp.dbf");
    // A fresh installation opens maximised.
    EXPECT_TRUE(s.placement.maximised);

    // The very first start asks nothing and starts the update clock.
    clock.set(clock.now().addDays(90));
    // Ninety days is past the limit for the question, yet a first start must not ask. It stores
    // today's date instead, which the next check reads back.
    EXPECT_FALSE(reminder(s));
    EXPECT_EQ(companyDate("update"), clock.today());
    EXPECT_TRUE(ui.texts().filter("60 days").isEmpty());

    // The second start installs nothing more.
    ui.clear();
    start();
    EXPECT_FALSE(ui.shown("Creating Sample Appraisal......."));
}

TEST_F(StartupTest, LastAppraisalIsOpenedWhenItExistsAndSampleOtherwise)
{
    ASSERT_TRUE(store::install(root).ok());
    // The folder is lower case while the company record says Smith2026, so the lookup has to
    // ignore case and the session keeps the recorded spelling. No register row is added: the
    // folder alone is enough.
    fs::copy(root / "sample", root / "smith2026", fs::copy_options::recursive);
    company([](store::RecordWriter &w) { w.text("lastdb", "Smith2026"); });
    EXPECT_EQ(start().global, "Smith2026");

    company([](store::RecordWriter &w) { w.text("lastdb", "Gone"); });
    ui.clear();
    EXPECT_EQ(start().global, "Sample");
    // Not silently: the user hears which appraisal is missing.
    EXPECT_TRUE(ui.shown("Oops, cannot find the last appraisal you opened\nLoading sample appraisal."));
    bool titled = false;
    // The scripted interface keeps titles apart from texts, so the title with the missing
    // appraisal's name is looked for in the events.
    for (const auto &e : ui.events()) titled |= e.title == "Cannot find Gone appraisal";
    EXPECT_TRUE(titled);

    // Multi-user mode always starts on the Sample appraisal and rebuilds nothing.
    company([](store::RecordWriter &w) { w.text("lastdb", "Smith2026").logical("multi", true); });
    ui.clear();
    // The recorded appraisal does exist here, so landing on Sample comes from the multi-user flag
    // and not from a missing folder.
    const app::Session multi = start();
    EXPECT_EQ(multi.global, "Sample");
    EXPECT_TRUE(multi.multi);
    EXPECT_FALSE(ui.shown("Checking appraisal integrity......"));
    EXPECT_TRUE(multi.appraiserName.isEmpty());
}

TEST_F(StartupTest, UpdateReminderOnlyAfterSixtyDaysInSingleUserModeOutsideTheCloud)
{
    ASSERT_TRUE(store::install(root).ok());
    const QDate last = clock.today();
    // With first_time left on, the reminder would take this for a first start and store the date
    // without asking, as in the first test.
    company([last](store::RecordWriter &w) { w.logical("first_time", false).date("update", last); });

    // The limit is exclusive: 60 days stay quiet and 61 ask. The two cases of 200 days are well
    // past it, so only the multi-user or cloud flag can be what keeps them quiet.
    struct Case {
        int days;
        bool multi, cloud;
        bool asked;
    } cases[] = {{60, false, false, false},
                 {61, false, false, true},
                 {200, true, false, false},
                 {200, false, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        // The date is written again for each case because a No moves it: after the 61-day case the
        // record holds last plus 61 days.
        company([&](store::RecordWriter &w) {
            w.date("update", last).logical("multi", c.multi).logical("cloud", c.cloud);
        });
        // The session is made on day zero and the clock moves afterwards, so the reminder has to
        // measure from the clock at the time it runs.
        const app::Session s = start();
        clock.set(QDateTime(last.addDays(c.days), QTime(9, 0)));
        ui.clear();
        if (c.asked) ui.answer(Answer::No);
        EXPECT_FALSE(reminder(s));
        EXPECT_EQ(ui.shown(app::kUpdateQuestion), c.asked);
        // "No" restarts the clock; no question leaves it alone.
        EXPECT_EQ(companyDate("update"), c.asked ? clock.today() : last);
        clock.set(QDateTime(last, QTime(9, 0)));
    }

    company([&](store::RecordWriter &w) {
        w.date("update", last).logical("multi", false).logical("cloud", false);
    });
    const app::Session s = start();
    clock.set(QDateTime(last.addDays(61), QTime(9, 0)));
    ui.answer(Answer::Yes);
    EXPECT_TRUE(reminder(s));
    EXPECT_EQ(companyDate("update"), last);  // the update check itself records it
}

TEST_F(StartupTest, ShutdownSavesTheWindowOnlyInSingleUserMode)
{
    ASSERT_TRUE(store::install(root).ok());
    app::Session s = start();
    ASSERT_TRUE(app::saveWindowState(s, {true, 40, 30, 1200, 800}).ok());
    app::Session next = start();
    EXPECT_TRUE(next.placement.maximised);

    ASSERT_TRUE(app::saveWindowState(s, {false, -20, 15, 800, 500}).ok());
    next = start();
    EXPECT_FALSE(next.placement.maximised);
    // Out-of-range values come back corrected: left -20 becomes 1, width 800 becomes 1022 and
    // height 500 becomes 651. The top of 15 is acceptable and returns unchanged.
    EXPECT_EQ(next.placement.left, 1);
    EXPECT_EQ(next.placement.top, 15);
    EXPECT_EQ(next.placement.width, 1022);
    EXPECT_EQ(next.placement.height, 651);
    EXPECT_TRUE(app::offersBackupAtExit(next));

    // Only this copy of the session is switched to multi-user; the company record is not. The
    // following start therefore shows what was stored, and it would be maximised if this save had
    // been written.
    s.multi = true;
    ASSERT_TRUE(app::saveWindowState(s, {true, 0, 0, 1500, 900}).ok());
    EXPECT_FALSE(start().placement.maximised);
    EXPECT_FALSE(app::offersBackupAtExit(s));
    // With multi-user off again, the cloud setting alone has to be enough to drop the backup
    // offer.
    s.multi = false;
    s.cloud = "Cloud";
    EXPECT_FALSE(app::offersBackupAtExit(s));
}

TEST_F(StartupTest, UnusableDataFolderEndsTheStartWithItsMessage)
{
    where.outcome = store::DataFolderResult::Outcome::LocationMissing;
    where.location = "/mnt/server/appraiser/";
    // Built directly, because start() treats a missing session as a failure and here it is the
    // expected result.
    app::Startup s(ui, clock, {});
    EXPECT_FALSE(s.prepare(where).has_value());
    ASSERT_EQ(ui.events().size(), 1u);
    EXPECT_EQ(ui.events()[0].title, "Cannot find data files");
    EXPECT_FALSE(fs::exists(root));
}

TEST_F(StartupTest, AnErrorInsideACommandIsLoggedDescribedAndTheProgramGoesOn)
{
    ASSERT_TRUE(store::install(root).ok());
    const fs::path shared = root / "sharedfiles";
    // With these three files gone, the records and the files counted at the end must have been
    // made by this log.
    fs::remove(shared / "errorlog.dbf");
    fs::remove(shared / "errorlog.cdx");
    fs::remove(shared / "errorlog.fpt");
    platform::ErrorLog log(shared, clock);
    std::vector<platform::ErrorReport> shown;
    // Stands in for the error form: it notes the report and answers Continue with a line on what
    // the user was doing, which must reach the log entry. The last callback would end the program,
    // so reaching it fails the test.
    platform::ErrorHandler handler(
        log,
        [&](const platform::ErrorReport &e, const platform::ErrorHandler::Email &) {
            shown.push_back(e);
            return platform::ErrorFormResult{platform::ErrorFormResult::Choice::Continue,
                                             "printing the report"};
        },
        {}, [] { FAIL() << "the program must go on"; });

    shell::CommandRegistry commands;
    // Joins the two halves: an exception leaving a command becomes a report in run(), and this
    // sink passes it on to the handler.
    commands.setErrorSink([&](const platform::ErrorReport &e) { handler.handle(e); });
    int line = 0;
    commands.add("broken", [&] {
        // The log entry must carry the line of the check call, which has to stay directly under
        // this assignment. Anything inserted between the two makes the expected number wrong.
        line = __LINE__ + 1;
        platform::check(xbase::Table::open(root / "nowhere.dbf").error() /* a missing table */,
                        "use nowhere");
    });
    commands.add("thrower", [] { throw std::runtime_error("plain failure"); });
    bool ranAfter = false;
    commands.add("after", [&] { ranAfter = true; });

    // run() returns true even for a command that threw, so the result does not tell whether the
    // command succeeded.
    EXPECT_TRUE(commands.run("broken"));
    EXPECT_TRUE(commands.run("thrower"));
    EXPECT_TRUE(commands.run("after"));
    EXPECT_TRUE(ranAfter);
    ASSERT_EQ(shown.size(), 2u);

    auto entries = log.entries();
    ASSERT_TRUE(entries.ok());
    ASSERT_EQ(entries->size(), 2u);
    const auto &first = entries->back();  // newest first
    EXPECT_EQ(first.error.toInt(), shown[0].number);
    EXPECT_NE(first.error.toInt(), 0);
    EXPECT_FALSE(first.message.isEmpty());
    EXPECT_EQ(first.message1, "use nowhere");
    EXPECT_TRUE(first.program.startsWith("broken")) << first.program.toStdString();
    EXPECT_EQ(first.lineno.toInt(), line);
    EXPECT_EQ(first.what, "printing the report");
    EXPECT_EQ(entries->front().message, "plain failure");
    EXPECT_EQ(entries->front().program, "thrower");

    // Clear Log empties the view; the log file keeps its records until packed.
    ASSERT_TRUE(log.clear().ok());
    EXPECT_TRUE(log.entries()->empty());
    EXPECT_EQ(log.files().size(), 3);
}

TEST_F(StartupTest, AnAppraisalWhoseIndexFilesWentMissingGetsThemBackAtStart)
{
    ASSERT_TRUE(store::install(root).ok());
    int removed = 0;
    for (const auto &e : fs::directory_iterator(root / "sample"))
        if (e.path().extension() == ".cdx") removed += fs::remove(e.path());
    // Without this the test could pass on a sample that had no index files to lose.
    ASSERT_GT(removed, 0);
    const app::Session s = start();
    EXPECT_EQ(s.global, "Sample");
    EXPECT_TRUE(errors.empty()) << errors.front().message.toStdString();
    for (const auto &def : store::catalogue()) {
        // Tables kept elsewhere do not belong to the sample folder, and those without tags have no
        // index to restore.
        if (def.home != store::Home::Appraisal || def.tags.empty()) continue;
        const fs::path path = store::tablePath(root / "sample", def.name);
        if (!fs::exists(path)) continue;
        auto t = xbase::Table::open(path, xbase::OpenMode::ReadOnly);
        ASSERT_TRUE(t.ok()) << def.name << ": " << t.error().text();
        EXPECT_FALSE((*t)->indexMissing()) << def.name;
        // An index that merely exists is not enough: it must hold as many tags as the catalogue
        // defines, and verify() must find nothing wrong.
        EXPECT_EQ((*t)->tagDefs().size(), def.tags.size()) << def.name;
        EXPECT_TRUE((*t)->verify().empty()) << def.name;
    }
}
