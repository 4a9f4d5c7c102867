/*
 * Makes the backups: quick ones as plain copies inside the appraisal folder, the others as one zip
 * archive. The archive functions share a path: check the target and staging folders, write a
 * one-record description table into staging, gather Source entries (a file and its name in the
 * archive), then hand them to writeTheArchive, which adds the staging contents, checks the space
 * and compresses. Appraisal files and pictures are thus read where they lie, and staging holds
 * just the description and the picture lists. An appraisal is tested with lockTest before its
 * files are taken.
 */
#include "backup/backup.h"

#include <QFileInfo>

#include "backup/staging.h"
#include "images/images.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <map>

#include "appraisals/create.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace backup {

using xbase::Err;
using xbase::Error;
using xbase::Result;
using xbase::Status;

// The number after the date is the second of the day, padded to five digits: 01:02:03 on 5 March
// 2024 gives "Backup Created 20240305-03723". A normal day ends at 86399, so five digits are
// enough and the names sort by time as text.
QString quickBackupName(const QDateTime &at)
{
    const int seconds = at.time().msecsSinceStartOfDay() / 1000;
    return QStringLiteral("Backup Created ") + at.date().toString(QStringLiteral("yyyyMMdd")) +
           QLatin1Char('-') + QStringLiteral("%1").arg(seconds, 5, 10, QLatin1Char('0'));
}

// Date and time parts are not padded, so 09:07 on 5 March 2024 gives the prefix 2024-3-5-9-7- and
// the names do not sort by time as text. For an appraisal called smith the result is
// 2024-3-5-9-7-smithappraisalbackup.zip. The appraisal argument is used for Kind::Appraisal alone.
QString archiveName(Kind kind, const QDateTime &at, const QString &appraisal)
{
    const QString prefix = QStringLiteral("%1-%2-%3-%4-%5-")
                               .arg(at.date().year())
                               .arg(at.date().month())
                               .arg(at.date().day())
                               .arg(at.time().hour())
                               .arg(at.time().minute());
    switch (kind) {
        case Kind::Appraisal:
            return prefix + appraisal + QStringLiteral("appraisalbackup.zip");
        case Kind::All:
            return prefix + QStringLiteral("allappraisalbackup.zip");
        case Kind::Shared:
            // The prefix ends with a dash and this suffix starts with one, so one is cut:
            // 2024-3-5-9-7-Sharedfiles.zip.
            return prefix.chopped(1) + QStringLiteral("-Sharedfiles.zip");
    }
    return prefix;
}

// Opening the object table exclusively fails while someone else has it open. The table is closed
// again on return, so the test itself holds nothing during the copying that follows. Any other
// opening error gives false as well, so false means that the appraisal cannot be backed up now,
// not necessarily that it is in use.
bool lockTest(const fs::path &appraisalFolder)
{
    auto t =
        xbase::Table::open(store::tablePath(appraisalFolder, "object"), xbase::OpenMode::Exclusive, false);
    return t.ok();
}

