/*
 * Packs an appraisal's tables, pictures and shared lists into a zip archive, brings such an
 * archive into an installation, and adds a client's objects to an open appraisal. All of this
 * passes through root/transfer, which freshStaging empties at the start, so two runs on one data
 * folder must not overlap. SetCreation and Retrieval each hold the state of one run in members
 * that earlier steps fill and later steps read, which fixes the order in their run methods.
 * Incoming tables are copied to temprestore, verified and conformed before they replace anything.
 */
#include "transfer/transferset.h"

#include <pwd.h>
#include <unistd.h>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <algorithm>
#include <map>
#include <set>

#include "appraisals/create.h"
#include "appraisals/list.h"
#include "appraisals/open.h"
#include "backup/backup.h"
#include "backup/restore.h"
#include "backup/staging.h"
#include "backup/zip.h"
#include "images/images.h"
#include "importexport/priorversion.h"
#include "library/makers.h"
#include "platform/ui.h"
#include "repair/structure.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/ascii.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace transfer {

using backup::failure;
using xbase::Err;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

QString qs(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

using xbase::lower;

// The appraisal's tables a set carries, in the order they are retrieved.
const char *const kSetTables[] = {"addendumimages", "appraisalimages", "contacts", "customer",   "attach",
                                  "attachobj",      "labels",          "object",   "objectset",  "objectval",
                                  "preferences",    "glossary",        "maker",    "comparable", "todo"};
// Shared lists carried under their own names, and those carried as "tr_" + name.
const char *const kSharedPlain[] = {"category", "scategory", "chapter", "biblio"};
// A set made here carries the company table as tr_company, which replaceSettings reads, and the
// documents as tr_template. Retrieval also looks for plain company and template, so sets laid out
// in that way are understood too.
const char *const kSharedPrefixed[] = {
    "glossarylib", "glossarylibtype", "field_labels_parent", "field_labels_child", "makerlib",
    "company",     "template",        "appraiserinfo",       "auditlogin",         "auditobject"};

// A Context may come without a Ui, and the run is then silent. Steps that need an answer test the
// pointer themselves.
void note(platform::Ui *ui, const QString &text, double seconds)
{
    if (ui) ui->notice(text, seconds);
}

// A folder name as it is compared: "/" separators, no trailing separator.
QString folderKey(QString path)
{
    // Makes two spellings of one folder comparable: "\data\pics\" and "/data/old/../pics" both
    // become "/data/pics". Letter case is kept, so Pics and pics remain different folders.
    path = path.trimmed();
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty()) return path;
    return QDir::cleanPath(path);
}

QString folderPart(const QString &stored)
{
    // "pics\vase.jpg" gives "pics", and a bare "vase.jpg" gives an empty string. Backslashes are
    // turned first, so paths stored in the Windows manner are split as well.
    QString p = stored.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : p.left(slash);
}

Result<std::unique_ptr<Table>> openIfThere(const fs::path &folder, const std::string &name,
                                           xbase::OpenMode mode)
{
    // An absent table is told as FileNotFound without an attempt to open it. The callers test only
    // for success, because the tables they ask for are optional in a set or a folder.
    std::error_code ec;
    const fs::path p = store::tablePath(folder, name);
    if (!fs::exists(p, ec)) return xbase::Error{Err::FileNotFound, p.string()};
    return Table::open(p, mode);
}

// The files of a table copied under another base name (its memo and index along).
Status copyTableAs(const fs::path &from, const std::string &name, const fs::path &to, const std::string &as,
                   int *copied = nullptr)
{
    // When tableFiles lists nothing the loop does not run and the call succeeds, so an absent
    // table is no error. The copied count is how stageTables notices that case.
    std::error_code ec;
    for (const fs::path &f : store::tableFiles(from, name)) {
        // Only the extension is taken from the source, in lower case: OBJECT.DBF copied as
        // tr_object becomes tr_object.dbf. The table and its companion files therefore keep one
        // common base name.
        const fs::path target = to / (as + lower(f.extension().string()));
        fs::copy_file(f, target, fs::copy_options::overwrite_existing, ec);
        if (ec)
            return failure(Err::WriteFailed, QStringLiteral("%1 could not be copied: %2")
                                                 .arg(qs(f), QString::fromStdString(ec.message())));
        if (copied) ++*copied;
    }
    return {};
}

// The top-level picture files of a folder, in name order.
std::vector<fs::path> picturesIn(const fs::path &folder)
{
    // A directory is walked in no particular order, so the list is sorted to put the pictures into
    // the archive in the same order each time. Subfolders are not entered.
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec) && isSetPicture(e.path())) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

bool anyFileIn(const fs::path &folder)
{
    // Any regular file counts here, whatever its extension; the picture test belongs to
    // picturesIn.
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) return true;
    return false;
}

// The transfer log, made when missing and given the columns it lacks.
Result<std::unique_ptr<Table>> openLog(const fs::path &root)
{
    // The table is made and conformed before it is opened, so writeLog can set its columns by name
    // even in a log that began with fewer.
    const fs::path shared = root / "sharedfiles";
    const store::TableDef *def = store::findTable("translog");
    repair::ChangeReport report;
    XB_TRY(repair::ensureTable(shared, *def, report));
    auto conformed = repair::conformTable(shared, *def, {QDate::currentDate(), {}}, report);
    if (!conformed) return conformed.error();
    // Opened shared, because the log lies in sharedfiles, where others may have it open at the
    // same time.
    return Table::open(store::tablePath(shared, "translog"), xbase::OpenMode::Shared);
}

// One row of the transfer log, used in both directions. Creation writes N/A into exist and
// overwrite and leaves created invalid. A retrieval writes Yes or No, with overwrite staying Yes
// unless the user declined, also for an appraisal that was not there before.
struct LogRow {
    QDateTime created;
    QString appraisal;
    qint64 objects = 0;
    QString pict, artist;
    int incImg = 0, incAimg = 0, incShared = 0;
    QString exist, corr, overwrite;
};

Status writeLog(const fs::path &root, const QDateTime &now, const LogRow &l)
{
    auto log = openLog(root);
    if (!log) return log.error();
    store::RecordWriter w(**log);
    w.dateTime("datetime", now)
        .text("appraisal", l.appraisal)
        .integer("noobj", l.objects)
        .text("pict", l.pict)
        .text("artist", l.artist)
        .integer("inc_img", l.incImg)
        .integer("inc_aimg", l.incAimg)
        .integer("incshared", l.incShared)
        .text("exist", l.exist)
        .text("corr", l.corr)
        .text("overwrite", l.overwrite)
        .text("computer", computerAndUser().left(45));
    // Without a valid creation time the column is left out of the row. This holds for each newly
    // created set and for a retrieved one whose date could not be read.
    if (l.created.isValid()) w.dateTime("dcreate", l.created);
    return w.append();
}

// The name as the appraisal list spells it; empty when the list lacks it.
QString registeredName(const fs::path &root, const QString &name)
{
    // An empty answer is what chooseTarget takes as "not registered", so a missing row needs no
    // error of its own.
    const auto row = appraisals::findRegistered(root, name);
    return row ? row->name.trimmed() : QString();
}

// Every top-level file of an extracted set gets a lower-case name: sets
// written elsewhere may say TR_OBJECT.DBF.
void lowerCaseNames(const fs::path &folder)
{
    std::error_code ec;
    // The names are collected first and changed afterwards. Renaming during the walk would leave
    // it open whether the iterator meets a renamed file again or misses one.
    std::vector<fs::path> files;
    for (const auto &e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file(ec)) files.push_back(e.path());
    for (const fs::path &f : files) {
        const fs::path to = folder / lower(f.filename().string());
        // If the lower-case name is already taken, the file stays as it is and neither overwrites
        // the other: beside tr_object.dbf, a TR_OBJECT.DBF keeps its name and is not read.
        if (to != f && !fs::exists(to, ec)) fs::rename(f, to, ec);
    }
}

Result<SetInfo> readInfo(const fs::path &staging)
{
    std::error_code ec;
    // A missing, unreadable or empty transfer table all give the same NotATable error, which
    // tellFailure shows under the title Invalid Transfer Set.
    if (!fs::exists(staging / "transfer.dbf", ec)) return failure(Err::NotATable, kInvalidSet);
    auto t = Table::open(staging / "transfer.dbf", xbase::OpenMode::ReadOnly, false);
    if (!t || !store::onFirstRecord(t->get())) return failure(Err::NotATable, kInvalidSet);
    store::RecordReader r(**t);
    SetInfo info;
    // A field that is absent or cannot be read falls back to empty, zero or false, so a set with
    // fewer columns can still be described. Callers must therefore expect an empty appraisal name;
    // Retrieval::unpack tests it.
    info.appraisal = r.text("appraisal").value_or({}).trimmed();
    info.description = r.text("desc").value_or({}).trimmed();
    // Sets without the version column are "Unknown".
    info.version =
        (*t)->fieldIndex("ver") < 0 ? QStringLiteral("Unknown") : r.text("ver").value_or({}).trimmed();
    info.created = r.dateTime("date").value_or(QDateTime());
    // Older sets kept the count in a field too narrow for it; any width reads.
    info.objects = r.number("objects").value_or(0);
    info.pictures = r.text("pict").value_or({}).trimmed();
    info.makerPictures = r.text("artist").value_or({}).trimmed();
    info.includesPictures = r.logical("inc_pict").value_or(false);
    info.includesMakerPictures = r.logical("inc_apict").value_or(false);
    return info;
}

