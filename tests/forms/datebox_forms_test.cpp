// Date boxes: typed with or without separators, empty when nothing is stored,
// the calendar opening at the box's date or today.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/datetext.h"
#include "platform/forms/datebox.h"
#include "store/record.h"
#include "support/sample_tree.h"
#include "workspace/forms/clientpage.h"
#include "xbase/table.h"

namespace {

// Sends one key press for each character straight to the widget. The key code is 0 because a line
// edit inserts the event's text. sendEvent returns after the event is handled, so results can be
// checked at once.
void typeInto(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
    }
}

QCalendarWidget *openCalendar()
{
    // The calendar opens as a window of its own and not as a child of the box, so the top-level
    // widgets are searched. One that exists but is hidden does not count as open.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *c = qobject_cast<QCalendarWidget *>(w); c && c->isVisible()) return c;
    return nullptr;
}

}  // namespace

TEST(DateText, TypedDatesAreReadAsTheAppraiserMeansThem)
{
    // A fixed today keeps the two-digit years stable: seen from 2027, 37 is read as 2037 and 38 as
    // 1938, whatever the day of the run.
    const QDate today(2027, 1, 3);
    const struct {
        const char *typed;
        QDate date;  // invalid: an empty date
        bool isDate;
    } cases[] = {
        {"10022026", QDate(2026, 10, 2), true},
        {"10/02/2026", QDate(2026, 10, 2), true},
        {"10/2/2026", QDate(2026, 10, 2), true},
        {"10-02-26", QDate(2026, 10, 2), true},
        {"100226", QDate(2026, 10, 2), true},
        {"2026-10-02", QDate(2026, 10, 2), true},
        {"01/01/37", QDate(2037, 1, 1), true},
        {"01/01/38", QDate(1938, 1, 1), true},
        {"  ", QDate(), true},
        {"", QDate(), true},
        {"13452026", QDate(), false},
        {"02/30/2026", QDate(), false},
        {"1002202", QDate(), false},
        {"next week", QDate(), false},
        {"10/02", QDate(), false},
    };
    for (const auto &c : cases) {
        const auto got = platform::parseDateText(QString::fromLatin1(c.typed), today);
        // Two kinds of "no date" are kept apart. Blank text gives a result holding an invalid
        // QDate, meaning an empty date; "next week", month 13, February 30, seven digits or a
        // missing year give no result at all.
        ASSERT_EQ(got.has_value(), c.isDate) << c.typed;
        if (got) EXPECT_EQ(*got, c.date) << c.typed;
    }
    EXPECT_EQ(platform::dateText(QDate(2026, 10, 2)), "10/02/2026");
    EXPECT_EQ(platform::dateText(QDate()), "");
}

TEST(DateBox, AnEmptyBoxIsTypedIntoAndItsCalendarOpensAtToday)
{
    QWidget window;
    auto *lay = new QVBoxLayout(&window);
    auto *box = new platform::DateBox(&window);
    // This second box is there to receive the focus when the date is complete.
    auto *next = new QLineEdit(&window);
    lay->addWidget(box);
    lay->addWidget(next);
    window.show();
    // Focus moves only within an active window, so the window is shown and activated before the
    // focus is set.
    QApplication::setActiveWindow(&window);
    box->setFocus();
    EXPECT_FALSE(box->date().isValid());
    EXPECT_EQ(box->lineEdit()->text(), "");
    int finished = 0;
    QObject::connect(box, &platform::DateBox::editingFinished, [&] { ++finished; });

    // Eight digits: the date, written out, and the focus on the next box.
    typeInto(box->lineEdit(), "10022026");
    EXPECT_EQ(box->date(), QDate(2026, 10, 2));
    EXPECT_EQ(box->lineEdit()->text(), "10/02/2026");
    // Reported once, although eight keys were sent and the focus moved on.
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(QApplication::focusWidget(), next);

    // Text that is no date is kept, marked and not taken.
    box->lineEdit()->setText("13452026");
    // setText does not raise editingFinished, so the signal is emitted by hand as if the user had
    // left the box.
    emit box->lineEdit()->editingFinished();
    EXPECT_EQ(box->date(), QDate(2026, 10, 2));
    EXPECT_EQ(box->lineEdit()->text(), "13452026");
    EXPECT_TRUE(box->lineEdit()->styleSheet().contains("color"));
    // The count stays at 1: unreadable text is not reported, so a page listening to the box has
    // nothing new to store.
    EXPECT_EQ(finished, 1);

    // The calendar opens at the box's date; empty, at today; never at 1900.
    box->setDate(QDate(2020, 5, 17));
    box->showCalendar();
    QCalendarWidget *calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate(2020, 5, 17));
    // Emitting clicked stands in for the user picking a day.
    emit calendar->clicked(QDate(2021, 6, 1));
    EXPECT_EQ(box->date(), QDate(2021, 6, 1));
    // Two reports in all, the typed date and the picked one. The setDate call in between raised
    // none.
    EXPECT_EQ(finished, 2);
    // Lets the first calendar finish closing, so that openCalendar does not take it for the
    // second.
    QApplication::processEvents();
    box->setDate(QDate());
    box->showCalendar();
    calendar = openCalendar();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    calendar->close();
}

TEST(DateBox, TheClientPageStoresATypedDateAndAnEmptyOne)
{
    SampleTree tree;
    workspace::ClientPage page(tree.open.table("customer"), tree.open.table("todo"));
    page.show();
    // field() returns a plain widget, so the cast also proves that the page uses a DateBox for
    // this field.
    auto *start = qobject_cast<platform::DateBox *>(page.field("datestart"));
    ASSERT_NE(start, nullptr);
    // Any stored date is cleared first; otherwise the digits would be added to its text.
    start->lineEdit()->clear();
    typeInto(start->lineEdit(), "10022026");
    xbase::Table &customer = *tree.open.table("customer");
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // No save is called: completing the eighth digit is enough for the page to write the date to
    // the table.
    EXPECT_EQ(store::RecordReader(customer).date("datestart").value(), QDate(2026, 10, 2));
    start->lineEdit()->clear();
    // clear() raises no editingFinished either, so the end of editing is signalled by hand.
    emit start->lineEdit()->editingFinished();
    ASSERT_TRUE(store::goFirstRecord(customer).ok());
    // An empty field may be read as an invalid date or as no value; value_or lets both count as
    // empty.
    EXPECT_FALSE(store::RecordReader(customer).date("datestart").value_or(QDate()).isValid());
}