// Without recursive, files in subfolders do not count. A folder that cannot be opened gives 0, the
// same as an empty one.
qint64 folderBytes(const fs::path &folder, bool recursive)
{
    qint64 total = 0;
    std::error_code ec;
    if (recursive) {
        for (auto it = fs::recursive_directory_iterator(folder, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) total += qint64(it->file_size(ec));
    } else {
        for (const auto &e : fs::directory_iterator(folder, ec))
            if (e.is_regular_file(ec)) total += qint64(e.file_size(ec));
    }
    return total;
}

// Gives the message to show, or nothing when the volume holding target has room for needed bytes.
// The target has to exist, which is why writeTheArchive passes the archive's folder and not the
// archive itself.
std::optional<QString> spaceProblem(const fs::path &target, qint64 needed)
{
    QStorageInfo info(QString::fromStdString(target.string()));
    if (!info.isValid() || !info.isReady()) return kNoSpace;
    const qint64 free = info.bytesAvailable();
    // The test against 1 refuses a full volume even when needed is 0, and also catches the -1 that
    // Qt gives for an unknown size.
    if (free < 1 || free < needed) return kNoSpace;
    return std::nullopt;
}

// Subfolders are left out, so an appraisal's quick backups do not slip into its archive. The
// prefix is put before the file name as it stands and has to bring its own slash: SMITH/ and
// object.dbf give SMITH/object.dbf. When the folder cannot be read, nothing is added to the list.
Status addTopLevelFiles(std::vector<Source> &into, const fs::path &from, const std::string &prefix)
{
    std::error_code ec;
    std::vector<Source> found;
    for (const auto &e : fs::directory_iterator(from, ec))
        if (e.is_regular_file()) found.push_back({e.path(), prefix + e.path().filename().string()});
    // A folder that cannot be opened makes the loop above run zero times, so without this test it
    // would pass for an empty one.
    if (ec)
        return failure(Err::ReadFailed,
                       QStringLiteral("%1 could not be read").arg(QString::fromStdString(from.string())));
    // The file system promises no order; sorting by archive name makes the sequence the same each
    // time. Entries already in the list keep their place.
    std::sort(found.begin(), found.end(), [](const Source &a, const Source &b) { return a.name < b.name; });
    into.insert(into.end(), found.begin(), found.end());
    return {};
}

// Names are relative to folder and use forward slashes. A picture list staged under
// transfer_pictures therefore lands in the archive folder of that name, next to the pictures it
// describes.
void addTree(std::vector<Source> &into, const fs::path &folder)
{
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec))
            into.push_back({it->path(), it->path().lexically_relative(folder).generic_string()});
}

namespace {

using xbase::lower;

// Copies the folder's top-level files (those whose extension is listed, or all).
Status copyTopLevel(const fs::path &from, const fs::path &to, const std::vector<std::string> &extensions = {})
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto &e : fs::directory_iterator(from, ec)) {
        if (!e.is_regular_file()) continue;
        if (!extensions.empty()) {
            // Lower case first, so that OBJECT.DBF passes for .dbf as well.
            const std::string ext = lower(e.path().extension().string());
            if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
        }
        // Kept apart from ec, which still has to tell after the loop whether the folder could be
        // read.
        std::error_code cec;
        fs::copy_file(e.path(), to / e.path().filename(), fs::copy_options::overwrite_existing, cec);
        if (cec)
            return failure(Err::WriteFailed, QStringLiteral("%1 could not be copied: %2")
                                                 .arg(QString::fromStdString(e.path().string()),
                                                      QString::fromStdString(cec.message())));
    }
    if (ec)
        return failure(Err::ReadFailed,
                       QStringLiteral("%1 could not be read").arg(QString::fromStdString(from.string())));
    return {};
}

