/*
 * Brings quick backups and archives back into the data folder. An archive is unpacked into a
 * staging folder, its description and tables are checked, the present files are kept aside, and
 * only then do the new files go in, through temporary names. Restoring an appraisal also mends its
 * structure and indexes, and an archive of a single appraisal can bring pictures, whose copies the
 * records are then pointed at. Failures up to the swap end the restore with an error; what fails
 * after it is collected as a list of problems, because the appraisal already stands.
 */
#include "backup/restore.h"

#include "backup/staging.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <map>

#include "appraisals/create.h"
#include "appraisals/list.h"
#include "backup/backup.h"
#include "backup/zip.h"
#include "images/images.h"
#include "repair/reindex.h"
#include "repair/structure.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace backup {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;

namespace {

QString qs(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

// An entry must be one name directly under the backup folder. A separator or ".." could lead out
// of it, and an empty entry would mean the backup folder itself.
bool plainEntry(const QString &entry)
{
    return !entry.isEmpty() && entry != QLatin1String(".") && entry != QLatin1String("..") &&
           !entry.contains(QLatin1Char('/')) && !entry.contains(QLatin1Char('\\'));
}

}  // namespace

// Every table in the folder opens and verifies; the first problem otherwise.
Status verifyTables(const fs::path &folder)
{
    // A folder without tables passes, so the callers first look for the table they cannot do
    // without: object for an appraisal, company for the shared files.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        if (!e.is_regular_file()) continue;
        // Compared in lower case, so a table archived as OBJECT.DBF is checked as well.
        const std::string ext = xbase::lower(e.path().extension().string());
        if (ext != ".dbf") continue;
        auto t = xbase::Table::open(e.path(), xbase::OpenMode::ReadOnly, false);
        if (!t)
            return failure(t.error().code,
                           QStringLiteral("The backup's table %1 cannot be read, nothing was restored: %2")
                               .arg(qs(e.path().filename()), QString::fromStdString(t.error().text())));
        // A missing or stale index is rebuilt after the restore; the records must be sound.
        auto problems = (*t)->verify();
        // The filter goes by wording: a problem whose text contains "index" is dropped. A change
        // to the messages of verify() can therefore change what stops a restore.
        std::erase_if(problems, [](const std::string &p) { return p.find("index") != std::string::npos; });
        if (!problems.empty())
            return failure(Err::TableCorrupt,
                           QStringLiteral("The backup's table %1 is damaged, nothing was restored: %2")
                               .arg(qs(e.path().filename()), QString::fromStdString(problems.front())));
    }
    return {};
}

// Copies each file next to its destination under a temporary name, then renames
// them all into place: a failure while copying leaves every destination as it was.
Status swapIn(const std::vector<std::pair<fs::path, fs::path>> &files)
{
    std::error_code ec;
    std::vector<fs::path> temps;
    auto undo = [&] {
        std::error_code e2;
        // Temporaries that were already renamed are no longer there under these names; removing a
        // missing file is no error, so the whole list can be walked.
        for (const auto &t : temps) fs::remove(t, e2);
    };
    for (const auto &[from, to] : files) {
        fs::create_directories(to.parent_path(), ec);
        // The temporary lies in the destination's own folder, so the later rename stays on one
        // file system and needs no second copy. For object.dbf it is .object.dbf.restoring, and
        // one left by an interrupted run is overwritten.
        const fs::path tmp = to.parent_path() / ("." + to.filename().string() + ".restoring");
        fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            undo();
            return failure(Err::WriteFailed,
                           QStringLiteral("%1 could not be restored (%2); nothing was changed")
                               .arg(qs(to.filename()), QString::fromStdString(ec.message())));
        }
        // Pushed in the order of files, so temps[i] belongs to files[i] in the rename loop.
        temps.push_back(tmp);
    }
    // Destinations change only from here on, one by one. If a rename fails, undo() clears the
    // temporaries still waiting, while files already renamed keep their new contents.
    for (std::size_t i = 0; i < files.size(); ++i) {
        fs::rename(temps[i], files[i].second, ec);
        if (ec) {
            undo();
            return failure(Err::WriteFailed,
                           QStringLiteral("%1 could not be put in place: %2")
                               .arg(qs(files[i].second), QString::fromStdString(ec.message())));
        }
    }
    return {};
}

// The appraisal as it is, kept in a quick backup before anything replaces it.
Result<fs::path> keepAsItIs(const fs::path &folder, const QDateTime &now)
{
    std::error_code ec;
    // No object table means there is no appraisal to keep; the empty path reports that as success.
    if (!fs::exists(store::tablePath(folder, "object"), ec)) return fs::path();
    // A quick backup is named by the second, so a name already taken is met by trying the next
    // second, up to nine seconds ahead. Any other error ends the loop at once, and the callers
    // then stop before replacing anything.
    for (int s = 0; s < 10; ++s) {
        auto made = quickBackup(folder, now.addSecs(s), QuickFiles::AllFiles);
        if (made) return *made;
        if (made.error().code != Err::FileExists) return made.error();
    }
    return failure(Err::FileExists,
                   QStringLiteral("The appraisal could not be backed up before the restore"));
}

