/*
 * Checks the error form and the way a failure reaches both the log and the user. The form is
 * filled from one error report; the user's notes are read from it by the mail button's callback
 * and by the result, which also holds the choice of button. The second test opens a real message
 * box, which blocks, so a timer has to be running beforehand to close it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "admin/forms/errorform.h"
#include "platform/forms/qt_ui.h"

using namespace admin;
using namespace platform;

namespace {

// Matches the whole caption and gives nullptr when no button has it, so callers that are not sure
// should test the result.
QPushButton *button(QWidget &w, const QString &text)
{
    for (auto *b : w.findChildren<QPushButton *>())
        if (b->text() == text) return b;
    return nullptr;
}

}  // namespace

TEST(ErrorForm, ShowsTheErrorAndReturnsTheUsersChoice)
{
    const ErrorReport e{1705, QStringLiteral("File access is denied"), QStringLiteral("open object.dbf"),
                        QStringLiteral("appraisal_open"), 42};
    QStringList mailed;
    ErrorForm form(
        e, [&](const QString &what) { mailed << what; }, false);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Oops, an error has occurred"));
    QStringList shown;
    // findChildren returns the boxes in the order they were added to the form, so the list checks
    // their sequence too: the line number 42 comes before the procedure name.
    for (auto *box : form.findChildren<QLineEdit *>()) shown << box->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1705"), QStringLiteral("File access is denied"),
                                  QStringLiteral("open object.dbf"), QStringLiteral("42"),
                                  QStringLiteral("appraisal_open")}));
    form.findChild<QPlainTextEdit *>()->setPlainText(QStringLiteral("Opening the sample"));
    ASSERT_NE(button(form, QStringLiteral("Email this to Curavel")), nullptr);
    button(form, QStringLiteral("Email this to Curavel"))->click();
    // The callback receives the notes as they stood at the click, so they are filled in first.
    EXPECT_EQ(mailed, QStringList{QStringLiteral("Opening the sample")});
    // Mailing must not count as choosing to close the program.
    EXPECT_FALSE(form.isHidden() && form.result().choice == ErrorFormResult::Choice::CloseProgram);
    if (qEnvironmentVariableIsSet("CURAVEL_SCREENSHOTS"))
        form.grab().save(qEnvironmentVariable("CURAVEL_SCREENSHOTS") + QStringLiteral("/errorform.png"));
    button(form, QStringLiteral("Close and continue what I was doing"))->click();
    EXPECT_EQ(form.result().choice, ErrorFormResult::Choice::Continue);
    EXPECT_EQ(form.result().what, QStringLiteral("Opening the sample"));

    // A second form is needed because the first already holds a choice. Here no mail action is
    // given; the button is still present but disabled.
    ErrorForm multi(e, nullptr, true);
    EXPECT_FALSE(button(multi, QStringLiteral("Email this to Curavel"))->isEnabled());
    button(multi, QStringLiteral("Close Curavel Completely"))->click();
    EXPECT_EQ(multi.result().choice, ErrorFormResult::Choice::CloseProgram);
}

// A failure a form shows is handed to the error log first, then shown as a
// stop box with its number and message.
TEST(ErrorForm, AFailureShownToTheUserIsLoggedToo)
{
    platform::QtUi ui;
    QStringList logged;
    // The log callback gets the error and the title; both are joined into one string so that a
    // single comparison covers them.
    ui.setFailureLog([&](const xbase::Error &e, const QString &title) {
        logged << QString::number(e.number()) + QLatin1Char('|') + title;
    });
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        // No modal box exists until failure() has opened one. A tick that comes too early finds
        // nothing, and the next one tries again 20 ms later.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    // Started before failure(), which does not return until the box is closed. The box's own event
    // loop keeps the timer running meanwhile.
    closer.start(20);
    ui.failure(xbase::Error{xbase::Err::TypeMismatch, "Data type mismatch"}, QStringLiteral("Objects"));
    closer.stop();
    // The 9 is the number that TypeMismatch gives, and the same number appears in the box's text
    // below.
    EXPECT_EQ(logged, QStringList{QStringLiteral("9|Objects")});
    EXPECT_EQ(shown, QStringLiteral("Error 9: Data type mismatch"));
}