// The pictures of one archive folder: each original file copied once; a second
// picture with a taken file name gets "name (2).ext"; the list names the source.
class PictureFolder {
public:
    // folder: its name in the archive; list: where its picture list is written.
    PictureFolder(std::string folder, fs::path listDir)
        : folder_(std::move(folder)), listDir_(std::move(listDir))
    {
    }
    // The file name in the archive folder, or nothing when the file is missing.
    std::optional<QString> add(const QString &source)
    {
        const QString trimmed = source.trimmed();
        // A source met before gives its earlier archive name and adds no second entry, so two
        // objects showing the same picture store it once. The match is on the exact trimmed path,
        // upper and lower case included.
        auto known = bySource_.find(trimmed);
        if (known != bySource_.end()) return known->second;
        const QString file = images::fileNamePart(trimmed);
        std::error_code ec;
        const fs::path path(trimmed.toStdString());
        // Nothing is recorded for a missing file, so neither the list nor the archive mentions it.
        if (file.isEmpty() || !fs::is_regular_file(path, ec)) return std::nullopt;
        QString name = file;
        // Taken names are compared in lower case, because Vase.jpg and vase.jpg would be one file
        // when unpacked on Windows. The number goes on the original name each time: with vase.jpg
        // and vase (2).jpg taken, n moves on to 3 and the next is vase (3).jpg.
        for (int n = 2; taken_.count(name.toLower()); ++n) name = numberedName(file, n);
        taken_[name.toLower()] = trimmed;
        bySource_[trimmed] = name;
        // Archive name, tab, source path: this line is what ties a renamed picture to the path in
        // the appraisal's tables.
        lines_ << name + QLatin1Char('\t') + trimmed;
        entries_.push_back({path, folder_ + "/" + name.toStdString()});
        bytes_ += qint64(fs::file_size(path, ec));
        return name;
    }
    // The list of sources goes into the staging folder; the pictures are read where they are.
    Status finish(std::vector<Source> &into) const
    {
        // Without pictures no list is written and nothing is added.
        if (lines_.isEmpty()) return {};
        std::error_code ec;
        fs::create_directories(listDir_, ec);
        QFile f(QString::fromStdString((listDir_ / kPictureList).string()));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return failure(Err::WriteFailed, QStringLiteral("The picture list could not be written"));
        QTextStream out(&f);
        out.setEncoding(QStringConverter::Utf8);
        for (const QString &l : lines_) out << l << '\n';
        into.insert(into.end(), entries_.begin(), entries_.end());
        return {};
    }
    bool empty() const { return lines_.isEmpty(); }

private:
    std::string folder_;
    fs::path listDir_;
    std::map<QString, QString> taken_;     // lower-case archive name -> source
    std::map<QString, QString> bySource_;  // source -> archive name
    QStringList lines_;
    std::vector<Source> entries_;
    qint64 bytes_ = 0;
};

// Writes the single record that says what the backup is; table has to be a name from the
// catalogue. An empty pict or version and an unset incPict leave their fields unwritten:
// backupAppraisal gives no version, the other two no picture and no flag. The table is closed on
// return, so it is complete when writeTheArchive collects the staging folder.
Status writeDescription(const fs::path &staging, const char *table, const QDate &date,
                        const QString &appraisal, const QString &desc, const QString &pict,
                        const QString &version, std::optional<bool> incPict)
{
    const store::TableDef *def = store::findTable(table);
    XB_TRY(store::createTable(*def, staging, true));
    auto t = xbase::Table::open(store::tablePath(staging, table), xbase::OpenMode::Exclusive);
    if (!t) return t.error();
    store::RecordWriter w(**t);
    w.date("date", date).text("appraisal", appraisal).text("desc", desc);
    if (!pict.isEmpty()) w.text("pict", pict);
    if (!version.isEmpty()) w.text("ver", version.left(10));
    if (incPict) w.logical("inc_pict", *incPict);
    return w.append();
}

// The AP mark makes hh a twelve-hour clock: 14:07:09 on 5 March 2024 reads 03/05/2024 02:07:09 PM.
QString nowText(const QDateTime &at)
{
    return at.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ') +
           at.time().toString(QStringLiteral("hh:mm:ss AP"));
}

qint64 bytesOf(const std::vector<Source> &files)
{
    qint64 total = 0;
    std::error_code ec;
    for (const auto &f : files) total += qint64(fs::file_size(f.file, ec));
    return total;
}

Status writeTheArchive(const RunContext &c, const fs::path &staging, std::vector<Source> files,
                       const fs::path &archive)
{
    // Works on a by-value copy, so the caller's list is unchanged. The description and picture
    // lists have to be in staging by now, and adding them before the space check lets them count.
    addTree(files, staging);
    // Compares the uncompressed sizes, a cautious figure since a zip normally comes out smaller.
    if (auto space = spaceProblem(archive.parent_path(), bytesOf(files)))
        return failure(Err::DiskFull, *space);
    if (c.ui) {
        c.ui->notice(QStringLiteral("Compressing backup file..."), 0.5);
        c.ui->progressStart(QStringLiteral("Compressing backup file..."), 1000);
    }
    // Progress counts in thousandths of the bytes, matching the 1000 given to progressStart: 250
    // of 2000 bytes reports 125. A total of 0 reports 0 instead of dividing by it.
    Status st = writeArchive(archive, files, [&](qint64 done, qint64 total) {
        if (c.ui) c.ui->progressStep(int(total ? done * 1000 / total : 0));
    });
    // Done before the status is looked at, so the progress display ends after a failed archive
    // too.
    if (c.ui) c.ui->progressEnd();
    return st;
}

}  // namespace