// A name already in the register, in whatever case, keeps its row untouched, description included.
// Only a name not found there gets a new row, shown and included from the start.
Status addRegisterRow(const fs::path &root, const QString &name, const QString &description,
                      const QDateTime &now)
{
    auto reg = appraisals::readRegister(root);
    if (!reg) return reg.error();
    for (const auto &row : *reg)
        if (row.name.trimmed().compare(name, Qt::CaseInsensitive) == 0) return {};
    auto t = xbase::Table::open(store::tablePath(root / "sharedfiles", "database"), xbase::OpenMode::Shared);
    if (!t) return t.error();
    return store::RecordWriter(**t)
        .text("database", name)
        .text("descript", description)
        .logical("show", true)
        .logical("include", true)
        .dateTime("lastopen", now)
        .append();
}

// A file name not yet used in the folder (or the same picture already there).
static fs::path freeName(const fs::path &folder, const fs::path &source, const QString &name)
{
    QString candidate = name;
    for (int n = 2;; ++n) {
        const fs::path target = folder / candidate.toStdString();
        std::error_code ec;
        if (!fs::exists(target, ec)) return target;
        // Sizes are compared first, so both files are read whole into memory only when they can be
        // equal.
        if (fs::file_size(target, ec) == fs::file_size(source, ec)) {
            QFile a(qs(target)), b(qs(source));
            if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll())
                return target;
        }
        // Numbered from the original name each time, not from the last candidate: the tries run
        // name, name with 2, name with 3, until one is free or holds the same picture.
        candidate = numberedName(name, n);
    }
}

// Copies one picture folder of an archive into `into`; the new path of every
// original path (from the archive's list) and of every file name.
QString Relink::find(const QString &stored) const
{
    // The full original path decides first, because pictures from different folders can share a
    // file name. The bare name, in lower case as copyPictures() stores it, is the fallback. An
    // empty result means no copy is known, and relinkField() then leaves the field alone.
    auto a = byOriginal.find(stored.trimmed());
    if (a != byOriginal.end()) return a->second;
    auto b = byName.find(images::fileNamePart(stored).toLower());
    return b == byName.end() ? QString() : b->second;
}

Result<Relink> copyPictures(const fs::path &from, const fs::path &into)
{
    Relink r;
    std::error_code ec;
    std::map<QString, QString> archiveToOriginal;
    // Each line of the list holds the name in the archive, a tab and the original path. A line
    // without a tab, or with nothing before it, is passed over. Without a list the map stays empty
    // and the pictures are matched by name alone.
    QFile list(qs(from / kPictureList));
    if (list.open(QIODevice::ReadOnly)) {
        QTextStream in(&list);
        in.setEncoding(QStringConverter::Utf8);
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const int tab = line.indexOf(QLatin1Char('\t'));
            if (tab > 0) archiveToOriginal[line.left(tab)] = line.mid(tab + 1);
        }
    }
    for (const auto &e : fs::directory_iterator(from, ec)) {
        // The list itself is no picture; without this test it would be reported to the user as a
        // skipped file.
        if (!e.is_regular_file() || e.path().filename() == kPictureList) continue;
        const QString name = qs(e.path().filename());
        // Only pictures are written from a picture folder: nothing else an
        // archive carries there lands on the user's disk.
        if (!isRestorablePicture(e.path())) {
            r.skipped << name;
            continue;
        }
        const fs::path target = freeName(into, e.path(), name);
        // When freeName() returns a path that exists, the same picture is already there. Nothing
        // is copied, but the picture still counts and is still entered for relinking.
        if (!fs::exists(target, ec)) fs::copy_file(e.path(), target, ec);
        if (ec)
            return failure(Err::WriteFailed,
                           QStringLiteral("The picture %1 could not be restored").arg(name));
        ++r.copied;
        const QString now = qs(target);
        auto orig = archiveToOriginal.find(name);
        // Example: photo2.jpg in the archive is listed as coming from D:\a\photo.jpg. A record
        // holding that path finds the copy, but photo2.jpg is not entered by name, because a
        // record naming photo2.jpg may mean another picture.
        if (orig != archiveToOriginal.end()) r.byOriginal[orig->second] = now;
        // A name listed for another original keeps its own; an unlisted one goes by name.
        if (orig == archiveToOriginal.end() ||
            images::fileNamePart(orig->second).compare(name, Qt::CaseInsensitive) == 0)
            r.byName.emplace(name.toLower(), now);
    }
    return r;
}

