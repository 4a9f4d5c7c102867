/*
 * Mends appraisal data at several levels. rebuildTable copies what it can read of one table into a
 * new one; repairAppraisal does so for each appraisal table with damaged records, then reindexes
 * and checks the folder. checkForCorrupt looks at the object table's records, picks between a
 * reindex and that full repair, and tells the user the outcome. repairAppraisalList stands apart
 * and completes the shared register from the folders on disk. Much of the order here comes from
 * closing a table before the next step opens or moves its files.
 */
#include "repair/fixes.h"

#include <set>

#include "platform/ui.h"
#include "repair/check.h"
#include "repair/reindex.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace repair {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

bool isMemo(xbase::FieldType t)
{
    return t == xbase::FieldType::Memo || t == xbase::FieldType::General || t == xbase::FieldType::Picture ||
           t == xbase::FieldType::Blob;
}

std::vector<fs::path> filesOf(const fs::path &folder, const std::string &name)
{
    std::vector<fs::path> out;
    for (const char *ext : {".dbf", ".fpt", ".dbt", ".cdx"}) {
        std::error_code ec;
        const fs::path p = folder / (name + ext);
        if (fs::exists(p, ec)) out.push_back(p);
    }
    return out;
}

// A rename cannot cross file systems, so an error from it leads to the copy. Either way a file
// already at the target is replaced.
Status moveFile(const fs::path &from, const fs::path &to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec) return {};
    // Another file system: copied, then removed.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return xbase::Error{xbase::Err::WriteFailed, from.string() + " could not be moved: " + ec.message()};
    fs::remove(from, ec);
    return {};
}

// Names a record for the lost list, such as "record 12 (id 340)". Without an id column, or when
// the id is null or cannot be read, the number stands alone.
QString who(Table &t, std::uint32_t r)
{
    if (t.fieldIndex("id") >= 0) {
        auto v = t.get("id");
        if (v && !v->isNull()) return QStringLiteral("record %1 (id %2)").arg(r).arg(qint64(v->num()));
    }
    return QStringLiteral("record %1").arg(r);
}

// Damage to the records or memo references, read with the index closed (the
// reindex mends an index).
bool recordsDamaged(Table &t)
{
    // rfind(prefix, 0) == 0 asks whether the text begins with the prefix. A problem that begins
    // with none of the three index prefixes counts as damage to the records, so a new wording for
    // an index fault in verify has to be added here or it leads to a rebuild.
    for (const auto &p : t.verify())
        if (p.rfind("the table has a structural index flag", 0) != 0 &&
            p.rfind("the structural index", 0) != 0 && p.rfind("tag ", 0) != 0)
            return true;
    return false;
}

}  // namespace