// One record's fields written over another table's current record, by name,
// except the listed ones.
Status copyFields(Table &from, Table &to, const std::set<std::string> &except)
{
    // Fields are paired by lower-case name and must have the same type. Those without a partner
    // are passed over, so the two tables may differ in layout and in column order.
    std::vector<xbase::Assignment> values;
    for (int i = 0; i < from.fieldCount(); ++i) {
        const std::string n = lower(from.field(i).spec.name);
        if (except.count(n)) continue;
        const int j = to.fieldIndex(n);
        if (j < 0 || to.field(j).spec.type != from.field(i).spec.type) continue;
        auto v = from.get(i);
        if (!v) return v.error();
        values.emplace_back(j, *v);
    }
    // The values are collected first and written by one replace, so an error while reading leaves
    // the target record as it was.
    return to.replace(values);
}

// The company and appraiser settings of a set over this installation's: the
// mode switches, the last appraisals, the window and every account stay.
Status replaceSettings(const fs::path &staging, const fs::path &root)
{
    const fs::path shared = root / "sharedfiles";
    // Each of the two tables is replaced only if the set carries it. A set made without the shared
    // lists has neither, and the call then succeeds without a change.
    if (auto src = openIfThere(staging, "tr_company", xbase::OpenMode::ReadOnly); src) {
        auto dst = Table::open(store::tablePath(shared, "company"), xbase::OpenMode::Exclusive);
        if (!dst) return dst.error();
        // Settings are taken from the first record and written over the first record. If either
        // table is empty, nothing is copied.
        if (store::onFirstRecord(src->get()) && store::onFirstRecord(dst->get()))
            XB_TRY(copyFields(**src, **dst,
                              {"multi", "uselog", "lastdb", "wstate", "wleft", "wtop", "wwidth", "wheight",
                               "first_time", "version", "update", "archdate", "m_img_loc", "m_timg_loc"}));
    }
    if (auto src = openIfThere(staging, "tr_appraiserinfo", xbase::OpenMode::ReadOnly); src) {
        auto dst = Table::open(store::tablePath(shared, "appraiserinfo"), xbase::OpenMode::Exclusive);
        if (!dst) return dst.error();
        (*dst)->setDeletedHidden(true);
        (*src)->setDeletedHidden(true);
        XB_TRY((*src)->goTop());
        const std::set<std::string> accounts = {"username", "password", "admin", "lastdb"};
        // Each person in the set is looked up by id, starting from the top of the local list. An
        // id that cannot be read counts as 0 on the incoming side and as -1 on this side, so two
        // unreadable ids never match.
        while (!(*src)->eof()) {
            const qint64 id = store::RecordReader(**src).integer("id").value_or(0);
            bool found = false;
            XB_TRY((*dst)->goTop());
            while (!(*dst)->eof() && !found) {
                if (store::RecordReader(**dst).integer("id").value_or(-1) == id)
                    found = true;
                else
                    XB_TRY((*dst)->skip(1));
            }
            // A person unknown here gets a new record, which copyFields then fills apart from the
            // account columns. For a known person those columns keep their local values.
            if (!found) {
                XB_TRY((*dst)->append({}));
            }
            XB_TRY(copyFields(**src, **dst, accounts));
            XB_TRY((*src)->skip(1));
        }
    }
    return {};
}

// ---- the merges of the shared lists

QString keyOf(Table &t, const std::vector<std::string> &fields)
{
    // Blanks around a field and letter case do not count: type " Glass" with term "bowl" gives
    // GLASSBOWL. A field that cannot be read adds nothing, so a row without any key text gives an
    // empty key.
    store::RecordReader r(t);
    QString k;
    for (const std::string &f : fields) k += r.text(f).value_or({}).trimmed().toUpper();
    return k;
}

// One list to be merged. key decides whether an entry is already held, and fields are what is
// copied when it is not. The key fields have to be among fields too, or the added row would lack
// the text it is recognised by next time.
struct MergeSpec {
    const char *list;    // for the report
    const char *source;  // in the set
    const char *target;  // in the shared files
    std::vector<std::string> key;
    std::vector<std::string> fields;
    const char *start, *end;  // the notes ("%1": the count)
};

Result<int> mergeOne(const fs::path &staging, const fs::path &shared, const MergeSpec &m, platform::Ui *ui)
{
    // The -1 makes mergeLists leave the list out of its report, while 0 is reported as a list that
    // was merged and gained nothing.
    auto src = openIfThere(staging, m.source, xbase::OpenMode::ReadOnly);
    if (!src) return -1;  // the set does not hold it
    note(ui, QString::fromLatin1(m.start), 1);
    auto dst = Table::open(store::tablePath(shared, m.target), xbase::OpenMode::Shared);
    if (!dst) return dst.error();
    Table &s = **src, &d = **dst;
    // Deleted rows are passed over on both sides. One deleted in the set is not brought in, and
    // one deleted here does not keep the same entry from being added again.
    s.setDeletedHidden(true);
    d.setDeletedHidden(true);
    const std::string target = m.target;
    const bool biblio = target == "biblio";
    // The keys held by the target are read once, and each added key joins them below. An entry
    // that stands twice in the set is therefore added once.
    std::vector<QString> existing;
    XB_TRY(d.goTop());
    while (!d.eof()) {
        existing.push_back(keyOf(d, m.key));
        XB_TRY(d.skip(1));
    }
    // Into an empty bibliography the sample entry comes first.
    if (biblio && existing.empty()) {
        // The sample gets its own number here, before the counters further down are set up, so
        // they count on from it.
        XB_TRY(store::RecordWriter(d)
                   .integer("pk", library::nextKey(d))
                   .text("author", QStringLiteral("Sample Author"))
                   .append());
        // The append leaves the sample as the current record, so keyOf reads SAMPLE AUTHOR from
        // it. A set that carries the same sample then finds it present and does not add a second
        // one.
        existing.push_back(keyOf(d, m.key));
    }
    std::set<QString> types;  // glossary types known to the type list
    std::unique_ptr<Table> typeList;
    // Only the glossary has a second table to keep in step. Its types are read in advance, so that
    // a new term can also bring a type the list does not know yet.
    if (target == "glossarylib") {
        auto tl = Table::open(store::tablePath(shared, "glossarylibtype"), xbase::OpenMode::Shared);
        if (!tl) return tl.error();
        typeList = std::move(*tl);
        typeList->setDeletedHidden(true);
        XB_TRY(typeList->goTop());
        while (!typeList->eof()) {
            types.insert(keyOf(*typeList, {"type"}));
            XB_TRY(typeList->skip(1));
        }
    }
    // Libraries keyed by a number give each added row the next one, counted
    // on from the highest the library holds.
    std::vector<std::pair<int, qint64>> numbered;  // field, next key
    // With 41 as the highest pk, the first added row gets 42 and the next 43, without searching
    // the table again. A library with both pk and id gets a counter for each, and the set's own
    // numbers are not used. Chapters are left out of this numbering.
    if (target != "chapter")
        for (const char *num : {"pk", "id"})
            if (d.fieldIndex(num) >= 0) numbered.emplace_back(d.fieldIndex(num), library::nextKey(d, num));
    int added = 0;
    XB_TRY(s.goTop());
    while (!s.eof()) {
        const QString k = keyOf(s, m.key);
        bool present = false;
        // In the bibliography an entry also counts as present when its key is the beginning of a
        // held one: SAMPLE AUTHOR without a title matches SAMPLE AUTHORGLASS, made from that
        // author and the title Glass. For the other lists the keys must be equal.
        for (const QString &e : existing) present |= biblio ? e.startsWith(k) : e == k;
        // A row with nothing in its key fields is not brought in, since it could not be told from
        // other such rows.
        if (!k.isEmpty() && !present) {
            store::RecordReader r(s);
            std::vector<xbase::Assignment> values;
            for (const std::string &f : m.fields) {
                const int si = s.fieldIndex(f), di = d.fieldIndex(f);
                // A field that either table lacks is left out, so sets with fewer columns still
                // merge.
                if (si < 0 || di < 0) continue;
                auto v = s.get(si);
                if (!v) return v.error();
                // Values of the same type are passed on as they are. If the types differ, the
                // field is read as text and encoded for the table, and it is left out when it has
                // no text reading.
                if (s.field(si).spec.type == d.field(di).spec.type)
                    values.emplace_back(di, *v);
                else if (auto t = r.text(f); t)
                    values.emplace_back(di, xbase::Value::text(store::encodeText(*t)));
            }
            // Where the library has this field, an added row gets true. No field list in
            // mergeLists names it, so the value in the set is not looked at.
            if (d.fieldIndex("show") >= 0)
                values.emplace_back(d.fieldIndex("show"), xbase::Value::logical(true));
            // The counter moves on once for each added row, so entries that were already present
            // use up no numbers.
            for (auto &[field, next] : numbered)
                values.emplace_back(field, xbase::Value::number(double(next++)));
            XB_TRY(d.append(values));
            existing.push_back(k);
            ++added;
            if (typeList) {
                const QString type = r.text("type").value_or({}).trimmed();
                // Types are compared in upper case but written as the set spells them. Noting the
                // new type at once keeps the next term of that type from adding it a second time.
                if (!type.isEmpty() && !types.count(type.toUpper())) {
                    XB_TRY(store::RecordWriter(*typeList).text("type", type).append());
                    types.insert(type.toUpper());
                }
            }
        }
        XB_TRY(s.skip(1));
    }
    note(ui, QString::fromLatin1(m.end).arg(added), 1);
    return added;
}

}  // namespace

