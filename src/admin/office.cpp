/*
 * Copies a data folder to a new place, records where the data lives, and switches the company
 * between single-user and multi-user mode. A copy runs in a fixed order: planCopy checks without
 * writing, a Copier fills a staging folder inside the destination and reads it back, and only then
 * are the top-level entries renamed into place. The source is only read, and a failure on the way
 * removes the staging folder. Switching to multi-user depends on modeState finding an
 * administrator and on a recorded location, and sets the company's flags last.
 */
#include "admin/office.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "admin/login.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/file.h"
#include "xbase/table.h"

namespace admin {

namespace fs = std::filesystem;
using xbase::Err;
using xbase::Error;

namespace {

Error failure(Err code, const QString &text)
{
    return Error{code, text.toStdString()};
}

QString shown(const fs::path &p)
{
    return QString::fromStdString(p.string());
}

// The path as given, made absolute and without a trailing separator.
fs::path plain(const fs::path &p)
{
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    a = a.lexically_normal();
    // "/data/office/" normalises to a path with an empty last part, so its parent, "/data/office",
    // is returned. A bare root such as "/" has no last part either and is kept as it is.
    if (a.has_filename() || a == a.root_path()) return a;
    return a.parent_path();
}

bool isTable(const fs::path &p)
{
    return QString::fromStdString(p.extension().string())
               .compare(QLatin1String(".dbf"), Qt::CaseInsensitive) == 0;
}

// The nearest folder of p that exists (the file system the copy lands on).
fs::path existingAncestor(fs::path p)
{
    std::error_code ec;
    // With only /mnt present, /mnt/new/a climbs to /mnt. planCopy needs this because free space
    // can only be asked of a path that exists. The test inside ends the climb at a root, which is
    // its own parent.
    while (!p.empty() && !fs::exists(p, ec)) {
        if (p == p.parent_path()) break;
        p = p.parent_path();
    }
    return p;
}

// The copy's own hidden folder beside what it makes.
fs::path stagingFolder(const fs::path &to)
{
    // Lying inside the destination keeps the later renames on one file system, where they move no
    // data. The random number keeps two copies, or the leftovers of an earlier one, from sharing a
    // folder.
    return to / (".curavel-copy-" + std::to_string(QRandomGenerator::system()->generate64()));
}

// Holds the state of one copy: the byte counts for progress, and the digests that copyFile records
// and verify checks. It keeps only a reference to the progress callback, which must outlive it.
struct Copier {
    explicit Copier(const CopyProgress &p) : progress(p) {}
    const CopyProgress &progress;
    std::uintmax_t total = 0;
    std::uintmax_t done = 0;
    std::map<fs::path, QByteArray> sums;  // staged file → digest of the source as read

    xbase::Status copyFile(const fs::path &from, const fs::path &to, const fs::path &shownAs)
    {
        auto in = xbase::File::open(from, xbase::File::Mode::ReadOnly);
        if (!in) return in.error();
        auto out = xbase::File::open(to, xbase::File::Mode::CreateNew);
        if (!out) return out.error();
        QCryptographicHash sum(QCryptographicHash::Sha256);
        std::vector<char> buf(1 << 20);
        std::uint64_t at = 0;
        for (;;) {
            auto n = (*in)->readSomeAt(at, buf.data(), buf.size());
            if (!n) return n.error();
            if (*n == 0) break;
            XB_TRY((*out)->writeAt(at, buf.data(), *n));
            sum.addData(QByteArrayView(buf.data(), qsizetype(*n)));
            at += *n;
            done += *n;
            // Called after each block of at most 1 MiB, so a false return cancels before the next
            // block; an empty callback means no reports and no cancelling. An empty file never
            // gets here.
            if (progress && !progress(done, total, QString::fromStdString(shownAs.string())))
                return failure(Err::InvalidArgument, QStringLiteral("The copy was cancelled"));
        }
        XB_TRY((*out)->sync());
        // The digest covers the bytes as they were read from the source, so verify need not read
        // the source a second time.
        sums[to] = sum.result();
        std::error_code ec;
        // The error code is not looked at: failing to carry over the modification time does not
        // fail the copy.
        fs::last_write_time(to, fs::last_write_time(from, ec), ec);
        return {};
    }

