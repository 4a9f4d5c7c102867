/*
 * Checks the text, addresses and decisions that the workspace, images and objects helpers return,
 * by calling them directly with literal input. The tests share no state, so they can run in any
 * order. Only the image test writes to disk, in a temporary directory that is removed when the
 * test ends.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>

#include "images/images.h"
#include "objects/labels.h"
#include "objects/refresh.h"
#include "workspace/workspace.h"

TEST(Workspace, CaptionPagesAndTodoLine)
{
    // The double blank before the appraisal name and the suffix joined on without a space belong
    // to the expected text, so tidying the wording in caption() fails here.
    EXPECT_EQ(workspace::caption("Pat Example", "Sample", false),
              "Welcome Pat Example you are working in the  Sample Appraisal");
    EXPECT_EQ(workspace::caption("Pat Example", "Sample", true),
              "Welcome Pat Example you are working in the  Sample Appraisal-FILTER SET");
    EXPECT_EQ(workspace::pages(false).size(), 12u);
    // The flag changes the button at index 3, so a page inserted ahead of it also fails here.
    EXPECT_EQ(workspace::pages(false)[3].button, "Objects");
    EXPECT_EQ(workspace::pages(true)[3].button, "Items");
    EXPECT_TRUE(workspace::todoLine(0).isEmpty());
    EXPECT_EQ(workspace::todoLine(3),
              "3  not complete To Do's - Check the  Appraisal Setup - To Do tab for details.");
}

TEST(Workspace, MapAddressCannotAddParameters)
{
    // A raw & would start a second parameter and a raw # a fragment; they must arrive as %26 and
    // %23 inside the one q value.
    const QUrl url = workspace::mapUrl("12 Oak St & Co", "Spring field", "IL", "62701#x");
    EXPECT_EQ(url.query(QUrl::FullyEncoded), "q=12+Oak+St+%26+Co+Spring+field+IL+62701%23x");
    EXPECT_TRUE(url.fragment().isEmpty());
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItems().size(), 1);
}

TEST(Workspace, ImageSizeBoundaryAndMissingFile)
{
    QTemporaryDir tmp;
    // Returns the path after f has gone out of scope, which closes the file, so all its bytes are
    // on disk before checkImage looks at the size.
    auto file = [&](const char *name, qint64 size) {
        const QString p = tmp.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
        return p;
    };
    // For the files that exist, previous is the opposite of the expected flag: 500000 bytes must
    // turn 1 into 0, and one byte more must turn 0 into 1. A result merely copied from previous
    // would fail.
    const struct {
        QString path;
        int previous;
        int large;
        bool missing;
    } cases[] = {
        {file("exact.jpg", 500000), 1, 0, false},
        {file("over.jpg", 500001), 0, 1, false},
        {"", 1, 0, false},
        {tmp.filePath("gone.jpg"), 1, 1, true},  // a missing file leaves the flag as it was
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto r = images::checkImage(c.path, c.previous);
        EXPECT_EQ(r.large, c.large);
        EXPECT_EQ(r.missing, c.missing);
    }
}

TEST(Workspace, ReportFormatRestrictsTheDescriptiveFields)
{
    const auto condensed = objects::restrictionFor("Condensed (Table)");
    EXPECT_TRUE(condensed.enabled.contains("measure"));
    EXPECT_FALSE(condensed.enabled.contains("inscript"));
    EXPECT_TRUE(condensed.notice.startsWith("You have  the Condensed - Table report format."));
    const auto d = objects::restrictionFor("Use Report Format D");
    EXPECT_EQ(d.enabled, QStringList({"descriptio"}));
    const auto a = objects::restrictionFor("Use Report Format A");
    EXPECT_EQ(a.enabled.size(), 13);
    EXPECT_TRUE(a.notice.isEmpty());
}

TEST(Workspace, ObjectRefreshRunsInItsFixedOrder)
{
    using S = objects::RefreshStep;
    for (bool multi : {false, true}) {
        QStringList ran;
        objects::ObjectRefresh refresh(multi);
        // Handlers are registered in a different order from the expected one, so registration
        // order cannot pass for the fixed order. The disable handler is registered in both rounds
        // but may run only when multi is true.
        refresh.on(S::MultiUserDisable, [&] { ran << "disable"; });
        refresh.on(S::Values, [&] { ran << "values"; });
        refresh.on(S::Comparables, [&] { ran << "comparables"; });
        refresh.on(S::UnlockCarryForward, [&] { ran << "unlock"; });
        refresh.on(S::ImageSizes, [&] { ran << "sizes"; });
        refresh.on(S::ObjectLists, [&] { ran << "lists"; });
        refresh.run();
        QStringList expected = {"unlock", "lists", "comparables", "sizes", "values"};
        if (multi) expected << "disable";
        EXPECT_EQ(ran, expected);
    }
    EXPECT_EQ(objects::comparablesCaption(3), "Comparables-3");
}

TEST(Workspace, PhoneNumbersTakeTheMask)
{
    for (const auto &[typed, stored] : std::vector<std::pair<QString, QString>>{
             {"2175550142", "(217) 555-0142"},
             {"217-555-0142", "(217) 555-0142"},
             {"(217)5550142 ", "(217) 555-0142"},
             {"+44 20 7946 0958", "+44 20 7946 0958"},  // not ten digits: as typed
             {"", ""}})
        EXPECT_EQ(workspace::formatPhone(typed), stored) << typed.toStdString();
    const QRegularExpression allowed(QLatin1String(workspace::kPhoneCharacters));
    EXPECT_TRUE(allowed.match("(217) 555-0142").hasMatch());
    EXPECT_FALSE(allowed.match("217-555-CALL").hasMatch());
}