Status relinkField(const fs::path &folder, const char *table, const std::vector<std::string> &fields,
                   const Relink &r)
{
    auto t = xbase::Table::open(store::tablePath(folder, table), xbase::OpenMode::Exclusive);
    if (!t) return {};
    xbase::Table &tab = **t;
    // Record numbers start at 1, so the last record is recordCount() itself.
    for (std::uint32_t rec = 1; rec <= tab.recordCount(); ++rec) {
        XB_TRY(tab.go(rec));
        store::RecordReader rd(tab);
        store::RecordWriter w(tab);
        bool any = false;
        for (const std::string &f : fields) {
            // Fields this table does not have are passed over rather than treated as an error.
            if (tab.fieldIndex(f) < 0) continue;
            const QString v = rd.text(f).value_or({}).trimmed();
            if (v.isEmpty()) continue;
            const QString now = r.find(v);
            // A path without a known copy stays as it was, and one that already points at the copy
            // is not written again.
            if (!now.isEmpty() && now != v) {
                w.text(f, now);
                any = true;
            }
        }
        // The changed fields of a record go out in one write; a record with none is not written at
        // all.
        if (any) XB_TRY(w.replace());
    }
    return {};
}

// Every record of the preferences gets the folder, not just the first. If the table does not open,
// the step ends without a change.
Status setPictureFolder(const fs::path &folder, const QString &pictures)
{
    auto prefs = xbase::Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::Exclusive);
    if (!prefs) return {};
    for (std::uint32_t r = 1; r <= (*prefs)->recordCount(); ++r) {
        XB_TRY((*prefs)->go(r));
        XB_TRY(store::RecordWriter(**prefs).text("img_loc", pictures).replace());
    }
    return {};
}

namespace {

// The picture folders of an extracted archive copied into `into`, and the
// restored appraisal's records pointed at the copies. Without object pictures
// nothing is restored.
Status restorePictures(const fs::path &staging, const fs::path &into, const fs::path &appraisal,
                       QStringList *skipped)
{
    std::error_code ec;
    const fs::path objectPics = staging / "transfer_pictures";
    if (!fs::exists(objectPics, ec) || fs::is_empty(objectPics, ec)) return {};
    // Each row ties a picture folder of the archive to the table, and the fields in it, that hold
    // the paths of its pictures. A new kind of picture needs a row here, or its records are never
    // pointed at the copies.
    const struct {
        const char *folder, *table;
        std::vector<std::string> fields;
    } kSets[] = {
        {"transfer_pictures", "object", {"image1", "image2", "image3", "image4", "image5", "image6"}},
        {"comparable_pictures", "comparable", {"image"}},
        {"appraisal_pictures", "appraisalimages", {"image_loc"}},
        {"addendum_pictures", "addendumimages", {"image_loc"}}};
    for (const auto &s : kSets) {
        if (!fs::exists(staging / s.folder, ec)) continue;
        // Each folder gets its own Relink, though all copies land in one place. If an object and a
        // comparable both have a different photo.jpg, the second copy gets a numbered name, and
        // only the comparable records are pointed at it.
        auto relink = copyPictures(staging / s.folder, into);
        if (!relink) return relink.error();
        if (skipped)
            for (const QString &n : relink->skipped)
                *skipped << QStringLiteral("%1/%2").arg(QLatin1String(s.folder), n);
        XB_TRY(relinkField(appraisal, s.table, s.fields, *relink));
    }
    return {};
}

// Tells the user which files of an archive were left out.
void reportSkipped(const RestoreContext &c, const QStringList &skipped)
{
    if (skipped.isEmpty()) return;
    // A caller that passed a list gets the names in any case; the message below is only for runs
    // that put questions to the user.
    if (c.skipped) *c.skipped << skipped;
    if (c.ui && c.ask)
        c.ui->info(QStringLiteral(
                       "These files in the backup are not pictures or tables of an appraisal and were not "
                       "restored:\n%1")
                       .arg(skipped.join(QLatin1Char('\n'))),
                   QStringLiteral("Files not restored"));
}

// The files of an archived appraisal folder that may go into the appraisal:
// its tables, and pictures kept beside them; anything else is left out and named.
std::vector<std::pair<fs::path, fs::path>> appraisalFiles(const fs::path &from, const fs::path &to,
                                                          QStringList &skipped)
{
    // The returned pairs are source and destination, as swapIn() takes them. Nothing is copied
    // here, so the whole list is settled before the first file is written.
    std::vector<std::pair<fs::path, fs::path>> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(from, ec)) {
        if (!e.is_regular_file()) continue;
        const QString name = qs(e.path().filename());
        // A file counts as a table only if its name is among those tableFiles() gives for a table
        // that lives in an appraisal. A readme.txt is neither that nor a picture, so it ends up in
        // skipped.
        bool table = false;
        for (const auto &def : store::catalogue()) {
            if (def.home != store::Home::Appraisal) continue;
            for (const fs::path &f : store::tableFiles(from, def.name))
                table |= f.filename() == e.path().filename();
        }
        if (table || isRestorablePicture(e.path()))
            out.emplace_back(e.path(), to / e.path().filename());
        else
            skipped << name;
    }
    return out;
}