// Source and copy lie side by side in the folder meanwhile: for "object" the damaged files are
// object-damaged.dbf and its memo file, and the new table is object.dbf. From the opening of the
// source to the read-back, a failure that ends the work goes through putBack. A value that cannot
// be read or a record that cannot be appended is only noted in lost.
Result<TableRepair> rebuildTable(const fs::path &folder, const std::string &table, const fs::path &aside)
{
    TableRepair result;
    result.table = QString::fromStdString(table);
    const fs::path path = store::tablePath(folder, table);
    std::error_code ec;
    if (!fs::exists(path, ec)) return xbase::Error{xbase::Err::FileNotFound, path.string()};

    // The damaged files step aside under a name of their own (a table and its
    // memo file keep one base name, so the pair still opens).
    const std::string damagedName = table + "-damaged";
    for (const fs::path &f : filesOf(folder, damagedName)) fs::remove(f, ec);
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const fs::path &f : filesOf(folder, table)) {
        // The index is not kept: the rebuilt table gets its tags anew.
        if (f.extension() == ".cdx") continue;
        const fs::path to = folder / (damagedName + f.extension().string());
        XB_TRY(moveFile(f, to));
        moved.emplace_back(f, to);
    }
    // The new files go first, because they hold the names the damaged ones return to. filesOf
    // looks at the disk at the moment of the call, so a half-made table is cleared as well.
    auto putBack = [&] {
        for (const fs::path &f : filesOf(folder, table)) fs::remove(f, ec);
        for (const auto &[original, now] : moved) (void)moveFile(now, original);
    };
    const fs::path damagedPath = store::tablePath(folder, damagedName);
    fs::remove(folder / (table + ".cdx"), ec);

    auto src = Table::open(damagedPath, xbase::OpenMode::ReadOnly, false);
    if (!src) {
        putBack();
        return src.error();
    }
    Table &from = **src;
    xbase::CreateOptions opts;
    opts.codePage = from.codePage();
    opts.version = from.version();
    if (from.hasMemo()) opts.memoBlockSize = from.memoBlockSize();
    opts.keep = from.fields();
    if (auto st = Table::create(path, from.fieldSpecs(), opts); !st) {
        putBack();
        return st.error();
    }
    {
        auto dst = Table::open(path, xbase::OpenMode::Exclusive, false);
        if (!dst) {
            putBack();
            return dst.error();
        }
        Table &to = **dst;
        // Deleted rows stay visible so that the loop below can step through the record numbers
        // from 1 to count and drop them itself.
        from.setDeletedHidden(false);
        const std::uint32_t count = from.recordCount();
        // A last record the file holds only part of cannot be read back.
        {
            const auto size = fs::file_size(damagedPath, ec);
            // Say the header takes 200 bytes, a record 50, and the count is 10. A file of 730
            // bytes has a body of 530, ten whole records and 30 bytes over, so record 11 is named
            // as cut short. A remainder of 1 passes, since the end-of-file mark of a .dbf takes
            // one byte. If the size cannot be read, body is 0 and nothing is reported.
            const std::uint64_t body = !ec && size > from.headerLength() ? size - from.headerLength() : 0;
            if (from.recordLength() && body % from.recordLength() > 1 && body / from.recordLength() == count)
                result.lost << QStringLiteral("record %1 was cut short in the file and could not be read")
                                   .arg(count + 1);
        }
        for (std::uint32_t r = 1; r <= count; ++r) {
            // With a count of 10, a stop at record 4 reports "record 4 and the 6 after it". The
            // records copied before it are kept.
            if (!from.go(r)) {
                result.lost << QStringLiteral("record %1 and the %2 after it could not be read")
                                   .arg(r)
                                   .arg(count - r);
                break;
            }
            if (from.deleted()) continue;
            std::vector<xbase::Assignment> values;
            for (int i = 0; i < from.fieldCount(); ++i) {
                const auto &spec = from.field(i).spec;
                auto v = from.get(i);
                // A value that cannot be read is left out of the assignments, and the record still
                // goes over with its other columns. The index i fits both tables because the new
                // one was made from this one's fieldSpecs.
                if (!v) {
                    result.lost << QStringLiteral("%1, %2: %3")
                                       .arg(who(from, r), QString::fromStdString(spec.name).toLower(),
                                            QString::fromStdString(v.error().text()));
                    continue;
                }
                if (isMemo(spec.type) && !v->isNull() && !v->str().empty()) ++result.memos;
                values.emplace_back(i, *v);
            }
            if (auto st = to.append(values); !st) {
                result.lost << QStringLiteral("%1 could not be written: %2")
                                   .arg(who(from, r), QString::fromStdString(st.error().text()));
                continue;
            }
            ++result.records;
        }
        // The tags the table should have.
        const store::TableDef *def = store::findTable(table);
        // The tags come from the catalogue, not from the damaged table. A table the catalogue does
        // not list is rebuilt without any.
        if (def && !def->tags.empty()) {
            if (auto st = to.createTags(def->tags); !st) {
                // Both tables are closed before putBack removes the files of one and renames those
                // of the other. The references to and from are dead from here on.
                dst->reset();
                src->reset();
                putBack();
                return st.error();
            }
        }
        if (auto st = to.sync(); !st) {
            dst->reset();
            src->reset();
            putBack();
            return st.error();
        }
    }
    src->reset();
    // The rebuilt table must read back clean before the damaged one leaves.
    std::vector<std::string> problems;
    {
        // The table is opened afresh, so what is verified is what can be read back from the files,
        // tags included. A failure to open counts as a problem too.
        auto check = Table::open(path, xbase::OpenMode::ReadOnly);
        problems = check ? (*check)->verify() : std::vector<std::string>{check.error().text()};
    }
    if (!problems.empty()) {
        putBack();
        return xbase::Error{xbase::Err::WriteFailed,
                            "The rebuilt " + table + " table did not read back clean (" + problems.front() +
                                "); the damaged table was put back as it was"};
    }
    fs::create_directories(aside, ec);
    for (const auto &[original, now] : moved) {
        const fs::path to = aside / original.filename();
        if (auto st = moveFile(now, to); !st) return st.error();
    }
    result.keptAside = aside;
    return result;
}