namespace {

// The folder the archive goes to must exist; the staging folder must be made.
Status prepare(const fs::path &targetDir, const Staging &staging)
{
    std::error_code ec;
    // A missing target is reported and not created, so a mistyped path does not quietly become a
    // new folder.
    if (!fs::is_directory(targetDir, ec))
        return failure(Err::FileNotFound, QStringLiteral("The backup folder %1 was not found")
                                              .arg(QString::fromStdString(targetDir.string())));
    if (!staging.ok())
        return failure(Err::WriteFailed,
                       QStringLiteral("The staging folder for the backup cannot be created"));
    return {};
}

}  // namespace

int BackupResult::failures() const
{
    // Counts log lines, so a finished archive can still have failures: a missing object picture or
    // a skipped appraisal is one line each.
    return int(std::count_if(log.begin(), log.end(), [](const LogLine &l) { return !l.success; }));
}

// The folder, the lock and the free name are checked before anything is created. The copy goes
// into a subfolder of the appraisal itself; this works because copyTopLevel takes no subfolders,
// so earlier quick backups are not copied into the new one.
Result<fs::path> quickBackup(const fs::path &appraisalFolder, const QDateTime &at, QuickFiles files)
{
    std::error_code ec;
    if (!fs::is_directory(appraisalFolder, ec))
        return failure(Err::FileNotFound, QStringLiteral("The appraisal folder %1 was not found")
                                              .arg(QString::fromStdString(appraisalFolder.string())));
    if (!lockTest(appraisalFolder)) return failure(Err::AccessDenied, kLockMessage);
    const fs::path dir = appraisalFolder / "backup" / quickBackupName(at).toStdString();
    // An existing folder is refused because copyTopLevel overwrites, which would mix two backups.
    if (fs::exists(dir, ec))
        return failure(Err::FileExists,
                       QStringLiteral("A quick backup made at this second exists already: %1")
                           .arg(QString::fromStdString(dir.filename().string())));
    fs::create_directories(dir, ec);
    if (ec)
        return failure(Err::WriteFailed, QStringLiteral("The backup folder cannot be created: %1")
                                             .arg(QString::fromStdString(ec.message())));
    const std::vector<std::string> tables = {".dbf", ".cdx", ".fpt"};
    if (auto st = copyTopLevel(appraisalFolder, dir,
                               files == QuickFiles::Tables ? tables : std::vector<std::string>{});
        !st) {
        // Removes the partly filled folder, so that it cannot be taken for a whole backup.
        fs::remove_all(dir, ec);
        return st.error();
    }
    return dir;
}