// ---- names, the staging folder, the log

QString setName(const QString &appraisal, const QDateTime &at)
{
    // Month and day have no leading zeros: the fifth of March at 14:07:09 gives -3-5-, then the
    // year in four digits, then 14.07.09.zip. The time is written with dots because Windows does
    // not allow colons in file names.
    return appraisal +
           QStringLiteral("-Appraisal-Transfer-Set-%1-%2-%3-")
               .arg(at.date().month())
               .arg(at.date().day())
               .arg(at.date().year(), 4, 10, QLatin1Char('0')) +
           at.time().toString(QStringLiteral("hh.mm.ss")) + QStringLiteral(".zip");
}

Result<fs::path> freshStaging(const fs::path &root)
{
    // The folder made here is deleted with all it holds on each run, so the root has to prove
    // itself first: it must resolve without error, must not be the root of a file system, and must
    // contain a sharedfiles folder.
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec || base.empty() || base == base.root_path() || !fs::is_directory(base / "sharedfiles", ec))
        return failure(
            Err::InvalidArgument,
            QStringLiteral("%1 is not a data folder; the transfer folder was not touched").arg(qs(root)));
    const fs::path staging = base / "transfer";
    // symlink_status looks at the link itself and not at its target. A link named transfer is
    // therefore refused, and the folder it points to is not emptied.
    const auto st = fs::symlink_status(staging, ec);
    if (fs::is_symlink(st) || (fs::exists(st) && !fs::is_directory(st)))
        return failure(Err::InvalidArgument,
                       QStringLiteral("%1 is not a folder of its own; it was not cleared").arg(qs(staging)));
    // The one folder cleared: root/transfer, checked above to be that folder.
    if (fs::exists(st)) {
        // base is already canonical, so the resolved staging path must equal it plus "transfer"
        // exactly. If it comes out anywhere else, nothing is deleted.
        if (fs::weakly_canonical(staging, ec) != staging || staging.parent_path() != base)
            return failure(Err::InvalidArgument, QStringLiteral("%1 was not cleared").arg(qs(staging)));
        fs::remove_all(staging, ec);
        if (ec)
            return failure(Err::WriteFailed, QStringLiteral("The transfer folder could not be cleared: %1")
                                                 .arg(QString::fromStdString(ec.message())));
    }
    // Reached both after clearing and on the first run, so callers get an existing, empty folder
    // either way.
    fs::create_directories(staging, ec);
    if (ec)
        return failure(Err::WriteFailed,
                       QStringLiteral("The transfer folder could not be made: %1").arg(qs(staging)));
    return staging;
}

// A set opened for retrieval: unpacked afresh into root/transfer (every entry
// checked before anything is extracted, so a bad set writes nothing), its
// names in lower case, its description read and its objects there.
struct UnpackedSet {
    fs::path staging;
    SetInfo info;
};
Result<UnpackedSet> unpackSet(const fs::path &root, const fs::path &archive, platform::Ui *ui, bool retrieval)
{
    // The retrieval flag only chooses which notices are shown; the steps are the same for a
    // transfer set and for a client data set.
    std::error_code ec;
    if (!fs::is_regular_file(archive, ec))
        return failure(Err::FileNotFound, QStringLiteral("No Transfer Set Zip File Selected.... try again"));
    if (retrieval) note(ui, QStringLiteral("Deleting any previous transfer files in this folder....."), 0.5);
    // The staging folder is emptied whole: nothing an earlier set left there
    // (an older transfer.dbf) is read as part of this one.
    auto staged = freshStaging(root);
    if (!staged) return staged.error();
    // A file that is no archive at all is no transfer set: said in those words.
    if (auto extracted = backup::extractArchive(archive, *staged); !extracted) {
        if (extracted.error().code == Err::NotATable) return failure(Err::NotATable, kInvalidSet);
        return extracted.error();
    }
    // Must come before anything is looked up: readInfo and the test for tr_object.dbf ask for
    // lower-case names, and the file system may tell upper from lower case.
    lowerCaseNames(*staged);
    if (retrieval) note(ui, QStringLiteral("Transfer Set File Unzipped......"), 0.25);
    note(ui, QStringLiteral("Checking integrity of transfer set files......."), 0.5);
    auto info = readInfo(*staged);
    if (!info) return info.error();
    // The objects table is the least a set must have. Other tables may be absent, and copyTableAs
    // then copies nothing for them.
    if (!fs::exists(*staged / "tr_object.dbf", ec)) return failure(Err::NotATable, kInvalidSet);
    return UnpackedSet{*staged, *info};
}

bool isSetPicture(const fs::path &file)
{
    // The extension is compared in lower case and with its dot, so Vase.JPG counts as a picture
    // and a file without an extension does not.
    static const std::set<std::string> kExtensions = {".bmp", ".dib",  ".exif", ".gif",  ".gfa",
                                                      ".jpg", ".jpeg", ".jpe",  ".jfif", ".ico",
                                                      ".png", ".tif",  ".tiff", ".emf"};
    return kExtensions.count(lower(file.extension().string())) > 0;
}

QString computerAndUser()
{
    // The environment is asked first, USER and then LOGNAME, and the system's account entry after
    // that. If none of them gives a name, the result is the host name followed by a blank.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("LOGNAME");
    if (user.isEmpty())
        if (const passwd *pw = getpwuid(getuid())) user = QString::fromLocal8Bit(pw->pw_name);
    return QSysInfo::machineHostName() + QLatin1Char(' ') + user;
}

// ---- the image check

Result<std::vector<OutsideImage>> imageCheck(const fs::path &folder)
{
    using Kind = images::PictureLink::Kind;
    // Stays empty when the appraisal has no preferences or no picture folder. A link that names a
    // folder then never matches it and is listed.
    QString reference;
    if (auto prefs = openIfThere(folder, "preferences", xbase::OpenMode::ReadOnly); prefs)
        reference = folderKey(store::firstRecordText(prefs->get(), "img_loc"));
    auto links = images::pictureLinks(folder);
    if (!links) return links.error();
    std::vector<OutsideImage> out;
    for (const images::PictureLink &l : *links) {
        // Kept elsewhere, or in the folder but gone: either way the set cannot carry it.
        const QString where = folderPart(l.path);
        const bool inFolder = folderKey(where) == reference;
        // The folder must match exactly and the file must exist. With /data/pics as the picture
        // folder, /data/pics/old/vase.jpg is listed as outside, which agrees with picturesIn
        // taking top-level files only.
        if (inFolder && QFileInfo(l.path).isFile()) continue;
        const QString entity = l.kind == Kind::Object       ? QStringLiteral("Object")
                               : l.kind == Kind::Comparable ? QStringLiteral("Object Comparable")
                               : l.kind == Kind::More       ? QStringLiteral("More Image")
                                                            : QStringLiteral("Addendum Image");
        // A comparable gets id 0, which is shown as no number at all. The last value marks a
        // missing file: a link inside the picture folder gets this far only when its file is gone.
        out.push_back({l.kind == Kind::Comparable ? 0 : l.id, l.idOwn, entity, where,
                       images::fileNamePart(l.path), inFolder});
    }
    return out;
}