// Takes every regular file without the filter of appraisalFiles(), since a quick backup comes from
// the appraisal's own backup folder. Subfolders are not followed.
std::vector<std::pair<fs::path, fs::path>> allFiles(const fs::path &from, const fs::path &to)
{
    std::vector<std::pair<fs::path, fs::path>> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(from, ec))
        if (e.is_regular_file()) out.emplace_back(e.path(), to / e.path().filename());
    return out;
}

Status remember(const RestoreContext &c, const QString &name)
{
    if (!c.rememberAsLast) return {};
    return appraisals::rememberLastAppraisal(c.root, name, c.multi, c.login);
}

}  // namespace

std::vector<QuickBackupEntry> listQuickBackups(const fs::path &appraisalFolder)
{
    std::vector<QuickBackupEntry> out;
    std::error_code ec;
    // With no backup folder the iterator starts at its end, and the list comes back empty.
    for (const auto &e : fs::directory_iterator(appraisalFolder / "backup", ec)) {
        QuickBackupEntry b;
        b.name = qs(e.path().filename());
        // "Backup Created yyyymmdd-sssss": the date at 16-23, the seconds at 25-29.
        const QString n = b.name;
        if (n.size() >= 29) {
            // Positions in the code count from 0: "Backup Created " takes 0 to 14, the year starts
            // at 15, the month at 19, the day at 21, and the seconds at 24 after the hyphen.
            // Shorter names are listed without date and time.
            b.date = n.mid(19, 2) + QLatin1Char('/') + n.mid(21, 2) + QLatin1Char('/') + n.mid(15, 4);
            // The five digits are seconds since midnight. 36125 gives 10 hours, 2 minutes and 5
            // seconds, shown as 10:02:05.
            const int secs = n.mid(24, 5).toInt();
            b.time = QStringLiteral("%1:%2:%3")
                         .arg(secs / 3600, 2, 10, QLatin1Char('0'))
                         .arg(secs / 60 % 60, 2, 10, QLatin1Char('0'))
                         .arg(secs % 60, 2, 10, QLatin1Char('0'));
        }
        out.push_back(b);
    }
    // Comparing as text is enough, because year, month, day and seconds follow each other at fixed
    // width. A name of 15 characters or fewer compares as empty and sorts to the end.
    std::sort(out.begin(), out.end(), [](const QuickBackupEntry &a, const QuickBackupEntry &b) {
        // Newest first: by the date and seconds in the name; others last.
        return a.name.mid(15) > b.name.mid(15);
    });
    return out;
}

namespace {

// What a restore that stands could not do afterwards: collected when the
// caller asked for it, else shown.
void reportLate(const RestoreContext &c, const QString &done, const QStringList &problems)
{
    if (problems.isEmpty()) return;
    if (c.problems) {
        *c.problems << problems;
        return;
    }
    if (c.ui) c.ui->message(lateProblemsMessage(done, problems));
}

}  // namespace

Status restoreQuickBackup(const RestoreContext &c, const QString &appraisal, const QString &entry)
{
    const fs::path folder = store::appraisalFolder(c.root, appraisal);
    // Tested before the entry becomes part of a path.
    if (!plainEntry(entry)) return failure(Err::FileNotFound, kNoBackupFiles);
    const fs::path from = folder / "backup" / entry.toStdString();
    std::error_code ec;
    if (!fs::exists(store::tablePath(from, "object"), ec)) return failure(Err::FileNotFound, kNoBackupFiles);
    // The lock test and the check of the backup's tables come before keepAsItIs(), so a refused
    // restore does not leave another quick backup behind.
    if (!lockTest(folder)) return failure(Err::AccessDenied, kLockMessage);
    XB_TRY(verifyTables(from));
    // Must come before swapIn(), which replaces the very files this keeps.
    XB_TRY(keepAsItIs(folder, c.now));
    XB_TRY(swapIn(allFiles(from, folder)));
    // The backup may hold an older layout or stale indexes, so it is mended once in place.
    // Problems found here are reported, but the restore still counts as done.
    reportLate(c, QStringLiteral("Restored"), mendAppraisal(folder, c.now.date(), c.multi));
    return {};
}