// Gathers the appraisal's files, then the originals, the object pictures, the other pictures and
// the shared files as the options ask, and compresses at the end. An error passed on by XB_TRY
// gives up the backup, while a missing picture is skipped and the archive is still made. Log
// entries carry an object's id, or n/a for steps that concern no single object.
Result<BackupResult> backupAppraisal(const RunContext &c, const QString &name, const fs::path &targetDir,
                                     const AppraisalOptions &options)
{
    platform::Ui *ui = c.ui;
    const fs::path folder = store::appraisalFolder(c.root, name);
    std::error_code ec;
    if (name.trimmed().isEmpty() || !fs::is_directory(folder, ec))
        return failure(Err::FileNotFound, QStringLiteral("The appraisal folder %1 was not found").arg(name));
    // A held appraisal is not backed up, and nothing reports success.
    if (!lockTest(folder)) return failure(Err::AccessDenied, kLockMessage);
    Staging staging(c.root / "tempbackup");
    XB_TRY(prepare(targetDir, staging));

    BackupResult res;
    // Taken from the folder and not from the name passed in, so the register lookup, the
    // description and the archive name agree with the folder being backed up.
    const QString folderName = QString::fromStdString(folder.filename().string());
    auto log = [&](const QString &id, const QString &msg, bool ok) { res.log.push_back({id, msg, ok}); };
    if (ui) ui->notice(QStringLiteral("Creating files to hold backup set information......."), 0.5);
    const auto registered = appraisals::findRegistered(c.root, folderName);
    const QString desc = registered ? registered->description.trimmed() : QString();
    QString pict;
    // The picture location is optional: if preferences cannot be opened it stays empty and the
    // backup goes on.
    if (auto prefs = xbase::Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::ReadOnly))
        pict = store::firstRecordText(prefs->get(), "img_loc").trimmed();
    XB_TRY(
        writeDescription(staging.path, "backup", c.now.date(), folderName, desc, pict, {}, options.pictures));
    log(QStringLiteral("n/a"), QStringLiteral("Start Time: ") + nowText(c.now), true);

    if (ui) ui->notice(QStringLiteral("Copying appraisal files to backup folder......."), 0.5);
    std::vector<Source> files;
    // With an empty prefix the appraisal's files lie at the top level of the archive, where the
    // description table from staging joins them.
    XB_TRY(addTopLevelFiles(files, folder, ""));
    log(QStringLiteral("n/a"),
        QStringLiteral("Backup appraisal is ") + QString::fromStdString(staging.path.string()), true);
    // The originals of reduced pictures, when asked for.
    if (options.originals && fs::is_directory(folder / kOriginalsFolder, ec)) {
        XB_TRY(addTopLevelFiles(files, folder / kOriginalsFolder, std::string(kOriginalsFolder) + "/"));
        log(QStringLiteral("n/a"), QStringLiteral("Originals of reduced pictures copied"), true);
    }

    if (options.pictures) {
        if (ui) ui->notice(QStringLiteral("Copying object images to backup folder......."), 0.5);
        PictureFolder pics("transfer_pictures", staging.path / "transfer_pictures");
        fs::create_directories(staging.path / "transfer_pictures", ec);
        auto objects = xbase::Table::open(store::tablePath(folder, "object"), xbase::OpenMode::ReadOnly);
        if (!objects) return objects.error();
        xbase::Table &t = **objects;
        t.setDeletedHidden(true);
        // The order affects the sequence of log lines and which of two equal file names gets a
        // number, not which pictures are taken, so a failed setOrder is ignored.
        if (t.hasIndex()) (void)t.setOrder("id");
        XB_TRY(t.goTop());
        while (!t.eof()) {
            store::RecordReader r(t);
            const QString id = QString::number(r.integer("id").value_or(0));
            // Six picture fields, image1 to image6. An empty field logs one line and a filled one
            // two, so an object with two pictures logs 4 + 4 = 8 lines.
            for (int i = 1; i <= 6; ++i) {
                const QString path = r.text("image" + std::to_string(i)).value_or({}).trimmed();
                if (path.isEmpty()) {
                    log(id, QStringLiteral("Image%1 field empty").arg(i), true);
                    continue;
                }
                const QString file = images::fileNamePart(path);
                log(id, file + QStringLiteral(" File Name Only b4 checking exist or copying"), true);
                // The false branch here is the one place where this function logs a failure, so
                // failures() gives the number of picture fields whose file was missing.
                if (pics.add(path))
                    log(id, path, true);
                else
                    log(id, QStringLiteral("Image %1 not empty but file not found").arg(i), false);
            }
            XB_TRY(t.skip(1));
        }
        XB_TRY(pics.finish(files));
    }
    // Comparable, more and addendum pictures go along whether or not object pictures do.
    const struct {
        const char *table, *field, *folder, *none, *copying;
    } kOthers[] = {
        {"comparable", "image", "comparable_pictures", "Did not find any comparable images to backup.......",
         "Copying comparable images to backup folder......."},
        {"appraisalimages", "image_loc", "appraisal_pictures",
         "Did not find any more object images to backup.......",
         "Copying more object images to backup folder......."},
        {"addendumimages", "image_loc", "addendum_pictures",
         "Did not find any addendum images to backup.......",
         "Copying addendum images to backup folder......."}};
    for (const auto &o : kOthers) {
        auto t = xbase::Table::open(store::tablePath(folder, o.table), xbase::OpenMode::ReadOnly);
        // A table that cannot be opened, or that the appraisal does not have, is passed over
        // without a notice or a log line.
        if (!t) continue;
        (*t)->setDeletedHidden(true);
        // One PictureFolder for each table: names have to be unique within an archive folder, so
        // the same file name may stand in two of them unnumbered.
        PictureFolder pics(o.folder, staging.path / o.folder);
        bool any = false;
        XB_TRY((*t)->goTop());
        while (!(*t)->eof()) {
            // Set for each record, with or without a picture path; it chooses the notice below and
            // nothing else.
            any = true;
            const QString path = store::RecordReader(**t).text(o.field).value_or({}).trimmed();
            // Unlike object pictures, these leave no log line, so a missing one does not show in
            // failures().
            if (!path.isEmpty()) (void)pics.add(path);  // missing files are skipped
            XB_TRY((*t)->skip(1));
        }
        if (ui) ui->notice(QString::fromLatin1(any ? o.copying : o.none), 0.3);
        XB_TRY(pics.finish(files));
    }
    if (options.shared) {
        if (ui) ui->notice(QStringLiteral("Now backing up shared files...."), 0.5);
        XB_TRY(addTopLevelFiles(files, c.root / "sharedfiles", ""));
        log(QStringLiteral("n/a"), QStringLiteral("Shared Files copy complete"), true);
    }
    // Logged before the compression starts, so the time marks the end of gathering.
    log(QStringLiteral("n/a"), QStringLiteral("End Time: ") + nowText(QDateTime::currentDateTime()), true);

    res.archive = targetDir / archiveName(Kind::Appraisal, c.now, folderName).toStdString();
    XB_TRY(writeTheArchive(c, staging.path, files, res.archive));
    // The last backup date of the appraisal.
    if (auto prefs = xbase::Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::Shared)) {
        // Reached after the archive was written, so a failed backup leaves the old date, and the
        // archived copy of preferences still carries the earlier one. A failure here is ignored,
        // as the archive stands without it.
        if (store::onFirstRecord(prefs->get()))
            (void)store::RecordWriter(**prefs).date("bu_date", c.now.date()).replace();
    }
    return res;
}