    // One folder of the data tree: its tables held exclusively while their
    // files are copied, then its sub-folders.
    xbase::Status copyFolder(const fs::path &from, const fs::path &to, const fs::path &rel)
    {
        std::error_code ec;
        fs::create_directory(to, ec);
        if (ec) return xbase::errnoError(ec.value(), Err::WriteFailed, to.string());
        // Listed once up front, so the passes below for locking, copying and descending work on
        // the same entries.
        std::vector<fs::directory_entry> entries;
        for (const auto &e : fs::directory_iterator(from, ec)) entries.push_back(e);
        if (ec) return xbase::errnoError(ec.value(), Err::ReadFailed, from.string());
        // All tables of the folder that can be opened are held before its first file is copied, so
        // related tables, and the index and memo files beside them, are not changed by other users
        // halfway through.
        std::vector<std::unique_ptr<xbase::Table>> held;
        for (const auto &e : entries) {
            if (!e.is_regular_file(ec) || !isTable(e.path())) continue;
            auto t = xbase::Table::open(e.path(), xbase::OpenMode::Exclusive);
            if (t) {
                held.push_back(std::move(*t));
                continue;
            }
            const Err code = t.error().code;
            if (code == Err::AccessDenied || code == Err::InUseByAnother || code == Err::FileInUse)
                return failure(Err::InUseByAnother,
                               QStringLiteral("%1 is in use: ask everyone to close Curavel, then copy again")
                                   .arg(shown(rel / e.path().filename())));
            // A damaged table is copied as it is; the read-back still checks its bytes.
        }
        for (const auto &e : entries)
            if (e.is_regular_file(ec))
                XB_TRY(copyFile(e.path(), to / e.path().filename(), rel / e.path().filename()));
        // Released before descending, so the recursion holds the tables of one folder at a time.
        held.clear();
        // Linked folders are left out, as in planCopy's count; following them could lead outside
        // the tree or round in a loop.
        for (const auto &e : entries)
            if (e.is_directory(ec) && !e.is_symlink(ec))
                XB_TRY(copyFolder(e.path(), to / e.path().filename(), rel / e.path().filename()));
        return {};
    }

