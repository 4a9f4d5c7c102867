/*
 * Works the time, expense and prospect forms as a user would, on tables installed fresh into a
 * temporary folder. The fixture fills the hooks the forms take with a fixed clock, scripted
 * answers, an appraisal name and a client rate. A test opens its tables, sets the form's widgets,
 * then compares the labels, the messages shown and the records written. Where a dialog is to ask
 * something, its answer is queued before the call that asks.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "prospects/forms/prospectsform.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/install.h"
#include "store/record.h"
#include "timeexpense/forms/timeexpenseforms.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using store::Money;

namespace {

// Writes a picture only when the environment variable names a folder. The result of save() is
// ignored, so a picture that cannot be written fails no test.
void shot(QWidget &w, const char *name)
{
    const QByteArray dir = qgetenv("CURAVEL_SHOTS");
    if (!dir.isEmpty())
        w.grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name) + ".png"));
}

class TimeExpenseForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // half-installed tree.
        ASSERT_TRUE(store::install(root).ok());
        hooks.root = root;
        hooks.current = [] { return QStringLiteral("Sample"); };
        hooks.clientRate = [] { return *Money::parse("175"); };
        // The hooks hold plain pointers to fixture members, so a form built with them must not
        // outlive the test.
        hooks.clock = &clock;
        hooks.ui = &ui;
    }
    // Opens in shared mode because one test holds the time table while the timer opens it a second
    // time. EXPECT is used since ASSERT cannot return from a function that gives back a value.
    std::unique_ptr<xbase::Table> shared(const char *name)
    {
        auto t = xbase::Table::open(store::tablePath(root / "sharedfiles", name), xbase::OpenMode::Shared);
        EXPECT_TRUE(t.ok());
        return t ? std::move(*t) : nullptr;
    }
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))};
    timeexpense::TimeExpenseHooks hooks;
};

// The timer measures by the clock; its entry bills the next half hour at the
// open appraisal's client rate and is written only when saved.
TEST_F(TimeExpenseForms, TheTimerMakesAnEntryAndAnAddCancelledLeavesNoRow)
{
    auto time = shared("time");
    {
        // "Add New", then the window closed: nothing was written.
        timeexpense::TimeEntryForm form(*time, hooks);
        form.show();
        form.addNew();
        EXPECT_FALSE(form.button("close")->isEnabled());
        EXPECT_TRUE(form.button("save")->isEnabled());
        form.descriptionBox()->setText("Never saved");
        // Rejecting stands for closing the window in the middle of an add. The typed description
        // lives only in the form, so the table still counts no records.
        form.reject();
        EXPECT_EQ(time->recordCount(), 0u);
    }

    // The timer gets a function that opens the table rather than the table itself, so its entry is
    // written through another handle than the one read back below.
    timeexpense::TimerWindow timer([this] { return shared("time"); }, hooks);
    timer.show();
    EXPECT_EQ(timer.reading()->text(), "0:00:00");
    timer.startButton()->click();
    EXPECT_EQ(timer.startButton()->text(), "Stop");
    clock.advance(100 * 60 + 20);  // 1:40:20
    timer.startButton()->click();
    EXPECT_EQ(timer.reading()->text(), "1:40:20");
    EXPECT_TRUE(timer.createButton()->isVisible());
    shot(timer, "timer");
    bool saved = false;
    // Queued before createEntry(), which returns only when its modal form is done. The callback
    // pumps events for at most 100 rounds until that form is active and editing, so a form that
    // never appears cannot hang it.
    QTimer::singleShot(0, [&] {
        for (int i = 0; i < 100 && !saved; ++i) {
            QApplication::processEvents();
            auto *form = qobject_cast<timeexpense::TimeEntryForm *>(QApplication::activeModalWidget());
            if (!form || !form->editing()) continue;
            // 1:40:20 is about 1.67 hours, which goes up to the next half hour, 2.00; at 175.00 an
            // hour that makes 350.00.
            EXPECT_EQ(form->hoursBox()->text(), "2.00");
            EXPECT_EQ(form->rateBox()->text(), "175.00");
            EXPECT_EQ(form->extendedLabel()->text(), "$350.00");
            form->descriptionBox()->setText("Inspection of the silver");
            shot(*form, "time-from-timer");
            saved = form->save();
            form->accept();
        }
    });
    EXPECT_TRUE(timer.createEntry());
    EXPECT_TRUE(saved);
    // The time is entered once: the button goes and the stopwatch starts again from nothing.
    EXPECT_FALSE(timer.createButton()->isVisible());
    EXPECT_EQ(timer.reading()->text(), "0:00:00");
    EXPECT_TRUE(ui.shown("New Time entry created.  Please enter Description and save"));
    auto entries = timeexpense::timeEntries(*time, "Sample");
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().hours.toString(), "2.00");
    EXPECT_EQ(entries->front().desc, "Inspection of the silver");
    EXPECT_EQ(entries->front().date, QDate(2026, 12, 14));

    // Closing the timer while it runs offers to record the time.
    timer.resetButton()->click();
    timer.startButton()->click();
    // 600 seconds is the 0:10:00 the closing question must quote.
    clock.advance(600);
    ui.answer(platform::Answer::No);
    timer.close();
    EXPECT_TRUE(ui.texts().last().startsWith("The timer is still running (0:10:00)"))
        << ui.texts().last().toStdString();
    EXPECT_FALSE(timer.stopwatch().running());
}

TEST_F(TimeExpenseForms, AnExpenseIsWrittenOnSaveAndRevertDropsIt)
{
    auto expense = shared("expense");
    auto cats = shared("expcat");
    auto types = shared("exptype");
    timeexpense::ExpenseForm form(*expense, *cats, *types, hooks);
    form.show();
    form.addNew();
    EXPECT_EQ(form.button("add")->text(), "Save");
    EXPECT_EQ(form.button("edit")->text(), "Revert");
    EXPECT_FALSE(form.button("print")->isEnabled());
    form.revert();
    EXPECT_EQ(expense->recordCount(), 0u);
    form.addNew();
    EXPECT_GT(form.categoryBox()->count(), 0);
    form.amountBox()->setText("48.36");
    form.descriptionBox()->setPlainText("Round trip, 86 miles");
    shot(form, "expense-entry");
    ASSERT_TRUE(form.save());
    EXPECT_EQ(expense->recordCount(), 1u);
    EXPECT_EQ(form.expense().amount, *Money::parse("48.36"));
    // Neither the date nor the category was entered by the test: the date is the fixed clock's
    // day, and the category must have been filled by the form.
    EXPECT_EQ(form.expense().purchased, QDate(2026, 12, 14));
    EXPECT_FALSE(form.expense().category.isEmpty());
}

TEST_F(TimeExpenseForms, ProspectsAreKeptFoundAndHandedToANewAppraisal)
{
    auto prospect = shared("prospect");
    prospects::ProspectHooks h;
    h.root = root;
    h.clock = &clock;
    h.ui = &ui;
    std::map<std::string, xbase::Value> handed;
    // The map is copied, since the reference is the form's own and is good only during the call.
    h.createAppraisal = [&](const std::map<std::string, xbase::Value> &p) { handed = p; };
    prospects::ProspectsForm form(*prospect, h);
    form.show();
    EXPECT_FALSE(form.button("copy")->isEnabled());
    for (const auto &[first, last] :
         std::vector<std::pair<QString, QString>>{{"Henry", "Smithson"}, {"Ann", "Smith"}}) {
        form.addNew();
        EXPECT_FALSE(form.button("close")->isEnabled());
        form.field("firstname")->setText(first);
        // Qt does not emit editingFinished() from setText(), so the test emits it by hand to make
        // the form take the value.
        emit form.field("firstname")->editingFinished();
        form.field("lastname")->setText(last);
        emit form.field("lastname")->editingFinished();
        form.field("state")->setText("il");
        emit form.field("state")->editingFinished();
        form.field("rate")->setText("150");
        emit form.field("rate")->editingFinished();
        form.save();
    }
    EXPECT_EQ(form.list()->rowCount(), 2);
    EXPECT_EQ(form.field("state")->text(), "IL");
    shot(form, "prospects");
    // "smi" fits both names; the search must land on Smith although Smithson was entered first.
    form.search("smi");
    EXPECT_EQ(form.field("lastname")->text(), "Smith");
    form.search("zz");
    EXPECT_TRUE(ui.shown("Prospect not found with a name of zz try again..."));
    EXPECT_EQ(form.field("lastname")->text(), "Smithson");  // back on the first
    form.move(-1);
    EXPECT_TRUE(ui.shown("You are on the first prospect"));
    form.copyToAppraisal();
    // The field is compared as encoded bytes, and only its first 8, the length of "Smithson", so
    // anything that follows the name does not matter.
    EXPECT_EQ(store::encodeText(QStringLiteral("Smithson")), handed["lastname"].str().substr(0, 8));
    EXPECT_DOUBLE_EQ(handed["rate"].num(), 150.0);
}

}  // namespace