// Puts the registered appraisals into one archive, each in a folder of its own, with the shared
// files at the top level. A missing or locked appraisal becomes a failed log line and the others
// go on, whereas backupAppraisal refuses in that case. The picture paths in the tables are not
// followed; what lies directly in the appraisal folder is taken.
Result<BackupResult> backupAll(const RunContext &c, const fs::path &targetDir)
{
    std::error_code ec;
    Staging staging(c.root / "tempbackupall");
    XB_TRY(prepare(targetDir, staging));
    BackupResult res;
    XB_TRY(writeDescription(staging.path, "backupall", c.now.date(), c.current,
                            QStringLiteral("ALL Appraisal Backup"), {}, c.version, std::nullopt));
    auto reg = appraisals::readRegister(c.root);
    if (!reg) return reg.error();
    std::vector<Source> files;
    int n = 0;
    if (c.ui)
        c.ui->progressStart(QStringLiteral("Copying appraisal files to backup folder......."),
                            int(reg->size()));
    for (const auto &row : *reg) {
        // Counted before the tests below, so the display reaches the register's size even when
        // appraisals are skipped.
        if (c.ui) c.ui->progressStep(++n, row.name.trimmed());
        const QString name = row.name.trimmed();
        res.log.push_back({{}, QStringLiteral("Start Time: ") + nowText(QDateTime::currentDateTime()), true});
        const fs::path folder = store::appraisalFolder(c.root, name);
        // Register names become folder names in the archive only when they are plain names.
        if (name.isEmpty() || appraisals::cleanName(name) != name || !fs::is_directory(folder, ec)) {
            // Also logged for an empty name and for one that cleanName would change, even if a
            // folder of that name exists.
            res.log.push_back({{}, name.toUpper() + QStringLiteral(" folder not found"), false});
            continue;
        }
        if (!lockTest(folder)) {
            res.log.push_back(
                {{}, name + QStringLiteral(" appraisal files were locked. Not backed up."), false});
            continue;
        }
        // The upper-case name becomes the archive folder: smith gives SMITH/object.dbf.
        XB_TRY(addTopLevelFiles(files, folder, name.toUpper().toStdString() + "/"));
        res.log.push_back(
            {{}, name.toUpper() + QStringLiteral(" Appraisal Files copied to backup folder"), true});
    }
    if (c.ui) c.ui->progressEnd();
    if (c.ui) c.ui->notice(QStringLiteral("Copying shared files to backup folder......."), 0.5);
    XB_TRY(addTopLevelFiles(files, c.root / "sharedfiles", ""));
    res.log.push_back({{}, QStringLiteral("Shared Files copy complete"), true});
    res.log.push_back({{}, QStringLiteral("End Time: ") + nowText(QDateTime::currentDateTime()), true});
    res.archive = targetDir / archiveName(Kind::All, c.now).toStdString();
    XB_TRY(writeTheArchive(c, staging.path, files, res.archive));
    return res;
}