    // Every staged file read back and compared with what was read from the
    // source, and every table opened and verified.
    xbase::Status verify(const fs::path &staging)
    {
        std::vector<char> buf(1 << 20);
        for (const auto &[path, digest] : sums) {
            auto in = xbase::File::open(path, xbase::File::Mode::ReadOnly);
            if (!in) return in.error();
            QCryptographicHash sum(QCryptographicHash::Sha256);
            std::uint64_t at = 0;
            for (;;) {
                auto n = (*in)->readSomeAt(at, buf.data(), buf.size());
                if (!n) return n.error();
                if (*n == 0) break;
                sum.addData(QByteArrayView(buf.data(), qsizetype(*n)));
                at += *n;
            }
            const fs::path rel = path.lexically_relative(staging);
            if (sum.result() != digest)
                return failure(Err::WriteFailed,
                               QStringLiteral("The copy of %1 differs from the original").arg(shown(rel)));
        }
        // Runs after all digests have matched, so a table's index and memo files have been
        // compared before it is opened. Only the first problem found is quoted.
        for (const auto &[path, digest] : sums) {
            if (!isTable(path)) continue;
            auto t = xbase::Table::open(path, xbase::OpenMode::ReadOnly);
            if (!t) continue;  // copied as damaged as it was
            const auto problems = (*t)->verify();
            if (!problems.empty())
                return failure(Err::TableCorrupt, QStringLiteral("The copy of %1 does not verify: %2")
                                                      .arg(shown(path.lexically_relative(staging)),
                                                           QString::fromStdString(problems.front())));
        }
        return {};
    }
};

}  // namespace

// The company table is what marks a data folder; if the check itself fails, the answer is no.
bool holdsAppraisals(const fs::path &folder)
{
    std::error_code ec;
    return fs::exists(folder / "sharedfiles" / "company.dbf", ec);
}

// A missing table is not an error: configured stays false. A table with no record gives configured
// with an empty location. enableMultiUser treats both as not yet set.
xbase::Result<Location> readLocation(const fs::path &configFolder)
{
    Location l;
    l.table = configFolder / "network.dbf";
    std::error_code ec;
    if (!fs::exists(l.table, ec)) return l;
    l.configured = true;
    auto t = xbase::Table::open(l.table, xbase::OpenMode::ReadOnly);
    if (!t) return t.error();
    if (store::goFirstRecord(**t) && !(*t)->eof())
        l.location = store::RecordReader(**t).text("location").value_or({}).trimmed();
    return l;
}

xbase::Status setLocation(const fs::path &configFolder, const fs::path &folder)
{
    const fs::path where = plain(folder);
    std::error_code ec;
    if (!fs::is_directory(where, ec))
        return failure(Err::FileNotFound, QStringLiteral("The folder %1 does not exist").arg(shown(where)));
    fs::create_directories(configFolder, ec);
    if (ec) return xbase::errnoError(ec.value(), Err::WriteFailed, configFolder.string());
    const fs::path table = configFolder / "network.dbf";
    if (!fs::exists(table, ec)) XB_TRY(store::createTable(*store::findTable("network"), configFolder));
    auto t = xbase::Table::open(table, xbase::OpenMode::Shared);
    if (!t) return t.error();
    // Joining an empty name adds the trailing separator that plain removed: /data/office is stored
    // as /data/office/.
    const QString text = shown(where / "");
    store::RecordWriter w(**t);
    w.text("location", text);
    // Rewrites the first record when there is one, so repeated calls do not pile up records.
    if (store::goFirstRecord(**t) && !(*t)->eof()) return w.replace();
    return w.append();
}

xbase::Result<CopyPlan> planCopy(const fs::path &fromGiven, const fs::path &toGiven)
{
    const fs::path from = plain(fromGiven), to = plain(toGiven);
    std::error_code ec;
    if (!holdsAppraisals(from))
        return failure(Err::FileNotFound, QStringLiteral("%1 holds no appraisals to copy").arg(shown(from)));
    // Resolves links in the part of each path that exists, so a destination that reaches the data
    // folder through a link is recognised.
    const fs::path realFrom = fs::weakly_canonical(from, ec);
    const fs::path realTo = fs::weakly_canonical(to, ec);
    const auto rel = realTo.lexically_relative(realFrom);
    // From /data, the destination /data/new gives "new" and is refused, while /backup gives
    // "../backup" and passes. Without this test the copy could descend into its own staging
    // folder.
    if (realTo == realFrom || (!rel.empty() && *rel.begin() != ".."))
        return failure(Err::InvalidArgument,
                       QStringLiteral("%1 lies in the data folder itself; choose a folder outside %2")
                           .arg(shown(to), shown(from)));
    CopyPlan plan;
    for (const auto &e : fs::directory_iterator(from, ec)) {
        const fs::path there = to / e.path().filename();
        // Looks at the entry itself, not at what it links to, so a dangling link also counts as
        // taken. Names in the destination that the source does not have are no obstacle.
        if (fs::exists(fs::symlink_status(there, ec)))
            return failure(
                Err::FileExists,
                QStringLiteral("%1 already holds %2: appraisals are never copied over an existing "
                               "data folder. Choose an empty folder, or use the data already there")
                    .arg(shown(to), shown(e.path().filename())));
    }
    for (auto it = fs::recursive_directory_iterator(from, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_symlink(ec)) {
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        plan.bytes += it->file_size(ec);
        ++plan.files;
    }
    if (ec) return xbase::errnoError(ec.value(), Err::ReadFailed, from.string());
    const auto space = fs::space(existingAncestor(to), ec);
    if (ec) return xbase::errnoError(ec.value(), Err::ReadFailed, to.string());
    plan.available = space.available;
    // Room for the copy and a little to spare for the tables' growth.
    const std::uintmax_t needed = plan.bytes + plan.bytes / 50 + (16u << 20);
    // For 1000 MiB of files, the need is 1000 + 20 + 16 = 1036 MiB; exactly that much free passes.
    // The message rounds the need up and the free space down, so it never makes the gap look
    // smaller than it is.
    if (plan.available < needed)
        return failure(Err::DiskFull,
                       QStringLiteral("There is not enough free space at %1: the appraisals need "
                                      "%2 MB and %3 MB are free")
                           .arg(shown(to))
                           .arg((needed + (1u << 20) - 1) >> 20)
                           .arg(plan.available >> 20));
    return plan;
}

xbase::Result<CopyPlan> copyDataFolder(const fs::path &fromGiven, const fs::path &toGiven,
                                       const CopyProgress &progress)
{
    const fs::path from = plain(fromGiven), to = plain(toGiven);
    auto plan = planCopy(from, to);
    if (!plan) return plan.error();
    std::error_code ec;
    // Must be noted before the folder is created, because clean removes the destination only if
    // this call made it.
    const bool madeTo = !fs::exists(to, ec);
    fs::create_directories(to, ec);
    if (ec) return xbase::errnoError(ec.value(), Err::WriteFailed, to.string());
    const fs::path staging = stagingFolder(to);
    auto clean = [&] {
        std::error_code ignored;
        fs::remove_all(staging, ignored);
        if (madeTo) fs::remove(to, ignored);  // only when still empty
    };
    Copier copier(progress);
    copier.total = plan->bytes;
    xbase::Status st = copier.copyFolder(from, staging, {});
    if (st) st = copier.verify(staging);
    if (!st) {
        clean();
        return st.error();
    }
    // Into place, one top-level entry at a time, each a rename on the same file system.
    std::vector<fs::path> moved;
    // The renames come last, after the whole copy has been verified. planCopy found none of these
    // names in the destination, which matters because a rename can replace an existing file.
    for (const auto &e : fs::directory_iterator(staging, ec)) {
        const fs::path target = to / e.path().filename();
        fs::rename(e.path(), target, ec);
        if (ec) {
            const Error err = xbase::errnoError(ec.value(), Err::WriteFailed, target.string());
            std::error_code ignored;
            // Entries already in place go back into staging, so that clean deletes them with the
            // rest.
            for (const auto &m : moved) fs::rename(m, staging / m.filename(), ignored);
            clean();
            return err;
        }
        moved.push_back(target);
    }
    fs::remove(staging, ec);
    return *plan;
}

xbase::Result<ModeState> modeState(const fs::path &root)
{
    const fs::path shared = root / "sharedfiles";
    auto company = xbase::Table::open(shared / "company.dbf", xbase::OpenMode::ReadOnly);
    if (!company) return company.error();
    ModeState s;
    s.multi = store::firstRecordFlag(company->get(), "multi");
    s.uselog = store::firstRecordFlag(company->get(), "uselog");
    auto accounts = listAccounts(shared, true);
    // If the accounts cannot be listed, the count stays 0 and modeState still succeeds;
    // enableMultiUser then refuses. An administrator without a password is not counted.
    if (accounts)
        for (const auto &a : *accounts) s.administrators += a.admin && a.hasPassword;
    return s;
}

namespace {

xbase::Status setCompanyFlags(const fs::path &root, bool multi)
{
    auto company = xbase::Table::open(root / "sharedfiles" / "company.dbf", xbase::OpenMode::Shared);
    if (!company) return company.error();
    XB_TRY(store::goFirstRecord(**company));
    if ((*company)->eof()) return failure(Err::EndOfFile, QStringLiteral("The company record is missing"));
    // The table is open to others, so the record stays locked until the flags are written.
    XB_TRY((*company)->lockRecord((*company)->recno()));
    store::RecordWriter w(**company);
    w.logical("multi", multi);
    // Switching multi-user on also turns uselog on; switching it off leaves uselog as it was.
    if (multi) w.logical("uselog", true);
    // The status is kept, not returned at once, so the record is unlocked after a failed write
    // too.
    const xbase::Status st = w.replace();
    (void)(*company)->unlockRecord((*company)->recno());
    return st;
}

}  // namespace

xbase::Status enableMultiUser(const fs::path &root, const fs::path &configFolder)
{
    auto state = modeState(root);
    if (!state) return state.error();
    if (state->administrators == 0) return failure(Err::InvalidArgument, kMultiUserNeedsAdministrator);
    auto where = readLocation(configFolder);
    if (!where) return where.error();
    // A location already recorded is kept and not compared with root. The flags are set after this
    // step, so a failure here leaves the mode unchanged.
    if (!where->configured || where->location.isEmpty()) XB_TRY(setLocation(configFolder, root));
    return setCompanyFlags(root, true);
}

// Needs no administrator, and leaves the accounts and the recorded location in place for a later
// switch back.
xbase::Status disableMultiUser(const fs::path &root)
{
    return setCompanyFlags(root, false);
}

}  // namespace admin
