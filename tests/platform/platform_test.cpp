/*
 * Exercises the small services the program asks of its surroundings: message boxes, addresses
 * handed to other programs, the date, and the folder a file dialog opens in. Every test swaps the
 * real thing for something local: a scripted set of boxes that takes its replies from a queue, a
 * clock moved by hand, a settings file in a temporary folder. The address tests build a URL and
 * then parse it again, so escaping is judged by what a reader of the address gets back. The tests
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <QDir>
#include <QSettings>

#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/dialog_folders.h"
#include "platform/scripted_ui.h"

using namespace platform;

TEST(ScriptedUi, RecordsEveryTextAndAnswersFromItsQueue)
{
    // Replies are handed out in the order they were queued, so the queue must list them in the
    // order the boxes come up: a button for ask, then one optional text each for input and folder.
    ScriptedUi ui;
    ui.answer(Answer::No);
    ui.answer(std::optional<QString>(QStringLiteral("Estate of Ellison")));
    ui.answer(std::optional<QString>());  // a cancelled choice
    // A notice uses up no reply: the No queued first is still there for ask on the next line.
    ui.notice(QStringLiteral("Opening Sample appraisal, one moment please..."), 2);
    EXPECT_FALSE(ui.ask(QStringLiteral("Delete it?"), QStringLiteral("Delete Confirmation")));
    EXPECT_EQ(*ui.input(QStringLiteral("Name:"), QStringLiteral("New"), QString()),
              QStringLiteral("Estate of Ellison"));
    // The empty optional stands for Cancel. The folder choice leaves no text behind either, which
    // is why its title is absent from the texts compared below.
    EXPECT_FALSE(ui.folder(QStringLiteral("Select Appraisal Folder"), QString()).has_value());
    // The queue is empty now: boxes take their default button, timed ones time out.
    EXPECT_EQ(
        ui.message({QStringLiteral("Continue?"), QStringLiteral("Q"), Icon::Question, Buttons::YesNo, 1, 0}),
        Answer::No);
    // The last two numbers are the default button and the seconds. With button 1 of YesNo the box
    // above gave No; here 3 seconds are set, so the box reports TimedOut and not Ok.
    EXPECT_EQ(ui.message(
                  {QStringLiteral("Done"), QStringLiteral("All Done"), Icon::Information, Buttons::Ok, 0, 3}),
              Answer::TimedOut);
    EXPECT_EQ(ui.texts(), (QStringList{QStringLiteral("Opening Sample appraisal, one moment please..."),
                                       QStringLiteral("Delete it?"), QStringLiteral("Name:"),
                                       QStringLiteral("Continue?"), QStringLiteral("Done")}));
    // Event 0 is the notice with its 2 seconds, event 1 the question, so events keep the order in
    // which the calls were made.
    EXPECT_EQ(ui.events()[0].seconds, 2);
    EXPECT_EQ(ui.events()[1].title, QStringLiteral("Delete Confirmation"));
    EXPECT_EQ(ui.events()[1].icon, Icon::Question);
}

TEST(Desktop, UserTextNeverChangesWhatAnAddressDoes)
{
    // The path is given without a slash here and with one for the maps address below; both forms
    // have to work. The value holds the characters with a meaning of their own in a query: & would
    // start another parameter, # would cut the address off, and + is often read as a space.
    const QUrl search = webUrl(QStringLiteral("www.example.com"), QStringLiteral("search"),
                               {{QStringLiteral("q"), QStringLiteral("silver & gold=1 #x+y")}});
    // The encoded bytes are compared because other forms of a QUrl may show some escapes decoded,
    // which would hide a missing one.
    EXPECT_EQ(search.toEncoded(),
              QByteArray("https://www.example.com/search?q=silver%20%26%20gold%3D1%20%23x%2By"));
    EXPECT_EQ(search.host(), QStringLiteral("www.example.com"));
    const QUrl hostile =
        webUrl(QStringLiteral("maps.example.com"), QStringLiteral("/maps"),
               {{QStringLiteral("address"), QStringLiteral("x&output=evil@other.example/")}});
    EXPECT_EQ(hostile.host(), QStringLiteral("maps.example.com"));
    // Split at the & inside the value, the query would hold two items, address and output. One
    // item shows the whole text stayed a single value.
    EXPECT_EQ(QUrlQuery(hostile).queryItems(QUrl::FullyDecoded).size(), 1);
    const QUrl mail = mailtoUrl(QStringLiteral("support@example.com"), QStringLiteral("Error log & more"),
                                QStringLiteral("Line one\nLine two?cc=x"));
    EXPECT_EQ(mail.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(mail.path(), QStringLiteral("support@example.com"));
    // The two items are the subject and the body. The & in the subject and the ?cc=x in the body
    // must not turn into further mail headers.
    EXPECT_EQ(QUrlQuery(mail).queryItems(QUrl::FullyDecoded).size(), 2);
}

TEST(Desktop, MessagesWithAttachmentsAreWrittenForTheMailProgram)
{
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("errorlog.dbf"));
    QFile f(attachment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given so that exactly three bytes are written, without the terminating zero of
    // the literal. Three bytes make one full base64 group, MAEC, which is looked for below.
    f.write("\x30\x01\x02", 3);
    // Closing flushes the bytes to disk; writeEml opens the attachment by its path and would
    // otherwise find it empty.
    f.close();
    const QString eml = dir.filePath(QStringLiteral("message.eml"));
    ASSERT_TRUE(writeEml(eml, QStringLiteral("support@example.com"), QStringLiteral("Error Log Attached"),
                         QStringLiteral("See the attached log."), {attachment}));
    QFile in(eml);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray text = in.readAll();
    EXPECT_TRUE(text.contains("To: support@example.com"));
    EXPECT_TRUE(text.contains("filename=\"errorlog.dbf\""));
    EXPECT_TRUE(text.contains(QByteArray("\x30\x01\x02", 3).toBase64()));
    // An attachment that cannot be read makes the whole call fail, so no message goes out silently
    // lacking it.
    EXPECT_FALSE(writeEml(eml, QStringLiteral("x@example.com"), QString(), QString(),
                          {dir.filePath(QStringLiteral("missing"))}));
}

TEST(Clock, FixedForTests)
{
    FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    EXPECT_EQ(clock.today(), QDate(2026, 12, 13));
    // The step is in seconds: 24 * 3600 = 86400 takes 9:00 on the 13th to 9:00 on the 14th.
    clock.advance(24 * 3600);
    EXPECT_EQ(clock.today(), QDate(2026, 12, 14));
}

TEST(DialogFolders, RememberedThenProposedThenHome)
{
    QTemporaryDir tmp;
    // An ini file in the temporary folder keeps the test away from the settings of whoever runs
    // it.
    QSettings settings(tmp.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    const QString pictures = tmp.filePath(QStringLiteral("pictures"));
    const QString usb = tmp.filePath(QStringLiteral("usb"));
    // Both folders must really exist, since a start folder is accepted only when it is found on
    // disk.
    QDir().mkpath(pictures);
    QDir().mkpath(usb);
    // Nothing remembered: the proposal when it is there, home when it is not
    // (a folder another machine recorded), a proposed file keeping its name.
    EXPECT_EQ(platform::dialogStart(settings, "Select Picture", pictures), pictures);
    EXPECT_EQ(platform::dialogStart(settings, "Select Picture", "C:\\Pictures\\Smith"), QDir::homePath());
    // The last argument says that the proposal names a file. Its folder "gone" does not exist, so
    // only Walker.pdf is carried over to the home folder.
    EXPECT_EQ(platform::dialogStart(settings, "Save as PDF", tmp.filePath("gone/Walker.pdf"), true),
              QDir::homePath() + "/Walker.pdf");
    EXPECT_EQ(platform::dialogStart(settings, "Save as PDF", "Walker.pdf", true),
              QDir::homePath() + "/Walker.pdf");
    // A choice is remembered per dialog, and wins over the proposal while it exists.
    platform::rememberDialogFolder(settings, "Select Picture", usb + "/chair.jpg");
    // What was remembered is a file, usb/chair.jpg, which was never created; the folder it would
    // lie in is what comes back.
    EXPECT_EQ(platform::dialogStart(settings, "Select Picture", pictures), usb);
    EXPECT_EQ(platform::dialogStart(settings, "Restore", pictures), pictures);
    // This time the folder itself is passed. It has to be kept as it is, not reduced to its parent
    // as the file path above was.
    platform::rememberDialogFolder(settings, "Save as PDF", usb);
    EXPECT_EQ(platform::dialogStart(settings, "Save as PDF", pictures + "/Walker.pdf", true),
              usb + "/Walker.pdf");
    // With the remembered folder gone, as when a drive is unplugged, the proposal counts again.
    QDir(usb).removeRecursively();
    EXPECT_EQ(platform::dialogStart(settings, "Select Picture", pictures), pictures);
}
