/*
 * Exercises deleting, cloning and listing appraisals on real folders in a temporary tree. Deletion
 * is judged by comparing the tree before and after and by where backups and foreign files end up.
 * Cloning is judged by following child rows to their objects through the serial number and by
 * printing both appraisals and comparing the words. An appraisal's tables are held exclusively
 * while it is open, so the tests close their handles, mostly by ending a block, before the next
 * operation needs the same files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <set>

#include "appraisals/create.h"
#include "appraisals/lifecycle.h"
#include "appraisals/list.h"
#include "appraisals/open.h"
#include "objects/comparables.h"
#include "objects/objects.h"
#include "objects/sets.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "reports/appraisalreport.h"
#include "store/install.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace {

// A tree installed for one test, which creates it as a local object. The temporary folder goes
// when the test ends.
struct Tree {
    QTemporaryDir tmp;
    fs::path root;
    platform::ScriptedUi ui;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 30))};
    Tree()
    {
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        // A constructor cannot use ASSERT, which returns from the function on failure, so a failed
        // installation is recorded here and the test runs on.
        EXPECT_TRUE(store::install(root).ok());
    }
    // Every path below the root with its size: what "nothing touched" compares.
    std::set<std::string> snapshot() const
    {
        std::set<std::string> out;
        // The iterator does not follow links to directories by default, so a linked folder counts
        // as one entry and its target is not walked.
        for (const auto &e : fs::recursive_directory_iterator(root))
            out.insert(e.path().string() + (e.is_regular_file() ? ":" + std::to_string(e.file_size()) : "/"));
        return out;
    }
    QStringList registered() const
    {
        QStringList out;
        for (const auto &r : *appraisals::readRegister(root)) out << r.name.trimmed();
        return out;
    }
};

// Writes the report as a PDF and turns it back into text with the external program pdftotext,
// which must be installed and on the search path. The final dash sends the text to standard
// output, and -layout keeps the columns in place.
QString pdfText(const appraisals::OpenAppraisal &, reports::ReportResult &r, const QString &pdf)
{
    EXPECT_TRUE(r.document.writePdf(pdf.toStdString(), "t").ok());
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {"-layout", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(Lifecycle, DeletingRefusesBadNamesWithNothingTouched)
{
    Tree tree;
    ASSERT_TRUE(appraisals::createAppraisal(tree.root, "Jones", {}, tree.clock).ok());
    // A registered name whose folder is a link to somewhere else.
    QTemporaryDir elsewhere;
    fs::create_directory_symlink(fs::path(elsewhere.path().toStdString()), tree.root / "Linked");
    {
        // The row is appended by hand because createAppraisal() refuses a folder that already
        // exists. The block closes the register before the snapshot is taken and the deletions
        // begin.
        auto reg = xbase::Table::open(tree.root / "sharedfiles" / "database.dbf", xbase::OpenMode::Shared);
        ASSERT_TRUE(reg.ok());
        ASSERT_TRUE(
            store::RecordWriter(**reg).text("database", "Linked").logical("show", true).append().ok());
    }
    const auto before = tree.snapshot();
    // Covers blank names, dots, the program's own folders, the Sample in two spellings, paths, an
    // unregistered name and the link. Jones really exists, so the two path forms would have
    // something to damage if they were resolved.
    for (const char *bad : {"", " ", ".", "..", "sharedfiles", "default", "reports", "Sample", "SAMPLE",
                            "../Jones", "Jones/..", "Nobody", "Linked", "archive"}) {
        auto r = appraisals::deleteAppraisal(tree.root, QString::fromLatin1(bad), {}, tree.clock);
        EXPECT_FALSE(r.ok()) << bad;
    }
    EXPECT_EQ(tree.snapshot(), before);
    EXPECT_TRUE(tree.registered().contains("Jones"));
}

TEST(Lifecycle, DeletingKeepsTheBackupsAndOnlyTheNamedAppraisal)
{
    Tree tree;
    ASSERT_TRUE(appraisals::createAppraisal(tree.root, "Jones", {}, tree.clock).ok());
    ASSERT_TRUE(appraisals::createAppraisal(tree.root, "JonesEstate", {}, tree.clock).ok());
    const fs::path quick = tree.root / "Jones" / "backup" / "2026-12-1-9-0";
    fs::create_directories(quick);
    // Gives the backup some content, so that the check after the deletion can tell a moved backup
    // from an empty folder.
    fs::copy_file(tree.root / "Jones" / "object.dbf", quick / "object.dbf");
    EXPECT_EQ(appraisals::objectCount(tree.root, "Jones"), 0);
    // Typed in lower case on purpose: the appraisal is found all the same, and the archive folder
    // takes the registered spelling, Jones.
    auto r = appraisals::deleteAppraisal(tree.root, "jones", {}, tree.clock);
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_FALSE(fs::exists(tree.root / "Jones"));
    // The name is built from the clock: 14 December 2026 at 09:30:00 gives 2026-12-14-093000.
    EXPECT_EQ(r->backupsKeptIn, tree.root / "archive" / "Jones-backups-2026-12-14-093000");
    EXPECT_TRUE(fs::exists(r->backupsKeptIn / "2026-12-1-9-0" / "object.dbf"));
    EXPECT_FALSE(tree.registered().contains("Jones"));
    EXPECT_TRUE(tree.registered().contains("JonesEstate"));  // a longer name is another appraisal
    EXPECT_TRUE(fs::exists(tree.root / "JonesEstate" / "object.dbf"));

    // Asked to, the backups go too; something foreign in the folder keeps it under another name.
    fs::create_directories(tree.root / "JonesEstate" / "backup" / "old");
    fs::create_directories(tree.root / "JonesEstate" / "letters");
    appraisals::DeleteOptions all;
    all.deleteBackups = true;
    auto r2 = appraisals::deleteAppraisal(tree.root, "JonesEstate", all, tree.clock);
    ASSERT_TRUE(r2.ok());
    EXPECT_TRUE(r2->backupsKeptIn.empty());
    // The letters folder is not part of an appraisal, so the folder is renamed instead of removed,
    // with the date as month, day and year. The appraisal's own tables are gone from it.
    EXPECT_EQ(r2->folderKeptAs, tree.root / "JonesEstate-Deleted Appraisal Folder-12-14-2026");
    EXPECT_TRUE(fs::exists(r2->folderKeptAs / "letters"));
    EXPECT_FALSE(fs::exists(r2->folderKeptAs / "object.dbf"));
}

TEST(Lifecycle, ACloneKeepsEveryChildRowWithItsObjectAndPrintsTheSameReport)
{
    Tree tree;
    ASSERT_TRUE(appraisals::createAppraisal(tree.root, "Original", {}, tree.clock).ok());
    {
        // Declared inside the block so that the tables are closed at its end; the clone has to
        // read files that are held exclusively until then.
        appraisals::OpenAppraisal open;
        ASSERT_TRUE(appraisals::openAppraisal(tree.root, "Original", false, tree.ui, open).ok());
        objects::ObjectEditor e({open, tree.ui, tree.clock, false, QStringLiteral("Ann")});
        for (const char *name : {"Tea service", "Card table"}) {
            ASSERT_TRUE(e.add().value());
            ASSERT_TRUE(store::RecordWriter(e.table()).text("idxentry", name).replace().ok());
            // The object is saved before its set line and comparable are added. Those calls take
            // no object argument, so they work on the object the open appraisal stands on.
            ASSERT_TRUE(e.save().ok());
            ASSERT_TRUE(objects::setUseSet(open, true, tree.ui).value());
            auto line = objects::addSetLine(open, "Pieces", 0);
            ASSERT_TRUE(line.ok());
            ASSERT_TRUE(objects::setSetLine(open, *line, QString::fromLatin1(name) + " piece", 2,
                                            *store::Money::parse("50.00"))
                            .ok());
            auto c = objects::addComparable(open);
            ASSERT_TRUE(c.ok());
            xbase::Table &comp = *open.table("comparable");
            ASSERT_TRUE(comp.go(*c).ok());
            ASSERT_TRUE(store::RecordWriter(comp)
                            .text("name", QString::fromLatin1(name) + " sale")
                            .logical("print", true)
                            .replace()
                            .ok());
        }
        xbase::Table &prefs = *open.table("preferences");
        ASSERT_TRUE(store::goFirstRecord(prefs).ok());
        // Both sections are switched on so that set lines and comparables are printed; otherwise
        // the comparison of the two reports would say nothing about them.
        ASSERT_TRUE(
            store::RecordWriter(prefs).logical("p_set", true).logical("print_com", true).replace().ok());
    }
    ASSERT_TRUE(appraisals::cloneAppraisal(tree.root, "Original", "Copy", {QStringLiteral("A copy"), true},
                                           tree.clock)
                    .ok());
    EXPECT_TRUE(tree.registered().contains("Copy"));
    EXPECT_FALSE(fs::exists(tree.root / "Copy" / "backup"));
    // A second clone under a name in use is refused.
    EXPECT_FALSE(appraisals::cloneAppraisal(tree.root, "Original", "copy", {}, tree.clock).ok());

    // Opens one appraisal, checks its rows and prints it, then returns its object identities by
    // serial number together with the report text. The appraisal closes again on return.
    auto rows = [&](const char *appraisal) {
        appraisals::OpenAppraisal open;
        EXPECT_TRUE(appraisals::openAppraisal(tree.root, appraisal, false, tree.ui, open).ok());
        std::map<qint64, QString> guids;
        xbase::Table &object = *open.table("object");
        // Record numbers run from 1 up to and including the record count.
        for (std::uint32_t r = 1; r <= object.recordCount(); ++r) {
            EXPECT_TRUE(object.go(r).ok());
            store::RecordReader o(object);
            // Child rows point to their object by serial number, so that number is the key used to
            // find the owner and to match the objects of the two appraisals.
            guids[o.integer("serialno").value()] = o.text("guid").value().trimmed();
            EXPECT_EQ(o.text("app_id").value().trimmed(), appraisal);
        }
        for (const char *child : {"objectset", "comparable"}) {
            xbase::Table &t = *open.table(child);
            // An empty child table would pass the loop below without checking a single row.
            EXPECT_GT(t.recordCount(), 0u) << child;
            for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
                EXPECT_TRUE(t.go(r).ok());
                store::RecordReader c(t);
                const qint64 serial = c.integer("serialno").value();
                EXPECT_TRUE(guids.count(serial)) << child << " row " << r << " reaches no object";
                EXPECT_EQ(c.text("app_id").value().trimmed(), appraisal) << child;
                // This key joins the appraisal name and the serial number: serial 1 in Copy gives
                // Copy1. A clone that kept the old name in it would still point to the original.
                EXPECT_EQ(c.text("cappserial").value().trimmed(),
                          QString::fromLatin1(appraisal) + QString::number(serial));
            }
        }
        EXPECT_EQ(store::firstRecordText(open.table("customer"), "customerid"), appraisal);
        reports::ReportOptions o;
        // Both reports get the same date, so that it cannot make their texts differ.
        o.date = QDate(2026, 12, 14);
        auto report = reports::runAppraisalReport(open, tree.root / "reports", o, tree.ui);
        EXPECT_TRUE(report.ok());
        const QString text =
            pdfText(open, *report, tree.tmp.filePath(QString::fromLatin1(appraisal) + ".pdf"));
        return std::pair{guids, text};
    };
    const auto [originalGuids, originalText] = rows("Original");
    const auto [copyGuids, copyText] = rows("Copy");
    // Must hold before the loop, because at() throws for a serial number the copy does not have.
    ASSERT_EQ(originalGuids.size(), copyGuids.size());
    for (const auto &[serial, guid] : originalGuids) EXPECT_NE(copyGuids.at(serial), guid);  // new identities
    // The same words on every line (the layout's spacing follows the name's width).
    auto words = [](QString text) {
        QStringList out;
        // simplified() trims each line and reduces runs of blanks to one, while the line breaks
        // themselves are still compared.
        for (const QString &line : text.split('\n')) out << line.simplified();
        return out.join('\n');
    };
    QString expected = words(originalText);
    // The appraisal name is the one expected difference, so it is replaced before the texts are
    // compared.
    expected.replace("Original", "Copy");
    const QString got = words(copyText);
    EXPECT_EQ(got, expected);
    // Shows that a set line was really printed, so the match is not between two reports that both
    // left it out.
    EXPECT_TRUE(copyText.contains("Tea service piece"));
}

TEST(Lifecycle, TheClientListSkipsOnlyTheSampleItself)
{
    Tree tree;
    for (const char *name : {"Samples-Smith", "Brown"})
        ASSERT_TRUE(appraisals::createAppraisal(tree.root, name, {}, tree.clock).ok());
    {
        // The block ends the exclusive hold on the table before the list is read.
        auto c = xbase::Table::open(tree.root / "Brown" / "customer.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(c.ok() && store::goFirstRecord(**c).ok());
        ASSERT_TRUE(store::RecordWriter(**c)
                        .text("lastname", "Brown")
                        .money("rate", *store::Money::parse("150"))
                        .replace()
                        .ok());
    }
    fs::remove_all(tree.root / "Samples-Smith" /
                   "customer.dbf");  // registered, but no client table: passed over
    ASSERT_TRUE(appraisals::createAppraisal(tree.root, "Ashford", {}, tree.clock).ok());
    const auto list = appraisals::clientList(tree.root);
    QStringList names;
    for (const auto &r : list) names << r.appraisal;
    // Ashford was created last but comes first, so the list is ordered by name and not by
    // creation.
    EXPECT_EQ(names, (QStringList{"Ashford", "Brown"}));
    EXPECT_EQ(list[1].text.at("lastname"), "Brown");
    // Amounts are listed as text with two decimals: 150 becomes 150.00.
    EXPECT_EQ(list[1].text.at("rate"), "150.00");

    // Held open by another program (exclusively, as a single-user program holds
    // its appraisal), the client and the dates still show in both lists.
    {
        auto held = xbase::Table::open(tree.root / "Brown" / "customer.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(held.ok());
        const auto whileHeld = appraisals::clientList(tree.root);
        ASSERT_EQ(whileHeld.size(), 2u);
        EXPECT_EQ(whileHeld[1].text.at("lastname"), "Brown");
        auto listed = appraisals::listAppraisals(tree.root);
        ASSERT_TRUE(listed.ok());
        bool brown = false;
        for (const auto &a : *listed)
            if (a.row.name == "Brown") brown = a.client == "Brown";
        EXPECT_TRUE(brown);
    }

    // With its client table back, Samples-Smith is a client like any other.
    fs::copy_file(tree.root / "Brown" / "customer.dbf", tree.root / "Samples-Smith" / "customer.dbf");
    names.clear();
    for (const auto &r : appraisals::clientList(tree.root)) names << r.appraisal;
    // Samples-Smith begins with the same letters as Sample, so finding it shows that the Sample is
    // left out by its whole name.
    EXPECT_TRUE(names.contains("Samples-Smith"));
    EXPECT_FALSE(names.contains("Sample"));
}