Status deleteQuickBackup(const fs::path &appraisalFolder, const QString &entry)
{
    const fs::path p = appraisalFolder / "backup" / entry.toStdString();
    std::error_code ec;
    // The deletion below takes everything under the path. An empty entry would mean all quick
    // backups and ".." the appraisal itself, so plainEntry() has to pass first.
    if (!plainEntry(entry) || !fs::exists(p, ec))
        return failure(Err::FileNotFound, QStringLiteral("Backup not found..."));
    fs::remove_all(p, ec);
    if (ec)
        return failure(
            Err::WriteFailed,
            QStringLiteral("The backup could not be deleted: %1").arg(QString::fromStdString(ec.message())));
    return {};
}

Result<QString> restoreArchive(const RestoreContext &c, const fs::path &archive)
{
    platform::Ui *ui = c.ui;
    Staging staging(c.root / "temprestore");
    if (!staging.ok())
        return failure(Err::WriteFailed, QStringLiteral("The folder for the restore cannot be created"));
    if (ui) ui->notice(QStringLiteral("Deleting any previous backup files in this folder....."), 0.3);
    XB_TRY(extractArchive(archive, staging.path));
    if (ui) ui->notice(QStringLiteral("Backup Set File Unzipped......"), 0.25);
    if (ui) ui->notice(QStringLiteral("Checking integrity of backup files......."), 0.3);
    std::error_code ec;
    // An archive of a single appraisal is known by backup.dbf, which also names the appraisal to
    // restore.
    if (!fs::exists(staging.path / "backup.dbf", ec)) return failure(Err::NotATable, kNotValid);

    ArchiveInfo info;
    {
        // The inner block closes backup.dbf before verifyTables() opens the tables of the staging
        // folder, this one included.
        auto t = xbase::Table::open(staging.path / "backup.dbf", xbase::OpenMode::ReadOnly, false);
        if (!t || !store::onFirstRecord(t->get())) return failure(Err::NotATable, kNotValid);
        store::RecordReader r(**t);
        info.appraisal = r.text("appraisal").value_or({}).trimmed();
        info.description = r.text("desc").value_or({}).trimmed();
        info.date = r.date("date").value_or(QDate());
        info.pictures = r.text("pict").value_or({}).trimmed();
        // Archives made before the switch existed hold pictures.
        info.includesPictures = (*t)->fieldIndex("inc_pict") < 0 || r.logical("inc_pict").value_or(false);
    }
    // The name becomes a folder: it is held to the rules of a new appraisal's name.
    if (!appraisals::isFolderName(info.appraisal))
        return failure(
            Err::InvalidArgument,
            QStringLiteral(
                "The backup names the appraisal \"%1\", which cannot be used as an appraisal folder; "
                "nothing was restored.")
                .arg(info.appraisal));
    if (!fs::exists(staging.path / "object.dbf", ec)) return failure(Err::FileNotFound, kNoBackupFiles);
    // A refusal is not a failure: it returns an empty name, which callers must tell apart from a
    // restored one. Nothing outside the staging folder has changed yet.
    if (c.ask && ui &&
        !ui->ask(
            QStringLiteral(
                "This is a backup of the %1 appraisal created on %2.  If this appraisal exists it will be "
                "overwritten with this backup.  If the appraisal does not exist, it will be created "
                "and restored. Do you want to continue?")
                .arg(info.appraisal, info.date.toString(QStringLiteral("MM/dd/yyyy"))),
            QStringLiteral("Do you want to restore?")))
        return QString();
    // The last check of the archive itself; from here on the data folder is touched.
    XB_TRY(verifyTables(staging.path));

    if (ui) ui->notice(QStringLiteral("Checking to see if the appraisal already exists......."), 0.3);
    fs::path folder = store::appraisalFolder(c.root, info.appraisal);
    if (!fs::exists(folder, ec)) folder = c.root / info.appraisal.toStdString();
    // The name is read back from the folder, so the register, the messages and the last appraisal
    // follow the folder on disk if its spelling differs from the archive's.
    const QString name = qs(folder.filename());
    // Only a folder with an object table holds an appraisal that must be free and kept first; a
    // new or empty folder goes straight on.
    if (fs::exists(store::tablePath(folder, "object"), ec)) {
        if (!lockTest(folder)) return failure(Err::AccessDenied, kLockMessage);
        XB_TRY(keepAsItIs(folder, c.now));
    }
    // A folder that already exists is no error here.
    fs::create_directories(folder, ec);
    if (ec)
        return failure(Err::WriteFailed,
                       QStringLiteral("The appraisal folder cannot be created: %1").arg(qs(folder)));
    // Done before the swap, so if the register cannot be written no table of the appraisal has
    // been replaced.
    XB_TRY(addRegisterRow(c.root, name, info.description, c.now));

    if (ui) ui->notice(QStringLiteral("Restoring backup for %1 appraisal.....").arg(name), 0.5);
    // Every table of the appraisal the archive holds; the chapter list goes to the shared files.
    std::vector<std::pair<fs::path, fs::path>> files;
    // The walk starts from the catalogue, not from the staging folder, so a file that belongs to
    // no known table stays behind.
    for (const auto &def : store::catalogue()) {
        if (def.home != store::Home::Appraisal) continue;
        for (const fs::path &f : store::tableFiles(staging.path, def.name))
            files.emplace_back(f, folder / f.filename());
    }
    // Goes through the same swapIn() as the appraisal's tables, so a failed copy leaves both
    // folders as they were.
    for (const fs::path &f : store::tableFiles(staging.path, "chapter"))
        files.emplace_back(f, c.root / "sharedfiles" / f.filename());
    XB_TRY(swapIn(files));
    // The tables now stand, so later failures go into late and the name is still returned. Mending
    // comes before the pictures, so that the paths are written into tables of the current layout.
    QStringList late = mendAppraisal(folder, c.now.date(), c.multi);

    // The pictures, into a folder the user chooses.
    // The folder the archive recorded is at most a suggestion: pictures go only
    // where the user chose, or into the appraisal's own pictures folder.
    QString pictureFolder;
    QStringList skipped;
    if (info.includesPictures && !c.ask) {
        // A run without questions uses the folder its caller gave, or else the pictures folder
        // inside the appraisal; the folder recorded in the archive is not used.
        pictureFolder = c.picturesTo.isEmpty() ? qs(ownPicturesFolder(folder)) : c.picturesTo;
        const fs::path into = fs::path(pictureFolder.toStdString());
        fs::create_directories(into, ec);
        if (auto st = restorePictures(staging.path, into, folder, &skipped); !st)
            late << QStringLiteral("the pictures could not be restored: %1")
                        .arg(QString::fromStdString(st.error().message));
    } else if (info.includesPictures && ui) {
        if (info.pictures.isEmpty()) {
            ui->notice(
                QStringLiteral("No object, comparable, more, or addendum pictures found in this backup....."),
                1);
        } else {
            ui->notice(QStringLiteral("Beginning processing of any pictures....."), 0.5);
            ui->info(QStringLiteral("Next you can select the folder to place the pictures in"),
                     QStringLiteral("Select Folder for Pictures"));
            auto chosen = ui->folder(
                QStringLiteral("Locate or create the folder where you wish to place the images..."),
                info.pictures);
            bool go = false;
            // No choice and a blank choice are treated alike: go stays false and the restore
            // carries on without pictures.
            if (!chosen || chosen->trimmed().isEmpty()) {
                ui->info(QStringLiteral("A folder was not selected, Try Again"),
                         QStringLiteral("No Folder Selected for Pictures"));
            } else {
                go = ui->message(
                         {QStringLiteral(
                              "You have chosen to put the pictures in the %1 folder.\nClick OK to continue "
                              "or Cancel to start over")
                              .arg(*chosen),
                          QStringLiteral("Confirm Picture Folder"), platform::Icon::Question,
                          platform::Buttons::OkCancel, 0, 0}) == platform::Answer::Ok;
            }
            if (!go) {
                ui->info(QStringLiteral("Picture retrieval was cancelled. Restore will continue."),
                         QStringLiteral("Picture retrieval cancelled"));
            } else {
                // Set only after the user confirmed, because a filled pictureFolder is what later
                // writes the folder into the preferences. That happens even if the archive turns
                // out to hold no object pictures.
                pictureFolder = *chosen;
                const fs::path into = fs::path(chosen->toStdString());
                fs::create_directories(into, ec);
                ui->notice(QStringLiteral("Checking to see how many pictures are in this backup......."),
                           0.3);
                const fs::path objectPics = staging.path / "transfer_pictures";
                // The same test restorePictures() makes for itself. It is repeated so that the
                // user hears that there were none, instead of that they were relinked.
                const bool anyObjectPictures = fs::exists(objectPics, ec) && !fs::is_empty(objectPics, ec);
                if (!anyObjectPictures) {
                    ui->notice(QStringLiteral("No picture files found in this backup....."), 1);
                } else {
                    if (auto st = restorePictures(staging.path, into, folder, &skipped); !st)
                        late << QStringLiteral("the pictures could not be restored: %1")
                                    .arg(QString::fromStdString(st.error().message));
                    else
                        ui->notice(
                            QStringLiteral("Object, comparable, more, and addendum pictures relinked..."), 1);
                }
            }
        }
    }
    // The originals of reduced pictures, when the backup carries them: pictures only.
    if (fs::is_directory(staging.path / kOriginalsFolder, ec)) {
        fs::create_directories(folder / kOriginalsFolder, ec);
        // Of the result only the skipped names are used: no record is pointed at the originals.
        auto kept = copyPictures(staging.path / kOriginalsFolder, folder / kOriginalsFolder);
        if (!kept)
            late << QStringLiteral("the originals of reduced pictures could not be restored: %1")
                        .arg(QString::fromStdString(kept.error().message));
        else
            for (const QString &n : kept->skipped)
                skipped << QStringLiteral("%1/%2").arg(QLatin1String(kOriginalsFolder), n);
    }
    // Still empty when the archive brings no pictures or the user declined; the preferences then
    // keep the folder that came with the restored tables.
    if (!pictureFolder.isEmpty())
        if (auto st = setPictureFolder(folder, pictureFolder); !st)
            late << QStringLiteral("the appraisal could not be told where its pictures are: %1")
                        .arg(QString::fromStdString(st.error().message));
    // Reported once, after both the pictures and the originals have added their names.
    reportSkipped(c, skipped);
    if (auto st = remember(c, name); !st)
        late << QStringLiteral("it could not be remembered as the last appraisal: %1")
                    .arg(QString::fromStdString(st.error().message));
    // The closing notice is held back when there are problems, so that reportLate() has the last
    // word.
    if (ui && late.isEmpty()) ui->notice(QStringLiteral("Backup restored for %1 appraisal....").arg(name), 1);
    reportLate(c, QStringLiteral("Restored"), late);
    return name;
}