Result<AppraisalRepair> repairAppraisal(const fs::path &root, const QString &appraisal, const QDateTime &now)
{
    AppraisalRepair result;
    const fs::path folder = store::appraisalFolder(root, appraisal);
    std::error_code ec;
    if (!fs::exists(folder / "object.dbf", ec))
        return xbase::Error{xbase::Err::FileNotFound,
                            "The appraisal " + appraisal.toStdString() + " has no object table"};
    // The name is stamped to the second and fixed before the first rebuild, so the damaged files
    // of one repair are kept together.
    const fs::path aside = root / "archive" /
                           (folder.filename().string() + "-repair-" +
                            now.toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString());
    // Damage to the records themselves needs a rebuild; damage to the index
    // alone is mended by the reindex that follows.
    std::set<std::string> damaged;
    for (const auto &def : store::catalogue()) {
        if (def.home != store::Home::Appraisal) continue;
        const fs::path path = store::tablePath(folder, def.name);
        // A missing table is passed over, as there is nothing to rebuild it from. One that exists
        // but does not open, even with its index left out, counts as damaged.
        if (!fs::exists(path, ec)) continue;
        auto t = Table::open(path, xbase::OpenMode::ReadOnly, false);
        if (!t) {
            damaged.insert(def.name);
            continue;
        }
        if (recordsDamaged(**t)) damaged.insert(def.name);
    }
    for (const auto &name : damaged) {
        auto r = rebuildTable(folder, name, aside);
        // A failed rebuild ends the whole repair, before the reindex and the final check.
        if (!r) return r.error();
        result.rebuilt.push_back(*r);
    }
    std::vector<const char *> all;
    for (const auto &def : store::catalogue())
        if (def.home == store::Home::Appraisal && !def.tags.empty()) all.push_back(def.name.c_str());
    auto re = reindexFolder(folder, all);
    if (!re) return re.error();
    result.reindexed = re->tables;
    // The comparison is with the exact text checkFolder writes, so the two must change together. A
    // missing table is not listed in remaining and does not keep clean from being true.
    for (const auto &p : checkFolder(folder, true))
        if (p.problem != QLatin1String("the table is missing"))
            result.remaining << p.table + QStringLiteral(": ") + p.problem;
    result.clean = result.remaining.isEmpty();
    return result;
}

