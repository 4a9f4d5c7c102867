/*
 * Runs the backup and restore functions against a freshly installed data folder in a temporary
 * directory and compares what is on disk afterwards with snapshots taken before. The Backups
 * fixture installs the folder and fills two contexts, one for making backups and one for
 * restoring, which point at the same folder; the tests adjust their options before a call. A
 * typical test takes a snapshot with records or bytes, makes a backup, changes or removes the
 * data, restores, and compares. An open handle on an appraisal's table blocks its backup and
 * restore, so edits sit in inner blocks that close the table first.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <fstream>

#include "appraisals/create.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/zip.h"
#include "platform/scripted_ui.h"
#include "spell/dictionary.h"
#include "store/catalogue.h"
#include "store/install.h"
#include "store/record.h"
#include "support/craft_zip.h"
#include "support/held_table.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using platform::Answer;

namespace {

// Every visible record of a table, field by field.
std::vector<std::vector<xbase::Value>> records(const fs::path &dbf)
{
    std::vector<std::vector<xbase::Value>> out;
    auto t = xbase::Table::open(dbf, xbase::OpenMode::ReadOnly, false);
    EXPECT_TRUE(t.ok()) << dbf;
    // EXPECT_TRUE does not end the function, so this return keeps the failed result from being
    // dereferenced. The caller gets an empty list and the test is already marked as failed.
    if (!t) return out;
    (*t)->setDeletedHidden(true);
    // Deleted records are hidden before the table is positioned, so goTop and skip pass over them.
    // The result can therefore be shorter than recordCount, a difference the spelling dictionary
    // test uses to tell whether a table was packed.
    EXPECT_TRUE((*t)->goTop().ok());
    while (!(*t)->eof()) {
        std::vector<xbase::Value> row;
        for (int i = 0; i < (*t)->fieldCount(); ++i) row.push_back(*(*t)->get(i));
        out.push_back(row);
        EXPECT_TRUE((*t)->skip(1).ok());
    }
    return out;
}

// The raw content of a file, for checks that it was not touched at all, where comparing records
// would miss changes in the header or in deleted records. A file that cannot be opened gives an
// empty array, the same as an empty file.
QByteArray bytes(const fs::path &p)
{
    QFile f(QString::fromStdString(p.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// googletest builds a new fixture object for each test, so every test has its own folder tree,
// which QTemporaryDir removes at the end. The restore context keeps a pointer to ui, so ui is
// declared before it and outlives it.
class Backups : public ::testing::Test {
protected:
    void SetUp() override
    {
        base = fs::path(tmp.path().toStdString());
        root = base / "appraiser";
        target = base / "usb";
        fs::create_directories(target);
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs on a
        // half-installed folder. The install supplies both the sample appraisal and the shared
        // files that the tests work on.
        ASSERT_TRUE(store::install(root).ok());
        sample = root / "sample";
        ctx.root = root;
        // A fixed time makes the archive names predictable: 14:07:09 on 5 March 2024 becomes the
        // prefix 2024-3-5-14-7 in every archive made through this context.
        ctx.now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
        ctx.version = "0.1.0";
        ctx.current = "Sample";
        rctx.root = root;
        rctx.now = ctx.now.addSecs(60);
        rctx.ui = &ui;
    }
    QTemporaryDir tmp;
    fs::path base, root, target, sample;
    platform::ScriptedUi ui;
    backup::RunContext ctx;
    backup::RestoreContext rctx;
};

}  // namespace

TEST(BackupNames, FolderAndArchiveNames)
{
    // The number after the date is the seconds since midnight, padded to five digits: 00:00:05
    // gives 00005, and 13:05:09 gives 13*3600 + 5*60 + 9 = 47109.
    EXPECT_EQ(backup::quickBackupName(QDateTime(QDate(2024, 3, 5), QTime(0, 0, 5))),
              "Backup Created 20240305-00005");
    EXPECT_EQ(backup::quickBackupName(QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9))),
              "Backup Created 20261213-47109");
    // Archive names use unpadded numbers and stop at the minute, so two archives of the same kind
    // and appraisal made within one minute get the same name.
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(backup::archiveName(backup::Kind::Appraisal, at, "Smith"),
              "2024-3-5-14-7-Smithappraisalbackup.zip");
    EXPECT_EQ(backup::archiveName(backup::Kind::All, at), "2024-3-5-14-7-allappraisalbackup.zip");
    EXPECT_EQ(backup::archiveName(backup::Kind::Shared, at), "2024-3-5-14-7-Sharedfiles.zip");

    // Entries that may not be extracted, and why.
    for (const char *bad : {"../../evil.txt", "/etc/x", "C:\\Windows\\x.dll", "a/../../b", "..\\up.txt"})
        EXPECT_FALSE(backup::unsafeEntry(bad).isEmpty()) << bad;
    // Two dots inside a name, as in x..y.txt, are harmless; only a path part that is exactly two
    // dots climbs to the parent folder. A subfolder is allowed as well.
    for (const char *good : {"backup.dbf", "transfer_pictures/a.jpg", "SAMPLE/object.fpt", "x..y.txt"})
        EXPECT_TRUE(backup::unsafeEntry(good).isEmpty()) << good;
    // With the second argument true, even a plain name without any path is refused.
    EXPECT_FALSE(backup::unsafeEntry("link", true).isEmpty());
}

TEST_F(Backups, QuickBackupRestoreAndDelete)
{
    auto made = backup::quickBackup(sample, QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    ASSERT_TRUE(made.ok()) << made.error().text();
    EXPECT_TRUE(fs::exists(*made / "object.dbf"));
    EXPECT_TRUE(fs::exists(*made / "object.fpt"));
    EXPECT_FALSE(fs::exists(*made / "object1.jpg"));  // tables only
    // The same second again cannot make its folder.
    EXPECT_FALSE(backup::quickBackup(sample, QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9))).ok());
    // Taken after the backup and before the edit below, so it equals what the backup holds and can
    // be compared with the restored table.
    const auto before = records(sample / "object.dbf");

    // A stray file in the backup folder is listed too.
    std::ofstream(sample / "backup" / "notes.txt") << "x";
    auto list = backup::listQuickBackups(sample);
    ASSERT_EQ(list.size(), 2u);
    // Date and time are worked out from the folder name, not from the file system: 20261213
    // becomes 12/13/2026 and 47109 seconds become 13:05:09, although the folder was created when
    // the test ran.
    EXPECT_EQ(list[0].name, "Backup Created 20261213-47109");
    EXPECT_EQ(list[0].date, "12/13/2026");
    EXPECT_EQ(list[0].time, "13:05:09");
    // Being listed does not make an entry restorable: the stray file is turned down with the
    // message for a backup without files.
    EXPECT_EQ(backup::restoreQuickBackup(rctx, "Sample", "notes.txt").error().message,
              backup::kNoBackupFiles.toStdString());

    // Change the appraisal, then restore: the objects are back, and the changed
    // state was kept in a quick backup of its own first.
    {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->goTop().ok());
        // The first record is both rewritten and flagged deleted, so the restore has to undo a
        // changed value and bring back a record that records would no longer show.
        ASSERT_TRUE(store::RecordWriter(**t).text("idxentry", "Changed after the backup").replace().ok());
        ASSERT_TRUE((*t)->markDeleted().ok());
    }
    ASSERT_TRUE(backup::restoreQuickBackup(rctx, "Sample", "Backup Created 20261213-47109").ok());
    EXPECT_EQ(records(sample / "object.dbf"), before);
    // Three entries: the original backup, notes.txt, and the one the restore made of the changed
    // state before it overwrote the tables.
    EXPECT_EQ(backup::listQuickBackups(sample).size(), 3u);

    // Another program holding the appraisal stops both.
    {
        // A shared handle is enough to block both operations, so they need the tables to
        // themselves. The handle closes at the end of this block, before the deletions below.
        auto held = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Shared);
        ASSERT_TRUE(held.ok());
        // A time not used before, so the refusal cannot come from a folder that already exists;
        // the message check then ties it to the lock.
        auto refused = backup::quickBackup(sample, QDateTime(QDate(2026, 12, 14), QTime(1, 0)));
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message, backup::kLockMessage.toStdString());
        EXPECT_FALSE(backup::restoreQuickBackup(rctx, "Sample", "Backup Created 20261213-47109").ok());
    }
    ASSERT_TRUE(backup::deleteQuickBackup(sample, "Backup Created 20261213-47109").ok());
    EXPECT_EQ(backup::deleteQuickBackup(sample, "Backup Created 20261213-47109").error().message,
              "Backup not found...");
    // A name that climbs out of the backup folder is refused, and the shared tables must still be
    // there afterwards.
    EXPECT_FALSE(backup::deleteQuickBackup(sample, "../sharedfiles").ok());
    EXPECT_TRUE(fs::exists(root / "sharedfiles" / "company.dbf"));
}

// The program keeps the spell checker's word tables open while it runs. A
// restore checks the shared files without taking them from it; a step it
// cannot do once the files are in place is said, and the rest still runs.
TEST_F(Backups, RestoreWithTheSpellingDictionaryOpenSaysWhatHappened)
{
    // Stays open until the end of the test, so every restore below runs while the word tables are
    // in use.
    auto dictionary = spell::Dictionary::open(root / "sharedfiles");
    ASSERT_TRUE(dictionary.ok()) << dictionary.error().text();
    {
        // A record flagged deleted in the backup: the reindex after the restore packs it away.
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->go(2).ok());
        ASSERT_TRUE((*t)->markDeleted().ok());
    }
    // Hidden deleted records are left out here, so this snapshot is one record shorter than the
    // table that goes into the backup.
    const auto before = records(sample / "object.dbf");
    auto made = backup::quickBackup(sample, QDateTime(QDate(2026, 12, 13), QTime(13, 5, 9)));
    ASSERT_TRUE(made.ok()) << made.error().text();
    const QString entry = QString::fromStdString(made->filename().string());
    // Counts all records, including those flagged deleted. With n records and one flagged, records
    // returns n - 1 rows while this returns n until the table is packed, so equality with
    // before.size() proves that the reindex ran. A table that cannot be opened counts as 0.
    auto physical = [&] {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::ReadOnly, false);
        return t ? (*t)->recordCount() : 0u;
    };

    QStringList problems;
    rctx.problems = &problems;
    ASSERT_TRUE(backup::restoreQuickBackup(rctx, "Sample", entry).ok());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
    EXPECT_EQ(records(sample / "object.dbf"), before);
    EXPECT_EQ(physical(), before.size());

    // A shared table that does need a change, held by the program: the restore
    // stands, says what could not run, and the appraisal is still reindexed.
    auto held = behindAndHeld(root / "sharedfiles" / "chapter.dbf");
    // The handle must stay alive through the next two restores, because it is what keeps the check
    // of the shared tables from running.
    ASSERT_NE(held, nullptr);
    {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->goTop().ok());
        // Without this change the table would already match the snapshot, and the comparison after
        // the restore would prove nothing.
        ASSERT_TRUE(store::RecordWriter(**t).text("idxentry", "Changed after the backup").replace().ok());
    }
    ASSERT_TRUE(backup::restoreQuickBackup(rctx, "Sample", entry).ok());
    // The first restore left the list empty, so this one entry comes from the restore just made.
    // The call itself still returned success, so a caller has to read the list to learn of the
    // skipped step.
    ASSERT_EQ(problems.size(), 1) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems[0].startsWith("the check of the shared tables could not run: "))
        << problems[0].toStdString();
    EXPECT_EQ(records(sample / "object.dbf"), before);
    EXPECT_EQ(physical(), before.size());

    // Without a list to collect them, the problems are shown, never dropped.
    rctx.problems = nullptr;
    ui.clear();
    ASSERT_TRUE(backup::restoreQuickBackup(rctx, "Sample", entry).ok());
    ASSERT_FALSE(ui.texts().isEmpty());
    EXPECT_TRUE(ui.texts().last().startsWith("Restored; the check of the shared tables could not run"))
        << ui.texts().last().toStdString();
    // Released only after both ways of reporting were tried. The list is then cleared, because it
    // still holds the problem from the earlier restore.
    held.reset();
    // Let go of, the table is brought to its layout by the next restore.
    problems.clear();
    rctx.problems = &problems;
    ASSERT_TRUE(backup::restoreQuickBackup(rctx, "Sample", entry).ok());
    EXPECT_TRUE(problems.isEmpty()) << problems.join('\n').toStdString();
}

// What a backup with pictures cannot carry is named before it is made.
TEST_F(Backups, LinkedPicturesWhoseFilesAreGoneAreNamed)
{
    // The sample starts with no missing pictures, so the single name found further down can only
    // come from the edit in between.
    EXPECT_TRUE(backup::missingPictures(sample).isEmpty())
        << backup::missingPictures(sample).join(", ").toStdString();
    {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->go(2).ok());
        // The card folder is never created, so this link points to a file that does not exist.
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("image4", QString::fromStdString((base / "card" / "IMG_7.jpg").string()))
                        .replace()
                        .ok());
    }
    const QStringList gone = backup::missingPictures(sample);
    ASSERT_EQ(gone.size(), 1);
    // The user sees the bare file name and the object it belongs to, without the folder the link
    // pointed to.
    EXPECT_EQ(gone[0], "IMG_7.jpg (Object 2)");
}

TEST_F(Backups, AppraisalArchiveRoundTripWithPictures)
{
    // Two objects whose second pictures share a file name but come from different folders.
    fs::create_directories(base / "a");
    fs::create_directories(base / "b");
    // Each picture is one solid colour and PNG is lossless, so a single pixel is enough to tell
    // after the restore which of the two files an object got.
    QImage red(8, 8, QImage::Format_RGB32), blue(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(QString::fromStdString((base / "a" / "detail.png").string())));
    ASSERT_TRUE(blue.save(QString::fromStdString((base / "b" / "detail.png").string())));
    {
        auto t = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(t.ok());
        ASSERT_TRUE((*t)->go(1).ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("image2", QString::fromStdString((base / "a" / "detail.png").string()))
                        .replace()
                        .ok());
        ASSERT_TRUE((*t)->go(2).ok());
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("image2", QString::fromStdString((base / "b" / "detail.png").string()))
                        .replace()
                        .ok());
    }
    // Snapshots each appraisal table the catalogue knows, keyed by its name. Tables the sample
    // does not have are left out, so the loop after the restore asks only for those that existed.
    std::map<std::string, std::vector<std::vector<xbase::Value>>> before;
    for (const auto &def : store::catalogue())
        if (def.home == store::Home::Appraisal && fs::exists(sample / (def.name + ".dbf")))
            before[def.name] = records(sample / (def.name + ".dbf"));

    ctx.ui = &ui;
    auto res = backup::backupAppraisal(ctx, "Sample", target, {true, false});
    ASSERT_TRUE(res.ok()) << res.error().text();
    // The name comes out in lower case, as the folder is called on disk, although the call passed
    // Sample.
    EXPECT_EQ(res->archive.filename(), "2024-3-5-14-7-sampleappraisalbackup.zip");
    EXPECT_EQ(res->failures(), 0);
    auto entries = backup::listArchive(res->archive);
    ASSERT_TRUE(entries.ok());
    QStringList names;
    for (const auto &e : *entries) names << e.name;
    // Pictures from different folders end up in one folder of the archive, so the second
    // detail.png is stored as detail (2).png instead of replacing the first.
    for (const char *n : {"backup.dbf", "object.dbf", "object.fpt", "objectval.dbf", "todo.dbf",
                          "transfer_pictures/detail.png", "transfer_pictures/detail (2).png",
                          "transfer_pictures/object1.jpg"})
        EXPECT_TRUE(names.contains(n)) << n;
    EXPECT_FALSE(fs::exists(root / "tempbackup") && !fs::is_empty(root / "tempbackup"));  // staging removed

    // The appraisal is lost; the archive brings it back with its pictures in a new folder.
    fs::remove_all(sample);
    const fs::path pictures = base / "restored pictures";
    // The answers are queued before the call, in the order in which the restore asks its
    // questions.
    ui.answer(Answer::Yes);                                                        // restore?
    ui.answer(Answer::Ok);                                                         // select a folder next
    ui.answer(std::optional<QString>(QString::fromStdString(pictures.string())));  // the folder
    ui.answer(Answer::Ok);                                                         // confirm it
    auto restored = backup::restoreArchive(rctx, res->archive);
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    EXPECT_EQ(*restored, "sample");
    for (const auto &[name, rows] : before) {
        auto now = records(sample / (name + ".dbf"));
        // These tables hold picture paths, which the restore rewrites, so a field by field
        // comparison would fail and only the number of records is compared.
        if (name == "object" || name == "comparable" || name == "appraisalimages" ||
            name == "addendumimages" || name == "preferences")
            EXPECT_EQ(now.size(), rows.size()) << name;  // picture paths moved to the new folder
        else
            EXPECT_EQ(now, rows) << name;
    }
    auto objects = xbase::Table::open(sample / "object.dbf", xbase::OpenMode::ReadOnly, false);
    ASSERT_TRUE(objects.ok());
    // Record 1 was linked to the red picture and record 2 to the blue one. The link must follow
    // the renamed file, otherwise both objects would show the same picture.
    for (std::uint32_t r : {1u, 2u}) {
        ASSERT_TRUE((*objects)->go(r).ok());
        const QString path = store::RecordReader(**objects).text("image2").value();
        EXPECT_TRUE(path.startsWith(QString::fromStdString(pictures.string()))) << path.toStdString();
        const QImage img(path);
        ASSERT_FALSE(img.isNull()) << path.toStdString();
        EXPECT_EQ(img.pixelColor(0, 0),
                  r == 1 ? QColor(Qt::red) : QColor(Qt::blue));  // each kept its own picture
        const QString first = store::RecordReader(**objects).text("image1").value();
        EXPECT_TRUE(QFile::exists(first)) << first.toStdString();
    }
}

TEST_F(Backups, UnsafeOrWrongArchivesRestoreNothing)
{
    // Entries leaving the folder refuse the whole archive; nothing lands outside.
    const fs::path evil = target / "evil.zip";
    // One acceptable entry stands beside a climbing path and an absolute one, which shows that a
    // single bad entry is enough to refuse the archive as a whole.
    craftZip(evil, {{"backup.dbf", "x"}, {"../../evil.txt", "gotcha"}, {"/tmp/curavel-evil-x", "gotcha"}});
    auto r = backup::restoreArchive(rctx, evil);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().message.find("cannot be restored safely"), std::string::npos) << r.error().message;
    EXPECT_NE(r.error().message.find("../../evil.txt"), std::string::npos);
    // Where the climbing entry would land depends on the folder it is extracted to: two levels up
    // from a folder directly under root is base, and from one level deeper it is root. Both places
    // are checked.
    EXPECT_FALSE(fs::exists(base / "evil.txt"));
    EXPECT_FALSE(fs::exists(root / "evil.txt"));
    EXPECT_FALSE(fs::exists("/tmp/curavel-evil-x"));

    // A zip that is not a backup.
    const fs::path other = target / "holiday.zip";
    craftZip(other, {{"photo.txt", "sun"}});
    // The same file is refused with a different message by each entry point, one for any backup
    // and one for a backup of all appraisals.
    EXPECT_EQ(backup::restoreArchive(rctx, other).error().message, backup::kNotValid.toStdString());
    EXPECT_EQ(backup::appraisalsInAllArchive(other).error().message, backup::kNotAllBackup.toStdString());

    // An archive naming an appraisal folder that is not a plain name.
    const fs::path staging = base / "crafted";
    fs::create_directories(staging);
    // A real description table and a real object table make the archive pass as a backup, so the
    // refusal below can only come from the folder name recorded inside it.
    ASSERT_TRUE(store::createTable(*store::findTable("backup"), staging).ok());
    {
        auto t = xbase::Table::open(staging / "backup.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE(store::RecordWriter(**t).text("appraisal", "../sharedfiles").append().ok());
    }
    fs::copy_file(sample / "object.dbf", staging / "object.dbf");
    ASSERT_TRUE(backup::writeArchive(target / "named.zip", staging).ok());
    auto named = backup::restoreArchive(rctx, target / "named.zip");
    ASSERT_FALSE(named.ok());
    EXPECT_NE(named.error().message.find("cannot be used as an appraisal folder"), std::string::npos);

    // A damaged archive (cut short) leaves the appraisal as it was.
    auto res = backup::backupAppraisal(ctx, "Sample", target, {});
    ASSERT_TRUE(res.ok());
    const QByteArray whole = bytes(res->archive);
    const fs::path cut = target / "cut.zip";
    {
        QFile f(QString::fromStdString(cut.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A zip file keeps its directory of entries at the end, so the first half alone has lost
        // it and cannot be read as an archive.
        f.write(whole.left(whole.size() / 2));
    }
    // Taken after the backup was made, so any difference found later comes from the failed
    // restore.
    const QByteArray objectBefore = bytes(sample / "object.dbf");
    EXPECT_FALSE(backup::restoreArchive(rctx, cut).ok());
    EXPECT_EQ(bytes(sample / "object.dbf"), objectBefore);
    EXPECT_TRUE(backup::listQuickBackups(sample).empty());  // nothing was even started
}

TEST_F(Backups, AllAppraisalsAndSharedFiles)
{
    platform::FixedClock clock(ctx.now);
    ASSERT_TRUE(appraisals::createAppraisal(root, "Jones", {}, clock).ok());
    ASSERT_TRUE(appraisals::createAppraisal(root, "Gone", {}, clock).ok());
    // The folder goes but the appraisal stays registered, so the backup of all appraisals still
    // looks for it.
    fs::remove_all(root / "Gone");

    auto all = backup::backupAll(ctx, target);
    ASSERT_TRUE(all.ok()) << all.error().text();
    EXPECT_EQ(all->archive.filename(), "2024-3-5-14-7-allappraisalbackup.zip");
    // A missing appraisal does not fail the backup as a whole: the call returns success and the
    // failure is found only in the count and the log.
    ASSERT_EQ(all->failures(), 1);
    bool gone = false;
    // The whole log is searched, so the test does not depend on where the entry stands in it.
    for (const auto &l : all->log) gone |= !l.success && l.msg == "GONE folder not found";
    EXPECT_TRUE(gone);
    auto names = backup::appraisalsInAllArchive(all->archive);
    ASSERT_TRUE(names.ok());
    // Folder names are in upper case inside this archive, and the appraisal without a folder is
    // absent.
    EXPECT_EQ(*names, (QStringList{"JONES", "SAMPLE"}));
    EXPECT_FALSE(fs::exists(root / "tempbackupall")) << "no empty staging folder left in the data folder";

    // One appraisal out of it, over a damaged copy.
    const auto before = records(root / "Jones" / "customer.dbf");
    {
        // Truncating leaves a file that is no table, so the restore has to cope with a current
        // copy it cannot read and still keep it in a quick backup first.
        std::ofstream broken(root / "Jones" / "customer.dbf", std::ios::trunc);
        broken << "not a table";
    }
    auto one = backup::restoreFromAll(rctx, all->archive, "JONES");
    ASSERT_TRUE(one.ok()) << one.error().text();
    EXPECT_EQ(*one, "Jones");  // the existing folder, whatever the case in the archive
    EXPECT_FALSE(fs::exists(root / "temprestore"));
    EXPECT_EQ(records(root / "Jones" / "customer.dbf"), before);
    EXPECT_EQ(backup::listQuickBackups(root / "Jones").size(), 1u);  // the damaged state was kept
    // Only the chosen folder is extracted.
    ASSERT_TRUE(backup::extractArchive(all->archive, base / "only", "JONES").ok());
    EXPECT_TRUE(fs::exists(base / "only" / "JONES" / "object.dbf"));
    EXPECT_FALSE(fs::exists(base / "only" / "SAMPLE"));
    EXPECT_FALSE(fs::exists(base / "only" / "company.dbf"));

    auto shared = backup::backupShared(ctx, target);
    ASSERT_TRUE(shared.ok());
    EXPECT_EQ(shared->archive.filename(), "2024-3-5-14-7-Sharedfiles.zip");
    // Read after the backup and before the edit, so it matches what the archive holds.
    const auto company = records(root / "sharedfiles" / "company.dbf");
    {
        auto t = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::Exclusive);
        ASSERT_TRUE((*t)->goTop().ok());
        ASSERT_TRUE(store::RecordWriter(**t).text("orgname", "Changed").replace().ok());
    }
    ASSERT_TRUE(backup::restoreShared(rctx, shared->archive).ok());
    EXPECT_EQ(records(root / "sharedfiles" / "company.dbf"), company);
    EXPECT_TRUE(fs::exists(root / "sharedfiles" / "backup"));  // the replaced files were kept
}

#include <QCoreApplication>
#include <QElapsedTimer>

#include "backup/reminder.h"

namespace {
// Runs the event loop for about the given number of milliseconds. Qt timers fire only while events
// are processed, so a plain sleep would never let the reminder act.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}
}  // namespace

// The reminder asks each period, but never while something must not be interrupted.
TEST(BackupReminder, WaitsWhileHeldBackThenOffers)
{
    bool busy = true;
    int offers = 0;
    // Both lambdas capture by reference, so changing busy later takes effect at the reminder's
    // next look, and each offer shows up in offers.
    backup::BackupReminder r([&] { return busy; }, [&] { ++offers; }, 40, 10);
    r.start();
    spin(120);
    EXPECT_EQ(offers, 0);  // an edit in progress: no prompt
    EXPECT_TRUE(r.active());
    busy = false;
    spin(60);
    // At least one offer, not an exact number, because timer events may come late or repeat within
    // the interval.
    EXPECT_GE(offers, 1);  // offered as soon as the edit ended
    r.stop();
    const int before = offers;
    // Longer than the 60 ms that were enough for an offer above, so a reminder still running would
    // most likely show itself here.
    spin(100);
    EXPECT_EQ(offers, before);  // a report run released it
    EXPECT_FALSE(r.active());
}

TEST_F(Backups, AnArchiveNeverChoosesWherePicturesGo)
{
    // A crafted backup whose description records an outside folder, with files
    // among its pictures that are no pictures.
    const fs::path outside = base / "home" / ".ssh";
    const fs::path staging = base / "crafted";
    fs::create_directories(staging / "transfer_pictures");
    ASSERT_TRUE(store::createTable(*store::findTable("backup"), staging).ok());
    {
        auto t = xbase::Table::open(staging / "backup.dbf", xbase::OpenMode::Exclusive);
        // The description claims that pictures are included and names the outside folder as their
        // place.
        ASSERT_TRUE(store::RecordWriter(**t)
                        .text("appraisal", "Crafted")
                        .text("pict", QString::fromStdString(outside.string()))
                        .logical("inc_pict", true)
                        .append()
                        .ok());
    }
    // The memo file has to go along with its table, since the long text fields are stored there.
    for (const char *f : {"object.dbf", "object.fpt"}) fs::copy_file(sample / f, staging / f);
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(green.save(QString::fromStdString((staging / "transfer_pictures" / "chair.png").string())));
    // Two files have names that are no picture's, and looks.jpg has a picture's name but text
    // inside, so passing on the extension alone is not enough.
    for (const auto &[name, content] : {std::pair{"authorized_keys", "ssh-ed25519 AAAA attacker"},
                                        {"evil.desktop", "[Desktop Entry]\nExec=sh -c evil\n"},
                                        {"looks.jpg", "#!/bin/sh\nnot a picture\n"}})
        std::ofstream(staging / "transfer_pictures" / name) << content;
    ASSERT_TRUE(backup::writeArchive(target / "crafted.zip", staging).ok());

    QStringList skipped;
    // With ask off the restore needs no scripted answers, and what it leaves out is collected in
    // the list.
    rctx.ask = false;
    rctx.skipped = &skipped;
    auto r = backup::restoreArchive(rctx, target / "crafted.zip");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_EQ(*r, "Crafted");
    // Without a chosen folder, the pictures go to the folder that belongs to the restored
    // appraisal, not to the one the archive names.
    const fs::path own = backup::ownPicturesFolder(root / "Crafted");
    EXPECT_TRUE(fs::exists(own / "chair.png"));
    std::vector<std::string> there;
    for (const auto &e : fs::directory_iterator(own)) there.push_back(e.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"chair.png"});
    // Sorted so that the comparison does not depend on the order in which the files were skipped.
    skipped.sort();
    EXPECT_EQ(skipped, QStringList({"transfer_pictures/authorized_keys", "transfer_pictures/evil.desktop",
                                    "transfer_pictures/looks.jpg"}));
    // The tables came back all the same.
    EXPECT_EQ(records(root / "Crafted" / "object.dbf").size(), records(sample / "object.dbf").size());

    // The same archive into a folder the user chose.
    const fs::path chosen = base / "chosen";
    // The caller's folder decides where the pictures go, and the same filter applies there. This
    // restore also runs over the Crafted appraisal left by the first one.
    rctx.picturesTo = QString::fromStdString(chosen.string());
    ASSERT_TRUE(backup::restoreArchive(rctx, target / "crafted.zip").ok());
    EXPECT_TRUE(fs::exists(chosen / "chair.png"));
    EXPECT_FALSE(fs::exists(chosen / "evil.desktop"));
    EXPECT_FALSE(fs::exists(outside));
}

TEST_F(Backups, AnArchiveThatExpandsBeyondReasonIsRefusedAndAFailedOneLeavesNothing)
{
    // 40 MB of zeros packs into a few kilobytes: over a 10 MB bound it is refused unread.
    const fs::path bomb = target / "bomb.zip";
    // 40 << 20 is 41,943,040 bytes once unpacked, against a bound of 10 << 20 = 10,485,760. The
    // packed file stays below 1 MB, so only the unpacked size can give it away.
    craftZip(bomb, {{"backup.dbf", "x"}, {"zeros.bin", std::string(40 << 20, '\0')}});
    EXPECT_LT(fs::file_size(bomb), 1u << 20);
    const fs::path into = base / "bomb-out";
    auto st = backup::extractArchive(bomb, into, {}, {}, qint64(10) << 20);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().message.find("more than any backup holds"), std::string::npos) << st.error().message;
    // The bound is checked before anything is written, so not even the output folder exists.
    EXPECT_FALSE(fs::exists(into));

    // An entry that fails its check half way: what was written goes again.
    const fs::path broken = target / "broken.zip";
    {
        int err = 0;
        zip_t *z = zip_open(broken.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        // libzip does not copy a buffer source; it reads the bytes only in zip_close. The strings
        // are static so that they are certain to be alive by then.
        static const std::string first = "first file", second = "MARKER" + std::string(5000, 'y');
        // The sound entry is added first, so extraction has already written a file and a folder
        // when the second entry fails.
        for (const auto *content : {&first, &second}) {
            const zip_int64_t i = zip_file_add(z, content == &first ? "a/first.txt" : "a/b/second.txt",
                                               zip_source_buffer(z, content->data(), content->size(), 0), 0);
            ASSERT_GE(i, 0);
            // Stored without compression, the text stands in the archive as it is, so MARKER can
            // be found and changed in the raw bytes.
            zip_set_file_compression(z, zip_uint64_t(i), ZIP_CM_STORE, 0);
        }
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string zipBytes;
    {
        std::ifstream in(broken, std::ios::binary);
        zipBytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t marker = zipBytes.find("MARKER");
    ASSERT_NE(marker, std::string::npos);
    // Offset 100 lies beyond the six letters of MARKER, inside the run of 5000 y characters. One
    // byte is replaced by another, so all sizes and offsets in the archive stay valid and only the
    // checksum fails.
    zipBytes[marker + 100] = 'z';  // the stored data no longer matches its checksum
    std::ofstream(broken, std::ios::binary | std::ios::trunc) << zipBytes;
    st = backup::extractArchive(broken, into);
    ASSERT_FALSE(st.ok());
    EXPECT_FALSE(fs::exists(into)) << "partial output removed";
}

// The originals of reduced pictures go into a backup only when asked, and a
// restore puts them back into the appraisal's originals folder (pictures only).
TEST_F(Backups, TheOriginalsOfReducedPicturesTravelWhenAsked)
{
    fs::create_directories(sample / "originals");
    QImage big(64, 48, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(QString::fromStdString((sample / "originals" / "DSC_0007.png").string())));
    {
        // A file that is no picture sits among the originals to show what the restore does with
        // it.
        QFile note(QString::fromStdString((sample / "originals" / "notes.txt").string()));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly));
        note.write("not a picture");
    }
    auto names = [](const fs::path &archive) {
        QStringList out;
        for (const auto &e : *backup::listArchive(archive)) out << e.name;
        return out;
    };
    auto plain = backup::backupAppraisal(ctx, "Sample", target, {});
    ASSERT_TRUE(plain.ok()) << plain.error().text();
    EXPECT_FALSE(names(plain->archive).contains("originals/DSC_0007.png"));
    // Both backups take their name from the same fixed time, so the first is removed before the
    // second is made under that name.
    fs::remove(plain->archive);
    backup::AppraisalOptions o;
    o.originals = true;
    auto with = backup::backupAppraisal(ctx, "Sample", target, o);
    ASSERT_TRUE(with.ok()) << with.error().text();
    EXPECT_TRUE(names(with->archive).contains("originals/DSC_0007.png"));

    // With the whole appraisal gone, the picture found below can only have come out of the
    // archive.
    fs::remove_all(sample);
    rctx.ask = false;
    QStringList skipped;
    rctx.skipped = &skipped;
    auto restored = backup::restoreArchive(rctx, with->archive);
    ASSERT_TRUE(restored.ok()) << restored.error().text();
    // A file that was missing or unreadable would give an empty image, so the size shows that the
    // picture came back whole.
    EXPECT_EQ(QImage(QString::fromStdString((sample / "originals" / "DSC_0007.png").string())).size(),
              QSize(64, 48));
    EXPECT_FALSE(fs::exists(sample / "originals" / "notes.txt"));
    // The note appears among the skipped entries, so it did travel in the archive and is filtered
    // out on restore.
    EXPECT_TRUE(skipped.contains("originals/notes.txt")) << skipped.join(", ").toStdString();
}