// Follows the path of backupAll without the register and uses the same staging folder name. There
// is no lockTest, as that looks at an appraisal's object table. The log stays empty, so failures()
// gives 0 for a finished backup.
Result<BackupResult> backupShared(const RunContext &c, const fs::path &targetDir)
{
    Staging staging(c.root / "tempbackupall");
    XB_TRY(prepare(targetDir, staging));
    BackupResult res;
    XB_TRY(writeDescription(staging.path, "backupshared", c.now.date(), c.current,
                            QStringLiteral("Shared Files Backup"), {}, c.version, std::nullopt));
    if (c.ui) c.ui->notice(QStringLiteral("Copying shared files to backup folder......."), 0.5);
    std::vector<Source> files;
    XB_TRY(addTopLevelFiles(files, c.root / "sharedfiles", ""));
    res.archive = targetDir / archiveName(Kind::Shared, c.now).toStdString();
    XB_TRY(writeTheArchive(c, staging.path, files, res.archive));
    return res;
}

// Gives one line for each picture link whose file is not there, in the order of the links:
// "vase.jpg (Object 12)" for an object, or the file name with the kind of picture for the others.
// Links that cannot be read give an empty list, the same answer as when nothing is missing.
QStringList missingPictures(const fs::path &folder)
{
    using Kind = images::PictureLink::Kind;
    QStringList out;
    auto links = images::pictureLinks(folder);
    if (!links) return out;
    for (const images::PictureLink &l : *links) {
        // A folder at that path counts as missing too, in line with PictureFolder::add, which
        // takes regular files.
        if (QFileInfo(l.path).isFile()) continue;
        const QString file = images::fileNamePart(l.path);
        if (l.kind == Kind::Object)
            out << QStringLiteral("%1 (Object %2)").arg(file).arg(l.id);
        else
            out << QStringLiteral("%1 (%2)").arg(file,
                                                 l.kind == Kind::Comparable ? QStringLiteral("Comparable")
                                                 : l.kind == Kind::More     ? QStringLiteral("More Image")
                                                                        : QStringLiteral("Addendum Image"));
    }
    return out;
}

}  // namespace backup