QString unreachableText(const std::vector<OutsideImage> &rows, const QString &imageFolder)
{
    QStringList names;
    for (const auto &r : rows) {
        // Object 12 with no id of its own gives "vase.jpg (Object 12)", and with the own id A-7 it
        // gives "vase.jpg (Object A-7)". A file that is gone adds ", the file is gone" before the
        // closing bracket.
        QString who = r.entity;
        if (r.id) who += QLatin1Char(' ') + (r.idOwn.isEmpty() ? QString::number(r.id) : r.idOwn);
        names << QStringLiteral("%1 (%2%3)")
                     .arg(r.image, who, r.missing ? QStringLiteral(", the file is gone") : QString());
    }
    // The folder and the names are put in by one arg call, which fills both places at once. A
    // percent sign with a digit in a file name is therefore not taken for a place marker.
    return QStringLiteral(
               "%1 linked %2 cannot go with this transfer set: kept outside the appraisal's picture folder "
               "(%3), "
               "or the file is gone:\n\n%4\n\nCopy them into the picture folder (Appraisal Setup shows it) "
               "and "
               "create the set again, or create it without them.")
        .arg(rows.size())
        .arg(rows.size() == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(imageFolder.trimmed().isEmpty() ? QStringLiteral("none is set up") : imageFolder.trimmed(),
             images::shortList(names));
}

// ---- creating a set

namespace {

// One transfer set made, step by step: the appraisal checked, its transfer
// record written, its tables staged, the pictures gathered, the shared lists
// staged, the whole compressed and logged.
class SetCreation {
public:
    // The context, the target folder and the options are held by reference and must outlive this
    // object. createSet keeps it within a single call.
    SetCreation(const Context &c, const fs::path &targetDir, const CreateOptions &o)
        : c_(c), targetDir_(targetDir), o_(o), ui_(c.ui)
    {
    }
    Result<Created> run(const QString &appraisal);

private:
    // The appraisal is there, the target folder too, and nobody holds the appraisal.
    Status check(const QString &appraisal);
    // The set's own record: when, how many objects, which appraisal, where its pictures are.
    Status writeTransferRecord();
    // Sets staging_, so it has to run before gatherPictures and stageShared, which both put
    // something there, and before compress, which packs the folder.
    Status stageTables();
    // One picture folder's files, listed for the archive; what is missing is said and noted.
    void gatherPictures(bool wanted, const QString &from, const char *into, int &count,
                        const QString &checking, const QString &notSet, const QString &none,
                        const QString &missing, const QString &done);
    // The shared lists, without a password in the appraiser list.
    Status stageShared();
    Status compress();
    Status log();

    const Context &c_;
    const fs::path &targetDir_;
    const CreateOptions &o_;
    platform::Ui *ui_;
    // This folder, the register row and the name are set by check; the two picture folders below
    // are set by writeTransferRecord. Later steps rely on them without testing again.
    fs::path folder_;
    std::optional<appraisals::RegisterRow> registered_;
    QString name_, pict_, makerPict_;
    fs::path staging_;
    // Pictures are not copied into the staging folder. Each is kept as its path on disk with its
    // name in the archive, and compress has it read from where it lies.
    std::vector<backup::Source> pictures_;
    Created res_;
};

Result<Created> SetCreation::run(const QString &appraisal)
{
    // check and writeTransferRecord come before the staging folder is touched. The record is
    // written into the appraisal's folder first because stageTables copies it from there.
    XB_TRY(check(appraisal));
    XB_TRY(writeTransferRecord());
    XB_TRY(stageTables());
    // Missing pictures do not stop the set: gatherPictures returns no status and puts what it
    // could not find into res_.notes.
    gatherPictures(
        o_.pictures, pict_, "transfer_pictures", res_.pictures,
        QStringLiteral("Now checking for picture files to add to the transfer set....."),
        QStringLiteral("No folder specified for images in Report Preferences, cannot copy images...."),
        QStringLiteral("No picture files found in the %1 folder.  Check the Appraisal Setup tab\nto make "
                       "sure you have selected the folder where the pictures for this appraisal are "
                       "stored.\nThen create the transfer set again.")
            .arg(pict_),
        QStringLiteral("Cannot find the picture folder specified in the Appraisal Setup screen...."),
        QStringLiteral("Picture copying complete......."));
    // The same step for the makers, with the folder from the company table in place of the one
    // from the appraisal's preferences.
    gatherPictures(
        o_.makerPictures, makerPict_, "maker_pictures", res_.makerPictures,
        QStringLiteral("Now checking for artist/maker picture files to add to the transfer set....."),
        QStringLiteral("No folder specified for artist/maker images in Setup Appraiser Information, "
                       "cannot copy images...."),
        QStringLiteral("No picture files found in the %1 folder.  Check the Setup Appraiser screen\nto "
                       "make sure you have selected the folder where the pictures of artist/makers are "
                       "stored.\nThen create the transfer set again.")
            .arg(makerPict_),
        QStringLiteral("Cannot find the artist/maker picture folder specified in the Appraiser Setup "
                       "screen...."),
        QStringLiteral("Artist/Maker picture copying complete......."));
    if (o_.shared) XB_TRY(stageShared());
    note(ui_, QStringLiteral("Finished creating transfer set for %1 appraisal....").arg(name_), 1);
    note(ui_, QStringLiteral("Now compressing transfer set, please wait..."), 1);
    XB_TRY(compress());
    // Logged last, so a set whose archive could not be written leaves no row. An error from the
    // log itself is still returned, although the archive is then already in place.
    XB_TRY(log());
    // res_ is a member and would be copied by a plain return, so it is moved out; the object is
    // not used after this.
    return std::move(res_);
}

Status SetCreation::check(const QString &appraisal)
{
    std::error_code ec;
    folder_ = store::appraisalFolder(c_.root, appraisal);
    // A folder counts as an appraisal only when it holds an object table. A blank name is refused
    // separately, before the path made from it can matter.
    if (appraisal.trimmed().isEmpty() || !fs::exists(store::tablePath(folder_, "object"), ec))
        return failure(Err::FileNotFound,
                       QStringLiteral("The appraisal folder %1 was not found").arg(appraisal));
    if (!fs::is_directory(targetDir_, ec))
        return failure(Err::FileNotFound,
                       QStringLiteral("Select the disk and folder to store the transfer set"));
    // Tested before anything is written, as the next step already creates a table in this folder.
    if (!backup::lockTest(folder_)) return failure(Err::AccessDenied, kLocked);
    // The name as the appraisal list spells it (the folder may be in other letter case).
    registered_ = appraisals::findRegistered(c_.root, qs(folder_.filename()));
    // An appraisal missing from the list can still be sent: it goes under the name of its folder
    // and with an empty description.
    name_ = registered_ ? registered_->name.trimmed() : qs(folder_.filename());
    return {};
}

// In the appraisal's own folder (the next backup carries it).
Status SetCreation::writeTransferRecord()
{
    // Both picture folders are optional. If a table cannot be opened the path stays empty, and
    // gatherPictures later says that no folder is set.
    if (auto prefs = openIfThere(folder_, "preferences", xbase::OpenMode::ReadOnly); prefs)
        pict_ = store::firstRecordText(prefs->get(), "img_loc").trimmed();
    if (auto company = openIfThere(c_.root / "sharedfiles", "company", xbase::OpenMode::ReadOnly); company)
        makerPict_ = store::firstRecordText(company->get(), "m_img_loc").trimmed();
    {
        // The inner block closes the objects table as soon as the count is read, well before
        // stageTables copies its files.
        auto objects = Table::open(store::tablePath(folder_, "object"), xbase::OpenMode::ReadOnly, false);
        if (!objects) return objects.error();
        res_.objects = int((*objects)->recordCount());
    }
    note(ui_, QStringLiteral("Creating files to hold transfer set information......."), 1);
    XB_TRY(store::createTable(*store::findTable("transfer"), folder_, true));
    auto t = Table::open(store::tablePath(folder_, "transfer"), xbase::OpenMode::Exclusive);
    if (!t) return t.error();
    // The description is cut to 40 characters and the version to 10. The two picture folders are
    // recorded even when no pictures go along; the two logical fields say whether they were asked
    // for.
    return store::RecordWriter(**t)
        .dateTime("date", c_.now)
        .number("objects", res_.objects)
        .text("appraisal", name_)
        .text("desc", registered_ ? registered_->description.trimmed().left(40) : QString())
        .text("pict", pict_)
        .text("ver", c_.version.left(10))
        .text("artist", makerPict_)
        .logical("inc_pict", o_.pictures)
        .logical("inc_apict", o_.makerPictures)
        .append();
}

Status SetCreation::stageTables()
{
    note(ui_, QStringLiteral("Deleting any previous transfer files in this folder....."), 1);
    auto staged = freshStaging(c_.root);
    if (!staged) return staged.error();
    staging_ = *staged;
    note(ui_, QStringLiteral("Finished deleting any previous transfer files in this folder....."), 1);
    note(ui_, QStringLiteral("Copying %1 appraisal files to transfer set folder.......").arg(name_), 1);
    // The set's own record travels without the tr_ prefix, because readInfo looks for transfer.dbf
    // on the other side.
    XB_TRY(copyTableAs(folder_, "transfer", staging_, "transfer"));
    for (const char *t : kSetTables) {
        int files = 0;
        // A table the appraisal lacks gives no files and is passed over without an error. One that
        // consists of several files, such as data and memo, still counts as a single table.
        XB_TRY(copyTableAs(folder_, t, staging_, std::string("tr_") + t, &files));
        if (!files) continue;
        ++res_.tables;
        // The records are counted in the copy. This only feeds the totals, so a copy that cannot
        // be opened is left out of the count and does not end the run.
        auto copy =
            Table::open(store::tablePath(staging_, std::string("tr_") + t), xbase::OpenMode::ReadOnly, false);
        if (copy) res_.records += int((*copy)->recordCount());
    }
    note(ui_, QStringLiteral("Finished copying %1 appraisal files to the transfer folder.....").arg(name_),
         1);
    return {};
}

void SetCreation::gatherPictures(bool wanted, const QString &from, const char *into, int &count,
                                 const QString &checking, const QString &notSet, const QString &none,
                                 const QString &missing, const QString &done)
{
    // Three situations bring no pictures: no folder is set, the folder does not exist, or it holds
    // no file. Each is told and kept in the notes, and count then stays as it was.
    if (!wanted) return;
    std::error_code ec;
    note(ui_, checking, 1);
    if (from.isEmpty()) {
        note(ui_, notSet, 1);
        res_.notes << notSet;
        return;
    }
    const fs::path dir(from.toStdString());
    if (!fs::is_directory(dir, ec)) {
        note(ui_, missing, 1);
        res_.notes << missing;
        return;
    }
    fs::create_directories(staging_ / into, ec);
    const auto files = picturesIn(dir);
    if (!anyFileIn(dir)) {
        if (ui_) ui_->info(none, QStringLiteral("No picture files found"));
        res_.notes << none;
        return;
    }
    note(ui_, QStringLiteral("Copying pictures to transfer set, this may take a few minutes......."), 1);
    // The slash is the separator used inside zip archives, so vase.jpg is stored as
    // transfer_pictures/vase.jpg. Retrieval looks for folders of exactly these names, so they must
    // not change on one side alone.
    for (const fs::path &f : files) pictures_.push_back({f, std::string(into) + "/" + f.filename().string()});
    count = int(files.size());
    note(ui_, done, 1);
}

Status SetCreation::stageShared()
{
    std::error_code ec;
    note(ui_,
         QStringLiteral(
             "Now copying category, subcategory, artist/maker, document library, and glossary library to "
             "transfer set....."),
         1);
    const fs::path shared = c_.root / "sharedfiles";
    // A list this installation does not have is skipped here, so sharedTables counts only those
    // really carried.
    for (const char *t : kSharedPlain) {
        if (!fs::exists(store::tablePath(shared, t), ec)) continue;
        XB_TRY(copyTableAs(shared, t, staging_, t));
        ++res_.sharedTables;
    }
    for (const char *t : kSharedPrefixed) {
        if (!fs::exists(store::tablePath(shared, t), ec)) continue;
        XB_TRY(copyTableAs(shared, t, staging_, std::string("tr_") + t));
        ++res_.sharedTables;
    }
    // No password travels: the copy of the appraiser list carries none.
    if (auto people = openIfThere(staging_, "tr_appraiserinfo", xbase::OpenMode::Exclusive); people) {
        Table &t = **people;
        // The loop goes by record number from 1 to the last, so rows marked as deleted are emptied
        // too; they are still in the file and would travel with it. It works on the staged copy,
        // and the installation's own list is not changed.
        if (t.fieldIndex("password") >= 0)
            for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
                XB_TRY(t.go(r));
                XB_TRY(store::RecordWriter(t).text("password", {}).replace());
            }
    }
    note(ui_,
         QStringLiteral(
             "Category, subcategory, bibliography, artist/maker, document library, and glossary library "
             "copying is complete....."),
         1);
    return {};
}

// The staged tables in name order, then the pictures, then the originals of
// reduced pictures when asked for; refused before writing when the disk is too small.
Status SetCreation::compress()
{
    std::error_code ec;
    std::vector<backup::Source> files;
    backup::addTree(files, staging_);
    // Only the staged tables are sorted here. The pictures are added after the sort, so they stay
    // behind the tables, in the order picturesIn gave them.
    std::sort(files.begin(), files.end(),
              [](const backup::Source &a, const backup::Source &b) { return a.name < b.name; });
    files.insert(files.end(), pictures_.begin(), pictures_.end());
    // The folder of originals exists only where pictures were reduced, so its absence is normal
    // and adds nothing, even with the option on.
    if (const fs::path kept = folder_ / backup::kOriginalsFolder; o_.originals && fs::is_directory(kept, ec))
        XB_TRY(backup::addTopLevelFiles(files, kept, std::string(backup::kOriginalsFolder) + "/"));
    qint64 bytes = 0;
    for (const auto &f : files) bytes += qint64(fs::file_size(f.file, ec));
    // The sum is of the sizes before compression, so the test usually asks for more room than the
    // zip will need. It runs before the archive is opened, and a refusal leaves no partial file.
    if (auto space = backup::spaceProblem(targetDir_, bytes)) return failure(Err::DiskFull, *space);
    // An archive path given in the options is used as it stands; otherwise the name is built from
    // the appraisal and the time in the Context.
    res_.archive = o_.archive.empty() ? targetDir_ / setName(name_, c_.now).toStdString() : o_.archive;
    if (ui_) ui_->progressStart(QStringLiteral("Now compressing transfer set, please wait..."), 1000);
    // Progress is given in thousandths: 3 of 12 megabytes done gives 250. An empty total gives 0
    // and avoids a division by zero.
    Status written = backup::writeArchive(res_.archive, files, [&](qint64 done, qint64 total) {
        if (ui_) ui_->progressStep(int(total ? done * 1000 / total : 0));
    });
    // Ended before the status is returned, so the progress display also goes away when writing
    // failed.
    if (ui_) ui_->progressEnd();
    return written;
}

Status SetCreation::log()
{
    LogRow row;
    row.appraisal = name_;
    row.objects = res_.objects;
    row.pict = pict_;
    row.artist = makerPict_;
    row.incImg = o_.pictures ? 1 : 0;
    row.incAimg = o_.makerPictures ? 1 : 0;
    row.incShared = o_.shared ? 1 : 0;
    // There is nothing to overwrite when a set is made, so the two columns that matter for a
    // retrieval get N/A.
    row.exist = QStringLiteral("N/A");
    row.corr = QStringLiteral("Create");
    row.overwrite = QStringLiteral("N/A");
    // The clock is read again, so the row tells when the set was finished, while the name in the
    // archive tells when it was begun. With many pictures the two can lie minutes apart.
    return writeLog(c_.root, QDateTime::currentDateTime(), row);
}

}  // namespace