// Sound records in the object table lead to a reindex and a check; damaged ones lead to
// repairAppraisal, which looks at the appraisal's other tables too. After a repair the status is
// success even when problems remain: those are listed in the last message and change its icon.
Status checkForCorrupt(const fs::path &root, const QString &appraisal, const QDateTime &now, platform::Ui &ui)
{
    const fs::path folder = store::appraisalFolder(root, appraisal);
    bool damaged = false;
    {
        // The exclusive handle lives in this inner block so that the table is closed again before
        // reindexFolder or repairAppraisal opens it.
        auto t = Table::open(store::tablePath(folder, "object"), xbase::OpenMode::Exclusive, false);
        if (!t) {
            ui.failure(t.error(), QStringLiteral("Data Message"));
            return t.error();
        }
        damaged = recordsDamaged(**t);
    }
    if (!damaged) {
        // The records are sound: the pack and the tags, as a reindex does them,
        // then the whole table read through once more.
        auto re = reindexFolder(folder, {"object"});
        QStringList left;
        if (!re) left << QString::fromStdString(re.error().text());
        for (const auto &p : checkFolder(folder, true))
            if (p.table == QLatin1String("object")) left << p.problem;
        if (!left.isEmpty()) {
            ui.message({QStringLiteral(
                            "The object table of this appraisal has problems that could not be mended:\n\n%1")
                            .arg(left.join(QLatin1Char('\n'))),
                        QStringLiteral("Data Message"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
            return xbase::Error{xbase::Err::IndexMismatch, left.front().toStdString()};
        }
        ui.message(
            {QStringLiteral("Did not find any problems detected in this appraisal.  Click OK to continue."),
             QStringLiteral("All Clear"), platform::Icon::Information, platform::Buttons::Ok, 0, 0});
        return {};
    }
    ui.message(
        {QStringLiteral(
             "Curavel detected a problem with this appraisal and will attempt to fix the problem now."),
         QStringLiteral("Data Message"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
    auto fixed = repairAppraisal(root, appraisal, now);
    if (!fixed) {
        ui.message({QStringLiteral("The appraisal could not be repaired: %1")
                        .arg(QString::fromStdString(fixed.error().text())),
                    QStringLiteral("Data Message"), platform::Icon::Stop, platform::Buttons::Ok, 0, 0});
        return fixed.error();
    }
    QString text = QStringLiteral(
        "Curavel has repaired the problem with your appraisal.  Please check your objects carefully "
        "to make sure the data is correct.");
    int records = 0, memos = 0;
    QStringList lost;
    for (const auto &t : fixed->rebuilt) {
        records += t.records;
        memos += t.memos;
        for (const QString &l : t.lost) lost << t.table + QStringLiteral(", ") + l;
    }
    text += QStringLiteral("\n\nRecovered %1 records and %2 memo texts.").arg(records).arg(memos);
    if (!lost.isEmpty()) text += QStringLiteral("\nCould not be recovered:\n") + lost.join(QLatin1Char('\n'));
    if (!fixed->rebuilt.empty())
        text += QStringLiteral("\n\nThe damaged files were kept in %1.")
                    .arg(QString::fromStdString(fixed->rebuilt.front().keptAside.string()));
    if (!fixed->clean)
        text += QStringLiteral("\n\nStill found:\n") + fixed->remaining.join(QLatin1Char('\n'));
    ui.message({text, QStringLiteral("Finished"),
                fixed->clean ? platform::Icon::Information : platform::Icon::Exclamation,
                platform::Buttons::Ok, 0, 0});
    return {};
}

// The name is trimmed and upper-cased before the tests. "Transfer-7" matches by its beginning and
// "Oak-replaced-1" by its middle, while "Oak" gives false. An empty name or one that starts with a
// dot counts as a working folder, so the list repair skips it.
bool isWorkingFolder(const QString &name)
{
    const QString u = name.trimmed().toUpper();
    if (u.isEmpty() || u.startsWith(QLatin1Char('.'))) return true;
    for (const char *p :
         {"DEFAULT", "ARCHIVE", "VIEWER", "TRANSFER", "SHAREDFILES", "REPORT", "TEMPRESTORE", "TEMPBACKUP"})
        if (u.startsWith(QLatin1String(p))) return true;
    return u.contains(QLatin1String("-REPLACED-"));
}

Result<int> repairAppraisalList(const fs::path &root, const QDate &today)
{
    auto list = Table::open(root / "sharedfiles" / "database.dbf", xbase::OpenMode::Exclusive);
    if (!list) return list.error();
    Table &t = **list;
    std::set<QString> registered;
    XB_TRY(store::eachLiveRecord(t, [&](Table &row) {
        registered.insert(store::RecordReader(row).text("database").value_or({}).trimmed().toUpper());
        return Status{};
    }));
    std::vector<QString> folders;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(root, ec)) {
        // is_directory follows links, so a link to a folder has to be ruled out by a test of its
        // own.
        if (!entry.is_directory(ec) || entry.is_symlink(ec)) continue;
        const QString name = QString::fromStdString(entry.path().filename().string());
        if (isWorkingFolder(name)) continue;
        // Only a folder that holds an appraisal's object table is one.
        if (!fs::exists(entry.path() / "object.dbf", ec)) continue;
        folders.push_back(name);
    }
    // A directory is read in no set order; sorting gives the new rows a predictable one.
    std::sort(folders.begin(), folders.end());
    int added = 0;
    for (const QString &name : folders) {
        // The insert both tests the name and records it, so folders "Oak" and "OAK" on a
        // case-sensitive disk lead to one new row, not two.
        if (!registered.insert(name.trimmed().toUpper()).second) continue;
        XB_TRY(store::RecordWriter(t)
                   .text("database", name.trimmed().toUpper())
                   .text("descript", QStringLiteral("Added by Repair Apprasial ") +
                                         today.toString(QStringLiteral("MM/dd/yyyy")))
                   .logical("show", true)
                   .append());
        ++added;
    }
    // The rows appended above already have show set and are passed over. A null show reads as
    // false and is set as well. Rows changed here do not count towards the number returned.
    for (std::uint32_t r = 1; r <= t.recordCount(); ++r) {
        XB_TRY(t.go(r));
        if (t.deleted() || store::RecordReader(t).logical("show").value_or(false)) continue;
        XB_TRY(store::RecordWriter(t).logical("show", true).replace());
    }
    return added;
}

}  // namespace repair