// Works from the archive's listing alone, without unpacking anything.
Result<QStringList> appraisalsInAllArchive(const fs::path &archive)
{
    auto entries = listArchive(archive);
    if (!entries) return entries.error();
    bool described = false;
    QStringList names;
    for (const auto &e : *entries) {
        QString n = e.name;
        // Entry names may be written with backslashes; turned round, one search for a slash serves
        // both forms.
        n.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (n.compare(QLatin1String("backupall.dbf"), Qt::CaseInsensitive) == 0) described = true;
        // The part before the first slash is the folder: Elm/object.dbf gives Elm. Files at the
        // top level, such as backupall.dbf, have no slash and name no appraisal.
        const int slash = n.indexOf(QLatin1Char('/'));
        if (slash <= 0) continue;
        const QString folder = n.left(slash);
        if (appraisals::isFolderName(folder) && !names.contains(folder)) names << folder;
    }
    // Judged only after the whole listing, because backupall.dbf may stand anywhere in it.
    if (!described) return failure(Err::NotATable, kNotAllBackup);
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Puts no question before overwriting, unlike restoreArchive(): a caller that wants the user's
// consent must get it first.
Result<QString> restoreFromAll(const RestoreContext &c, const fs::path &archive, const QString &name)
{
    auto names = appraisalsInAllArchive(archive);
    if (!names) return names.error();
    // The name becomes a folder both in staging and in the data folder, so it must be a valid
    // folder name and one the archive really lists.
    if (!appraisals::isFolderName(name) || !names->contains(name))
        return failure(Err::FileNotFound, QStringLiteral("The backup holds no appraisal named %1").arg(name));
    Staging staging(c.root / "temprestore");
    if (!staging.ok())
        return failure(Err::WriteFailed, QStringLiteral("The folder for the restore cannot be created"));
    XB_TRY(extractArchive(archive, staging.path, name));
    const fs::path from = staging.path / name.toStdString();
    std::error_code ec;
    if (!fs::exists(store::tablePath(from, "object"), ec)) return failure(Err::FileNotFound, kNoBackupFiles);
    XB_TRY(verifyTables(from));
    fs::path folder = store::appraisalFolder(c.root, name);
    if (!fs::exists(folder, ec)) folder = c.root / name.toStdString();
    const QString folderName = qs(folder.filename());
    // As in restoreArchive(), an existing appraisal must be free and is kept before anything
    // replaces it.
    if (fs::exists(store::tablePath(folder, "object"), ec)) {
        if (!lockTest(folder)) return failure(Err::AccessDenied, kLockMessage);
        XB_TRY(keepAsItIs(folder, c.now));
    }
    fs::create_directories(folder, ec);
    // No description is at hand here, so a new row gets an empty one; an existing row keeps its
    // own.
    XB_TRY(addRegisterRow(c.root, folderName, {}, c.now));
    QStringList skipped;
    // The archived folder can hold pictures beside its tables, so the files are chosen one by one.
    // The names left out are gathered now but shown only once the swap has succeeded.
    XB_TRY(swapIn(appraisalFiles(from, folder, skipped)));
    QStringList late = mendAppraisal(folder, c.now.date(), c.multi);
    reportSkipped(c, skipped);
    if (auto st = remember(c, folderName); !st)
        late << QStringLiteral("it could not be remembered as the last appraisal: %1")
                    .arg(QString::fromStdString(st.error().message));
    reportLate(c, QStringLiteral("Restored"), late);
    return folderName;
}

Status restoreShared(const RestoreContext &c, const fs::path &archive)
{
    Staging staging(c.root / "temprestore");
    if (!staging.ok())
        return failure(Err::WriteFailed, QStringLiteral("The folder for the restore cannot be created"));
    XB_TRY(extractArchive(archive, staging.path));
    std::error_code ec;
    // The shared files can come from any of the three kinds of archive, as long as company.dbf is
    // there as well.
    const bool described = fs::exists(staging.path / "backupshared.dbf", ec) ||
                           fs::exists(staging.path / "backupall.dbf", ec) ||
                           fs::exists(staging.path / "backup.dbf", ec);
    if (!described || !fs::exists(staging.path / "company.dbf", ec))
        return failure(Err::NotATable, kNotValid);
    XB_TRY(verifyTables(staging.path));
    // The shared files as they are, kept aside first.
    const fs::path shared = c.root / "sharedfiles";
    const fs::path aside = shared / "backup" / quickBackupName(c.now).toStdString();
    fs::create_directories(aside, ec);
    // Only regular files are copied, so the backup folder inside the shared files is not copied
    // into itself. One failed copy ends the restore while the shared files are still unchanged.
    for (const auto &e : fs::directory_iterator(shared, ec))
        if (e.is_regular_file()) {
            std::error_code cec;
            fs::copy_file(e.path(), aside / e.path().filename(), fs::copy_options::overwrite_existing, cec);
            if (cec)
                return failure(Err::WriteFailed,
                               QStringLiteral("The shared files could not be kept aside before the restore"));
        }
    std::vector<std::pair<fs::path, fs::path>> files;
    for (const auto &def : store::catalogue()) {
        // Only tables that live in the shared files are taken; tables of an appraisal in the same
        // archive are left alone.
        if (def.home != store::Home::Shared && def.home != store::Home::SharedAndTemplate) continue;
        for (const fs::path &f : store::tableFiles(staging.path, def.name))
            files.emplace_back(f, shared / f.filename());
    }
    return swapIn(files);
}

fs::path ownPicturesFolder(const fs::path &appraisalFolder)
{
    return appraisalFolder / "pictures";
}

// Both tests must pass, and the second runs only on files the first accepts. copyPictures() and
// appraisalFiles() both decide by this what they may bring in.
bool isRestorablePicture(const fs::path &file)
{
    const QString path = qs(file);
    return images::isPictureFile(path) && images::readablePicture(path);
}

platform::Message lateProblemsMessage(const QString &done, const QStringList &problems)
{
    // The parts are joined into one sentence: "Restored" with two problems reads "Restored; first
    // problem; second problem".
    return {done + QStringLiteral("; ") + problems.join(QStringLiteral("; ")),
            QStringLiteral("Restored, with problems"),
            platform::Icon::Exclamation,
            platform::Buttons::Ok,
            0,
            0};
}

QStringList mendAppraisal(const fs::path &folder, const QDate &today, bool multi)
{
    // The restored appraisal (and the template and shared tables with it)
    // brought to the current layout, then packed and its tags built anew. Each
    // step runs whatever became of the one before it.
    QStringList problems;
    // The folder must lie directly under the data folder, because the root is taken as its parent.
    const fs::path root = folder.parent_path();
    auto text = [](const xbase::Error &e) { return QString::fromStdString(e.message); };
    // In multi-user mode the shared tables other workstations hold are left alone.
    if (auto v = repair::verifySharedStructure(root, today, multi); !v)
        problems << QStringLiteral("the check of the shared tables could not run: %1").arg(text(v.error()));
    if (auto v = repair::verifyAppraisalStructure(root, qs(folder.filename()), today); !v)
        problems
            << QStringLiteral("the check of the appraisal's tables could not run: %1").arg(text(v.error()));
    // Runs last, so the indexes are built on tables the structure checks may have changed. It also
    // settles the index problems that verifyTables() lets pass.
    if (auto r = repair::reindexFolder(folder, repair::reindexedAppraisalTables()); !r)
        problems << QStringLiteral("the appraisal's indexes could not be rebuilt: %1").arg(text(r.error()));
    return problems;
}

Status rebuildSample(const fs::path &root, const QDateTime &now)
{
    std::error_code ec;
    const fs::path sample = store::appraisalFolder(root, QStringLiteral("sample"));
    if (fs::exists(sample, ec)) {
        const fs::path aside =
            root / ("sample-replaced-" + now.toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString());
        // The old sample is renamed, not deleted, so it stays in the data folder under its new
        // name even if the installation below fails.
        fs::rename(sample, aside, ec);
        if (ec)
            return failure(Err::WriteFailed, QStringLiteral("The Sample appraisal could not be set aside: %1")
                                                 .arg(QString::fromStdString(ec.message())));
    }
    auto installed = store::install(root);
    if (!installed) return installed.error();
    return {};
}

}  // namespace backup