Result<Created> createSet(const Context &c, const QString &appraisal, const fs::path &targetDir,
                          const CreateOptions &o)
{
    SetCreation creation(c, targetDir, o);
    return creation.run(appraisal);
}

// ---- merging the lists

Result<std::vector<Merged>> mergeLists(const fs::path &staging, const fs::path &root, platform::Ui *ui)
{
    // The template table is the target twice: once from a plain template, matched by description
    // alone, and later from tr_template, matched by type and description. Each mergeOne reads the
    // target's keys afresh, so the second pass sees what the first one added.
    static const std::vector<MergeSpec> kMerges = {
        {"categories",
         "category",
         "category",
         {"category"},
         {"category", "cat_desc"},
         "Now adding any new categories in the transfer set to the category list....",
         "Added %1 new categories from the transfer set to the category list...."},
        {"subcategories",
         "scategory",
         "scategory",
         {"category"},
         {"category", "cat_desc"},
         "Now adding any new subcategories in the transfer set to the subcategory list....",
         "Added %1 new subcategories from the transfer set to the subcategory list...."},
        {"chapters",
         "chapter",
         "chapter",
         {"name"},
         {"name", "desc"},
         "Now adding any new chapters in the transfer set to the chapter list....",
         "Added %1 new chapters from the transfer set to the chapter list...."},
        {"glossary terms",
         "tr_glossarylib",
         "glossarylib",
         {"type", "term"},
         {"type", "term", "define"},
         "Now adding any new glossary terms in the transfer set to the glossary library....",
         "Added %1 new glossary terms from the transfer set to the glossary library...."},
        {"library documents (older sets)",
         "template",
         "template",
         {"descriptio"},
         {"descriptio", "content", "type", "last_spell"},
         "Now adding any new library documents in the transfer set to the document library....",
         "Added %1 new document from the transfer set to the document library...."},
        {"bibliography",
         "biblio",
         "biblio",
         {"author", "title"},
         {"author", "pub_date", "title", "subtitle", "edition", "place", "publisher", "userdef01", "note"},
         "Now adding any new bibliography documents in the transfer set to the bibliography library....",
         "Added %1 new bibliography from the transfer set to the bibliography library...."},
        // A maker comes with its dates and picture (pointed at the copied maker pictures).
        {"artist/makers",
         "tr_makerlib",
         "makerlib",
         {"term"},
         {"term", "define", "date", "image"},
         "Now adding any new artist/makers in the transfer set to the maker library....",
         "Added %1 new artist/makers transfer set to the maker library...."},
        {"documents",
         "tr_template",
         "template",
         {"type", "descriptio"},
         {"type", "descriptio", "content"},
         "Now adding any new documents in the transfer set to the document library....",
         "Added %1 new documents transfer set to the document library...."}};
    std::vector<Merged> out;
    const fs::path shared = root / "sharedfiles";
    for (const MergeSpec &m : kMerges) {
        auto n = mergeOne(staging, shared, m, ui);
        // The first failure ends the merging. Each list is written straight into the shared
        // tables, so the lists before it keep their new entries although no counts are returned.
        if (!n) return n.error();
        if (*n >= 0) out.push_back({QString::fromLatin1(m.list), *n});
    }
    return out;
}

// ---- retrieving a set

namespace {

// One retrieval of a transfer set, step by step. Until the set's tables are
// swapped in, a step that fails ends the retrieval with nothing of this
// installation changed; after that a failing step is reported with the
// retrieval, which stands, and the steps after it still run.
class Retrieval {
public:
    // The context and the options are held by reference and must outlive this object. The members
    // describe a single run, so a new object is needed for each archive.
    Retrieval(const Context &c, const RetrieveOptions &o) : c_(c), o_(o), ui_(c.ui) {}

    Result<Retrieved> run(const fs::path &archive);

private:
    // The set unpacked and its appraisal's name checked.
    Status unpack(const fs::path &archive);
    // The incoming tables under their own names, verified and brought to the current layout.
    Status conformIncoming();
    // Where the appraisal goes and whether it exists; false when the user keeps the existing one.
    Result<bool> chooseTarget();
    // An existing appraisal (or a folder with objects) kept as it was before it is replaced.
    Status keepExisting();
    // The set's tables, its transfer record and the field labels swapped in.
    Status swapInTables();
    void countTables();
    void replaceSettingsAndRegister();
    // Pictures into the folder the user chooses, every picture path that names one pointed there.
    void retrievePictures();
    void mergeSharedLists();
    // The originals of reduced pictures, when the set carries them: pictures only.
    void retrieveOriginals();
    void retrieveMakerPictures();
    // chosen comes in true when the options name a folder and goes out true when the user picked
    // one. Falling back to a default leaves it false, and the company's own folder setting is then
    // not changed.
    Status copyMakerPictures(bool &chosen);
    // Only the library entries the set brought are pointed at the copies.
    Status relinkMakerLibrary(const backup::Relink &relink);
    // The log row, the layout mended, the appraiser set, the appraisal remembered as the last.
    void finish();
    // Does nothing on success and adds one line to res_.problems on failure. The steps after the
    // swap report through this, because by then the new tables are in place and returning an error
    // would wrongly say that nothing was retrieved.
    void late(const QString &what, const xbase::Status &st)
    {
        if (!st)
            res_.problems << QStringLiteral("%1: %2").arg(what, QString::fromStdString(st.error().message));
    }

    const Context &c_;
    const RetrieveOptions &o_;
    platform::Ui *ui_;
    std::optional<UnpackedSet> unpacked_;
    fs::path staging_;
    SetInfo info_;
    Retrieved res_;
    // True when neither side is known to be multi-user. The settings are replaced only in that
    // case, even if the option asks for it.
    bool bothSingle_ = false;
    // Optional, because its folder is made only when conformIncoming runs. As a member it is still
    // there when swapInTables lists its files.
    std::optional<backup::Staging> incoming_;
    fs::path folder_;
    LogRow row_;
    // Source and destination of each file to be swapped in. countTables goes through the same list
    // afterwards, so it has to stay filled.
    std::vector<std::pair<fs::path, fs::path>> files_;
    // The bare names of the incoming table files, used after the swap to tell them from files left
    // over from the old appraisal.
    std::set<fs::path> brought_;
};

Result<Retrieved> Retrieval::run(const fs::path &archive)
{
    XB_TRY(unpack(archive));
    XB_TRY(conformIncoming());
    auto go = chooseTarget();
    if (!go) return go.error();
    // A declined retrieval is returned as a success with declined set. Only its log row has been
    // written by then.
    if (!*go) return std::move(res_);
    XB_TRY(keepExisting());
    XB_TRY(swapInTables());
    countTables();
    replaceSettingsAndRegister();
    // The set's own record decides here: if it was made without pictures, the user is not asked
    // for a folder.
    if (info_.includesPictures) retrievePictures();
    // The lists first: a maker the merge adds is pointed at its copied picture too.
    if (o_.mergeLists) mergeSharedLists();
    // Needs no flag from the set or the options, since it looks for its folder among the unpacked
    // files by itself.
    retrieveOriginals();
    if (info_.includesMakerPictures) retrieveMakerPictures();
    finish();
    return std::move(res_);
}

Status Retrieval::unpack(const fs::path &archive)
{
    auto unpacked = unpackSet(c_.root, archive, ui_, true);
    if (!unpacked) return unpacked.error();
    unpacked_ = std::move(*unpacked);
    staging_ = unpacked_->staging;
    info_ = unpacked_->info;
    res_.info = info_;
    // The name becomes a folder: it is held to the rules of a new appraisal's name.
    if (!appraisals::isFolderName(info_.appraisal))
        return failure(Err::InvalidArgument,
                       QStringLiteral("The transfer set names the appraisal \"%1\", which "
                                      "cannot be used as an appraisal folder; nothing was "
                                      "retrieved.")
                           .arg(info_.appraisal));
    // A set made where the company table travels plainly says whether its
    // installation was multi-user.
    bool sourceMulti = false;
    // The whole condition counts as single-user unless a company record can be read and says
    // otherwise.
    if (auto company = openIfThere(staging_, "company", xbase::OpenMode::ReadOnly); company)
        sourceMulti = store::onFirstRecord(company->get()) &&
                      store::RecordReader(**company).logical("multi").value_or(false);
    bothSingle_ = !o_.multi && !sourceMulti;
    return {};
}

Status Retrieval::conformIncoming()
{
    // The tables go to a second folder and lose their tr_ prefix on the way. The unpacked set
    // stays as it came, because the settings, the lists and the pictures are still read from it
    // later.
    incoming_.emplace(c_.root / "temprestore");
    if (!incoming_->ok())
        return failure(Err::WriteFailed, QStringLiteral("The folder for the retrieval cannot be created"));
    for (const char *t : kSetTables)
        XB_TRY(copyTableAs(staging_, std::string("tr_") + t, incoming_->path, t));
    // Checked before conforming, so that a damaged table is refused and not rebuilt, and once more
    // at the end, because conforming may have changed the files. Up to here only the two working
    // folders have been written to.
    XB_TRY(backup::verifyTables(incoming_->path));
    repair::ChangeReport report;
    for (const char *t : kSetTables) {
        auto conformed = repair::conformTable(incoming_->path, *store::findTable(t),
                                              {c_.now.date(), info_.appraisal}, report);
        if (!conformed) return conformed.error();
    }
    return backup::verifyTables(incoming_->path);
}

Result<bool> Retrieval::chooseTarget()
{
    std::error_code ec;
    note(ui_, QStringLiteral("Checking to see if the appraisal already exists......."), 0.5);
    folder_ = store::appraisalFolder(c_.root, info_.appraisal);
    // If no folder is found for the name, the set's own spelling becomes the name of the new one.
    // Retrieval::unpack has already held that name to the rules for folder names.
    if (!fs::exists(folder_, ec)) folder_ = c_.root / info_.appraisal.toStdString();
    res_.appraisal = registeredName(c_.root, qs(folder_.filename()));
    // An appraisal exists when it is both in the list and has an objects table. A folder with
    // objects that the list does not know is replaced without the question, but keepExisting still
    // makes a copy of it.
    res_.existed = !res_.appraisal.isEmpty() && fs::exists(store::tablePath(folder_, "object"), ec);
    if (res_.appraisal.isEmpty()) res_.appraisal = qs(folder_.filename());
    row_.created = info_.created;
    row_.appraisal = res_.appraisal;
    row_.objects = qint64(info_.objects);
    row_.incShared = o_.mergeLists ? 1 : 0;
    row_.exist = res_.existed ? QStringLiteral("Yes") : QStringLiteral("No");
    row_.corr = QStringLiteral("Retrieve");
    row_.overwrite = QStringLiteral("Yes");
    // No question is put when there is nothing to overwrite, when asking is switched off or when
    // there is no Ui. In the remaining case only a yes goes on.
    if (!res_.existed || !o_.ask || !ui_ ||
        ui_->ask(
            QStringLiteral("The %1 appraisal being retrieved already exists. Retrieving this transfer set "
                           "will overwrite the appraisal information with the information in the transfer "
                           "set. Do you want to continue?")
                .arg(res_.appraisal),
            res_.appraisal + QStringLiteral(" Appraisal Already Exists")))
        return true;
    ui_->message(
        {QStringLiteral("Retrieval of transfer set cancelled. One minute while we clean up temporary files."),
         QStringLiteral("Cleaning up"), platform::Icon::Information, platform::Buttons::Ok, 0, 3});
    row_.overwrite = QStringLiteral("No");
    // The decline gets a log row too. At this point an error while writing it still ends the
    // retrieval, as no table has been replaced.
    XB_TRY(writeLog(c_.root, c_.now, row_));
    res_.declined = true;
    return false;
}

Status Retrieval::keepExisting()
{
    std::error_code ec;
    // A folder with objects that the appraisal list does not know is kept too:
    // nothing that holds objects is replaced without a copy.
    if (fs::exists(store::tablePath(folder_, "object"), ec)) {
        // Nobody may hold the appraisal while it is replaced; it is kept as it was first.
        if (!backup::lockTest(folder_)) return failure(Err::AccessDenied, kLocked);
        auto kept = backup::keepAsItIs(folder_, c_.now);
        if (!kept) return kept.error();
        // The place of the copy goes into the result, so the caller can tell where the earlier
        // state is kept.
        res_.backup = *kept;
        if (ui_)
            ui_->message(
                {QStringLiteral("We just made a quick backup of this appraisal before retrieving the "
                                "transfer set...Click OK to continue"),
                 QStringLiteral("Backup complete"), platform::Icon::Information, platform::Buttons::Ok, 0,
                 3});
    }
    // Makes the folder of a new appraisal. For one that exists create_directories finds it in
    // place and reports no error, so both cases share this line.
    fs::create_directories(folder_, ec);
    if (ec)
        return failure(Err::WriteFailed,
                       QStringLiteral("The appraisal folder cannot be created: %1").arg(qs(folder_)));
    return {};
}

Status Retrieval::swapInTables()
{
    std::error_code ec;
    note(ui_, QStringLiteral("Retrieving transfer set....."), 0.5);
    for (const auto &e : fs::directory_iterator(incoming_->path, ec))
        if (e.is_regular_file()) {
            files_.emplace_back(e.path(), folder_ / e.path().filename());
            brought_.insert(e.path().filename());
        }
    // The transfer record is not among the tables conformed above, so it comes straight from the
    // unpacked set, with its memo file when there is one.
    files_.emplace_back(staging_ / "transfer.dbf", folder_ / "transfer.dbf");
    if (fs::exists(staging_ / "transfer.fpt", ec))
        files_.emplace_back(staging_ / "transfer.fpt", folder_ / "transfer.fpt");
    // The field labels travel with the shared lists.
    for (const char *t : {"field_labels_parent", "field_labels_child"})
        for (const fs::path &f : store::tableFiles(staging_, std::string("tr_") + t))
            files_.emplace_back(f,
                                c_.root / "sharedfiles" / (std::string(t) + lower(f.extension().string())));
    // The appraisal's tables and the field labels go in by one call, so there is a single point of
    // failure. It is the last step whose error ends the retrieval as a whole.
    XB_TRY(backup::swapIn(files_));
    // A table the set brought without its index or memo keeps none of the old ones.
    for (const char *t : kSetTables) {
        // If the set brings object.dbf but no object.fpt, an object.fpt left from the old
        // appraisal is removed, since it belongs to other records. Tables the set does not bring
        // at all are passed over here and keep all their files.
        if (!brought_.count(fs::path(std::string(t) + ".dbf"))) continue;
        for (const fs::path &f : store::tableFiles(folder_, t))
            if (!brought_.count(f.filename())) fs::remove(f, ec);
    }
    return {};
}

void Retrieval::countTables()
{
    // The field labels went to sharedfiles, so the folder test leaves them out. transfer.dbf
    // counts as a table, but its record is not added: an object table of 120 rows and the transfer
    // record give 2 tables and 120 records.
    for (const auto &[from, to] : files_)
        if (to.parent_path() == folder_ && lower(to.extension().string()) == ".dbf") {
            ++res_.tables;
            if (auto t = Table::open(to, xbase::OpenMode::ReadOnly, false);
                t && to.filename() != "transfer.dbf")
                res_.records += int((*t)->recordCount());
        }
}

void Retrieval::replaceSettingsAndRegister()
{
    if (o_.replaceSettings && bothSingle_) {
        note(ui_, QStringLiteral("Updating company file....."), 0.25);
        const xbase::Status replaced = replaceSettings(staging_, c_.root);
        late(QStringLiteral("the company and appraiser settings could not be replaced"), replaced);
        // Taken from the status, so the result does not claim a replacement that failed and was
        // reported as a problem.
        res_.settingsReplaced = bool(replaced);
    }
    // Done for each retrieval that gets this far, whether or not the settings were replaced.
    // Without its row the list would not show the appraisal.
    late(QStringLiteral("the appraisal list could not be updated"),
         backup::addRegisterRow(c_.root, res_.appraisal, info_.description, c_.now));
}

void Retrieval::retrievePictures()
{
    std::error_code ec;
    const fs::path setPictures = staging_ / "transfer_pictures";
    // Stays empty when the set holds no pictures and when the user cancels. That is the one sign
    // the code below uses to stop.
    QString into;
    if (!fs::exists(setPictures, ec) || !anyFileIn(setPictures)) {
        note(ui_,
             QStringLiteral(
                 "No object, comparable, more, or addendum pictures found in this transfer set....."),
             1);
    } else if (!o_.ask || !ui_) {
        // Without a question the folder from the options is used, or else the appraisal's own
        // picture folder. The dialog further down starts from the same choice.
        into = o_.pictures.isEmpty() ? qs(backup::ownPicturesFolder(folder_)) : o_.pictures;
    } else {
        note(ui_, QStringLiteral("Beginning processing of any pictures....."), 0.5);
        ui_->info(QStringLiteral("Next you can select the folder to place the pictures in"),
                  QStringLiteral("Select Folder for Pictures"));
        auto chosen =
            ui_->folder(QStringLiteral("Locate or create the folder where you wish to place the images..."),
                        o_.pictures.isEmpty() ? qs(backup::ownPicturesFolder(folder_)) : o_.pictures);
        if (!chosen || chosen->trimmed().isEmpty())
            ui_->info(
                QStringLiteral("Picture retrieval was cancelled. Transfer set retrieval will continue."),
                QStringLiteral("Picture retrieval cancelled"));
        else
            into = *chosen;
    }
    if (into.isEmpty()) return;
    // The steps sit in a lambda so that XB_TRY has a function to leave: the first error ends the
    // work on the pictures, late records it, and the retrieval goes on.
    late(QStringLiteral("the pictures could not be retrieved"), [&]() -> xbase::Status {
        const fs::path dir(into.toStdString());
        fs::create_directories(dir, ec);
        note(ui_, QStringLiteral("Copying pictures from transfer set.  This may take a few minutes......."),
             0.5);
        auto relink = backup::copyPictures(setPictures, dir);
        if (!relink) return relink.error();
        // Skipped names get their folder in front, so that a vase.jpg from here can be told from
        // one among the maker pictures.
        for (const QString &n : relink->skipped) res_.skipped << QStringLiteral("transfer_pictures/") + n;
        note(ui_, QStringLiteral("Picture copying finished......."), 0.5);
        // The copies may lie in another folder than on the source computer, so each table that
        // stores a picture path is taken through the same list of old and new places.
        XB_TRY(backup::relinkField(folder_, "object",
                                   {"image1", "image2", "image3", "image4", "image5", "image6"}, *relink));
        XB_TRY(backup::relinkField(folder_, "comparable", {"image"}, *relink));
        XB_TRY(backup::relinkField(folder_, "appraisalimages", {"image_loc"}, *relink));
        XB_TRY(backup::relinkField(folder_, "addendumimages", {"image_loc"}, *relink));
        note(ui_, QStringLiteral("Object, comparable, more, and addendum pictures relinked..."), 0.5);
        // Set only after all relinking went through. If a step before fails, the count and the
        // folder stay empty, and finish writes no picture folder into the log row.
        res_.pictures = relink->copied;
        res_.picturesFolder = QDir::cleanPath(into);
        return backup::setPictureFolder(folder_, res_.picturesFolder);
    }());
}

void Retrieval::mergeSharedLists()
{
    note(ui_,
         QStringLiteral("Updating chapters, categories, subcategories, artist/makers, bibliography, document "
                        "library and glossary library......."),
         0.25);
    // If merging fails part-way, res_.merged stays empty and a problem is reported in its place.
    auto merged = mergeLists(staging_, c_.root, ui_);
    if (merged)
        res_.merged = *merged;
    else
        late(QStringLiteral("the shared lists could not be merged"), merged.error());
    note(ui_,
         QStringLiteral(
             "Chapters, Categories, Subcategories, Document Library, Bibliography, Artist/Maker, and "
             "Glossary Library updating finished......."),
         0.5);
}

void Retrieval::retrieveOriginals()
{
    std::error_code ec;
    const fs::path kept = staging_ / backup::kOriginalsFolder;
    // The transfer record has no field for the originals, so the presence of their folder is the
    // only sign that the set carries them.
    if (!fs::is_directory(kept, ec)) return;
    late(QStringLiteral("the originals of reduced pictures could not be retrieved"), [&]() -> xbase::Status {
        fs::create_directories(folder_ / backup::kOriginalsFolder, ec);
        auto copied = backup::copyPictures(kept, folder_ / backup::kOriginalsFolder);
        if (!copied) return copied.error();
        // Only the names that were skipped are taken from the result. No table is relinked here,
        // and the pictures in use keep their paths.
        for (const QString &n : copied->skipped)
            res_.skipped << QStringLiteral("%1/%2").arg(QLatin1String(backup::kOriginalsFolder), n);
        return {};
    }());
}

void Retrieval::retrieveMakerPictures()
{
    late(QStringLiteral("the artist/maker pictures could not be retrieved"), [&]() -> xbase::Status {
        note(ui_, QStringLiteral("Beginning processing of any artist/maker pictures....."), 0.5);
        // A folder named in the options counts as chosen, so it also becomes the company's folder
        // at the end of this step.
        bool chosen = !o_.makerPictures.isEmpty();
        std::error_code ec;
        if (info_.makerPictures.isEmpty() || !fs::exists(staging_ / "maker_pictures", ec))
            note(ui_, QStringLiteral("No artist/maker pictures found in this transfer set....."), 1);
        else
            XB_TRY(copyMakerPictures(chosen));
        // A folder the user chose becomes the company's folder of maker pictures.
        if (chosen && !res_.makerPicturesFolder.isEmpty()) {
            // Reached only after copyMakerPictures went through to its end, as it fills the folder
            // in the result last. A set without maker pictures therefore leaves the company's
            // setting alone.
            auto company =
                Table::open(store::tablePath(c_.root / "sharedfiles", "company"), xbase::OpenMode::Shared);
            if (company && store::onFirstRecord(company->get()))
                XB_TRY(store::RecordWriter(**company).text("m_img_loc", res_.makerPicturesFolder).replace());
        }
        return {};
    }());
}

// Into the folder given, or asked for, or the company's own (else My Pictures).
Status Retrieval::copyMakerPictures(bool &chosen)
{
    const fs::path makerPictures = staging_ / "maker_pictures";
    QString ownFolder;
    if (auto company = openIfThere(c_.root / "sharedfiles", "company", xbase::OpenMode::ReadOnly); company)
        ownFolder = store::firstRecordText(company->get(), "m_img_loc").trimmed();
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    QString into;
    // The folder from the options comes first. Otherwise the user is asked, starting from the
    // company's folder, and a cancelled dialog leads to My Pictures. Without a question the
    // company's folder is used, or My Pictures if none is set.
    if (chosen) {
        into = o_.makerPictures;
    } else if (o_.ask && ui_) {
        ui_->info(QStringLiteral("Next you can select the folder to place the artist/maker images in"),
                  QStringLiteral("Select Folder for Images"));
        auto picked =
            ui_->folder(QStringLiteral("Locate or create the folder where you wish to place the images..."),
                        ownFolder.isEmpty() ? pictures : ownFolder);
        if (picked && !picked->trimmed().isEmpty()) {
            into = *picked;
            chosen = true;
        } else {
            ui_->info(QStringLiteral("A folder was not selected, will use your My Pictures folder"),
                      QStringLiteral("No Folder Selected for Images"));
            into = pictures;
        }
    } else {
        into = ownFolder.isEmpty() ? pictures : ownFolder;
    }
    std::error_code ec;
    const fs::path dir(into.toStdString());
    fs::create_directories(dir, ec);
    note(ui_,
         QStringLiteral("Checking to see how many artist/maker pictures are in this transfer set......."),
         0.5);
    if (!anyFileIn(makerPictures)) {
        note(ui_, QStringLiteral("Found the folder but no picture files in this folder....."), 1);
        return {};
    }
    note(ui_, QStringLiteral("Copying pictures from transfer set.  This may take a few minutes......."), 0.5);
    auto relink = backup::copyPictures(makerPictures, dir);
    if (!relink) return relink.error();
    for (const QString &n : relink->skipped) res_.skipped << QStringLiteral("maker_pictures/") + n;
    note(ui_, QStringLiteral("Artist/Maker Picture copying finished......."), 1);
    note(ui_, QStringLiteral("Relinking the makers to the images in the new folder......"), 0.5);
    // The appraisal's own maker table was just replaced by the set's, so the whole of it is
    // relinked. The shared library also holds entries from elsewhere and is gone through by name.
    XB_TRY(backup::relinkField(folder_, "maker", {"image"}, *relink));
    XB_TRY(relinkMakerLibrary(*relink));
    note(ui_, QStringLiteral("Artist Maker pictures relinked..."), 0.5);
    res_.makerPictures = relink->copied;
    res_.makerPicturesFolder = QDir::cleanPath(into);
    return {};
}

Status Retrieval::relinkMakerLibrary(const backup::Relink &relink)
{
    // The terms are kept in the form keyOf gives them, the same that mergeOne compares by. An
    // entry counts as brought by the set even if letter case or blanks differ.
    std::set<QString> terms;
    if (auto lib = openIfThere(staging_, "tr_makerlib", xbase::OpenMode::ReadOnly); lib) {
        (*lib)->setDeletedHidden(true);
        XB_TRY((*lib)->goTop());
        while (!(*lib)->eof()) {
            terms.insert(keyOf(**lib, {"term"}));
            XB_TRY((*lib)->skip(1));
        }
    }
    // If the set has no maker library, or an empty one, there is nothing to point anywhere and the
    // shared table is not opened.
    if (terms.empty()) return {};
    auto lib = Table::open(store::tablePath(c_.root / "sharedfiles", "makerlib"), xbase::OpenMode::Shared);
    if (!lib) return lib.error();
    // The loop goes by record number and so meets deleted rows as well, which the next test passes
    // over.
    for (std::uint32_t r = 1; r <= (*lib)->recordCount(); ++r) {
        XB_TRY((*lib)->go(r));
        if ((*lib)->deleted() || !terms.count(keyOf(**lib, {"term"}))) continue;
        const QString v = store::RecordReader(**lib).text("image").value_or({}).trimmed();
        // An empty answer means the picture was not among those copied, and the entry keeps its
        // path. An entry that already has the right path is not written again.
        const QString now = v.isEmpty() ? QString() : relink.find(v);
        if (!now.isEmpty() && now != v) XB_TRY(store::RecordWriter(**lib).text("image", now).replace());
    }
    return {};
}

void Retrieval::finish()
{
    note(ui_, QStringLiteral("Transfer set retrieved for %1 appraisal....").arg(res_.appraisal), 1);
    // The row was begun in chooseTarget; only the two folders are added, as they are known now.
    // Each stays empty when no pictures of its kind were placed.
    row_.pict = res_.picturesFolder;
    row_.artist = res_.makerPicturesFolder;
    late(QStringLiteral("the transfer log could not be written"), writeLog(c_.root, c_.now, row_));
    // The retrieved appraisal (with the template and shared tables) brought to
    // the current layout; its tags rebuilt.
    res_.problems << backup::mendAppraisal(folder_, c_.now.date(), o_.multi);
    // The working appraiser matters in multi-user mode only. An empty name leaves the one that
    // came with the set.
    if (o_.multi && !o_.appraiser.isEmpty()) {
        auto prefs = Table::open(store::tablePath(folder_, "preferences"), xbase::OpenMode::Exclusive);
        if (!prefs)
            late(QStringLiteral("the appraiser could not be set"), prefs.error());
        else if (store::onFirstRecord(prefs->get()))
            late(QStringLiteral("the appraiser could not be set"),
                 store::RecordWriter(**prefs).text("appraiser", o_.appraiser).replace());
    }
    // The name as res_ holds it is remembered, which follows the appraisal list's spelling when
    // the appraisal was registered before.
    late(QStringLiteral("it could not be remembered as the last appraisal"),
         appraisals::rememberLastAppraisal(c_.root, res_.appraisal, o_.multi, o_.login));
}

}  // namespace

Result<Retrieved> retrieveSet(const Context &c, const fs::path &archive, const RetrieveOptions &o)
{
    Retrieval retrieval(c, o);
    return retrieval.run(archive);
}

// ---- client data sets

Result<ClientSet> appendClientSet(const Context &c, const fs::path &archive, appraisals::OpenAppraisal &open,
                                  const QString &pictures, bool ask)
{
    platform::Ui *ui = c.ui;
    std::error_code ec;
    // A client data set is unpacked and tested exactly like a transfer set; the false only leaves
    // out the notices meant for a full retrieval.
    auto unpacked = unpackSet(c.root, archive, ui, false);
    if (!unpacked) return unpacked.error();
    const fs::path staging = unpacked->staging;
    const SetInfo &info = unpacked->info;
    backup::Staging incoming(c.root / "temprestore");
    if (!incoming.ok())
        return failure(Err::WriteFailed, QStringLiteral("The folder for the retrieval cannot be created"));
    // Only these three tables are brought over. The other appraisal tables in the archive, its
    // preferences among them, are not copied, so they cannot replace those of the open appraisal.
    for (const char *t : {"object", "objectset", "appraisalimages"})
        XB_TRY(copyTableAs(staging, std::string("tr_") + t, incoming.path, t));
    XB_TRY(backup::verifyTables(incoming.path));

    ClientSet res;
    const fs::path setPictures = staging / "transfer_pictures";
    fs::path into;
    // All three must hold: the set names a picture folder, it was unpacked, and it has a file in
    // it. Otherwise into stays empty and the copying below is left out.
    if (info.pictures.isEmpty() || !fs::exists(setPictures, ec) || !anyFileIn(setPictures)) {
        note(ui, QStringLiteral("No pictures found in this client data set....."), 1);
    } else {
        // The folder given by the caller comes before the appraisal's own. With ask on, this is
        // only where the dialog starts.
        into = pictures.isEmpty() ? backup::ownPicturesFolder(store::appraisalFolder(c.root, open.global))
                                  : fs::path(pictures.toStdString());
        if (ask && ui) {
            ui->info(QStringLiteral("Next you can select the folder to place the pictures in"),
                     QStringLiteral("Select Folder for Pictures"));
            auto chosen = ui->folder(
                QStringLiteral("Locate or create the folder where you wish to place the images..."),
                qs(into));
            if (!chosen || chosen->trimmed().isEmpty()) {
                ui->info(QStringLiteral(
                             "Picture retrieval was cancelled. Client data set retrieval will continue."),
                         QStringLiteral("Picture retrieval cancelled"));
                // An empty path stands for "no pictures" from here on: nothing is copied, the
                // import is given no folder, and img_loc is not changed.
                into.clear();
            } else {
                into = fs::path(chosen->toStdString());
            }
        }
    }
    if (!into.empty()) {
        fs::create_directories(into, ec);
        note(ui, QStringLiteral("Copying pictures from client data set.  This may take a few minutes......."),
             0.5);
        auto copied = backup::copyPictures(setPictures, into);
        // Here an error ends the whole call, unlike in Retrieval, as the import of the objects has
        // not begun yet.
        if (!copied) return copied.error();
        res.pictures = copied->copied;
        res.picturesFolder = QDir::cleanPath(qs(into));
        note(ui, QStringLiteral("Picture copying finished......."), 0.5);
        note(ui, QStringLiteral("Atttemptng relinking the objects to the images in the new folder......"),
             0.5);
    }
    note(ui, QStringLiteral("Retrieving client data set....."), 0.5);
    note(ui, QStringLiteral("Updating objects....."), 1);
    // New numbers, serial numbers and GUIDs for the incoming objects only.
    auto imported = importexport::importPriorAppraisal(open, incoming.path, into, false);
    if (!imported) return imported.error();
    res.objects = imported->objects;
    res.sets = imported->sets;
    // The preferences are written through the table of the open appraisal, and only when pictures
    // were copied; otherwise the picture folder in use stays as it is.
    if (!res.picturesFolder.isEmpty())
        if (xbase::Table *prefs = open.table("preferences"); store::onFirstRecord(prefs))
            XB_TRY(store::RecordWriter(*prefs).text("img_loc", res.picturesFolder).replace());
    note(ui, QStringLiteral("Client data set retrieved for %1 appraisal....").arg(open.global), 1);
    return res;
}

}  // namespace transfer
