/*
 * Carries out deletes, clones and the client list, each starting from the register, whose spelling
 * of a name decides the folder used. Deleting checks the name, probes for another user, puts the
 * backups aside, empties the folder and marks the register row last. Cloning fills a staging
 * folder, gives the records there their new identity, renames the folder into place and only then
 * adds a row. The client list reads the first customer record of the registered folders and
 * changes nothing. Probes and edits open their tables in short blocks, so that these are closed
 * before files are removed or folders renamed.
 */
#include "appraisals/lifecycle.h"

#include <QDir>
#include <QUuid>
#include <algorithm>

#include "appraisals/create.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace appraisals {

using xbase::Err;
using xbase::Error;
using xbase::OpenMode;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

Error problem(Err code, const QString &text)
{
    return Error{code, text.toStdString()};
}

// Names match without regard to case or outer blanks, so " smith" is "Smith", but "Smith" is not
// "Smithson".
bool sameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The register's row of an appraisal, as it spells it; empty when not registered.
QString registeredName(const fs::path &root, const QString &name)
{
    auto reg = readRegister(root);
    // An unreadable register looks the same as an unknown name, and the callers refuse in both
    // cases.
    if (!reg) return {};
    for (const RegisterRow &r : *reg)
        if (sameName(r.name, name)) return r.name.trimmed();
    return {};
}

// Goes into a folder name, so the time has no colons: 14:07:09 on 5 March 2024 gives
// 2024-03-05-140709.
QString stamp(const QDateTime &at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
}

// Every live record of every table of a folder that has these fields.
template <class F>
Status eachTableWith(const fs::path &folder, const char *field, F &&f)
{
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".dbf") continue;
        auto t = Table::open(entry.path(), OpenMode::Exclusive);
        // One table that cannot be opened ends the whole walk, as does an error from f; tables
        // handled before it keep their changes.
        if (!t) return t.error();
        if ((*t)->fieldIndex(field) < 0) continue;
        // Walks by record number, from 1 to recordCount(), so deleted records turn up and must be
        // skipped by hand.
        for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r) {
            XB_TRY((*t)->go(r));
            if ((*t)->deleted()) continue;
            XB_TRY(f(**t));
        }
        XB_TRY((*t)->sync());
    }
    // Here ec can only come from opening the folder, in which case the loop had nothing to walk.
    return ec ? problem(Err::ReadFailed, QString::fromStdString(ec.message())) : Status{};
}

}  // namespace

// ---- deleting

std::optional<QString> deleteRefusal(const fs::path &root, const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty()) return QStringLiteral("Select the appraisal to delete first");
    if (sameName(n, QStringLiteral("Sample")))
        return QStringLiteral("Cannot delete the sample appraisal, please wait...");
    // Checked before a path is built from the name, since that path is later emptied and removed.
    if (!isFolderName(n))
        return QStringLiteral("%1 is not the name of an appraisal folder; nothing was deleted").arg(n);
    const QString registered = registeredName(root, n);
    if (registered.isEmpty())
        return QStringLiteral("There is no appraisal named %1; nothing was deleted").arg(n);
    // The folder must lie directly below the data folder (a link elsewhere is not followed).
    const fs::path folder = store::appraisalFolder(root, registered);
    // The error code is ignored: a folder that is missing is no link, so a register row without a
    // folder can still be deleted.
    std::error_code ec;
    if (fs::is_symlink(folder, ec))
        return QStringLiteral("The folder of %1 is a link to another place; nothing was deleted")
            .arg(registered);
    return std::nullopt;
}

int objectCount(const fs::path &root, const QString &name)
{
    auto t = Table::open(store::tablePath(store::appraisalFolder(root, name.trimmed()), "object"),
                         OpenMode::ReadOnly);
    // -1 keeps "could not be opened" apart from an appraisal with no objects, which gives 0.
    if (!t) return -1;
    int n = 0;
    for (std::uint32_t r = 1; r <= (*t)->recordCount(); ++r)
        if ((*t)->go(r) && !(*t)->deleted()) ++n;
    return n;
}

Result<DeleteResult> deleteAppraisal(const fs::path &root, const QString &name, const DeleteOptions &options,
                                     const platform::Clock &clock)
{
    // The refusal is asked again here, so the rules hold even when the caller did not ask first.
    if (auto refused = deleteRefusal(root, name)) return problem(Err::InvalidArgument, *refused);
    const QString registered = registeredName(root, name);
    const fs::path folder = store::appraisalFolder(root, registered);
    DeleteResult result;
    // Counted while the table still exists; an unknown count of -1 is reported as 0.
    result.objects = std::max(0, objectCount(root, registered));
    std::error_code ec;
    // Another program holding the appraisal stops the delete before anything goes.
    if (fs::exists(store::tablePath(folder, "object"), ec)) {
        // An exclusive open fails while someone else has the table open. A table that has vanished
        // since the check above does not stop the delete. The probe is closed at the end of this
        // block, before the files are removed.
        auto probe = Table::open(store::tablePath(folder, "object"), OpenMode::Exclusive);
        if (!probe && probe.error().code != Err::FileNotFound)
            return problem(Err::InUseByAnother,
                           QStringLiteral("The appraisal %1 is open in another program; close it there first")
                               .arg(registered));
    }
    // Its quick backups are kept aside unless the user asked for them to go too.
    const fs::path backups = folder / "backup";
    // An empty backups folder is not worth keeping and goes with the rest.
    if (fs::is_directory(backups, ec) && !options.deleteBackups && !fs::is_empty(backups, ec)) {
        // For "Smith" this gives archive/Smith-backups-2024-03-05-140709; the time keeps apart the
        // backups of appraisals that had the same name.
        const fs::path keep =
            root / "archive" / (registered + QStringLiteral("-backups-") + stamp(clock.now())).toStdString();
        // Only the parent is made, because the rename creates the last part itself. A failure here
        // is not tested separately: the rename then fails too and sets ec anew.
        fs::create_directories(keep.parent_path(), ec);
        fs::rename(backups, keep, ec);
        if (ec)
            return problem(
                Err::WriteFailed,
                QStringLiteral("The backups of %1 could not be kept in %2 (%3); nothing was deleted")
                    .arg(registered, QString::fromStdString(keep.string()),
                         QString::fromStdString(ec.message())));
        result.backupsKeptIn = keep;
    }
    // The folder: its files and the backups folder go; anything else keeps the folder under another name.
    for (const auto &entry : fs::directory_iterator(folder, ec)) {
        // Each entry has its own error code, so a file that cannot be removed does not stop the
        // others; it is noticed below because the folder is not empty.
        std::error_code e2;
        if (entry.is_regular_file(e2) || entry.is_symlink(e2)) fs::remove(entry.path(), e2);
    }
    // Backups to be kept have been moved out by now, so what is still here was empty or was meant
    // to go.
    if (fs::exists(backups, ec)) fs::remove_all(backups, ec);
    // Subfolders other than backup are not removed above, so they lead here, as do files that
    // resisted. The folder "Smith" then becomes "Smith-Deleted Appraisal Folder-3-5-2024" and no
    // longer stands under the registered name.
    if (fs::exists(folder, ec) && !fs::is_empty(folder, ec)) {
        const fs::path renamed =
            folder.parent_path() / (registered + QStringLiteral("-Deleted Appraisal Folder-") +
                                    clock.now().date().toString(QStringLiteral("M-d-yyyy")))
                                       .toStdString();
        std::error_code e3;
        fs::rename(folder, renamed, e3);
        if (!e3) result.folderKeptAs = renamed;
    } else {
        // Removing a folder that does not exist is no error, which covers a row whose folder was
        // already gone.
        fs::remove(folder, ec);
    }
    // The register row (exact name, not a prefix).
    auto reg = Table::open(root / "sharedfiles" / "database.dbf", OpenMode::Shared);
    if (!reg) return reg.error();
    // The loop does not stop at the first match, so duplicate rows of the same name are marked as
    // well. An unreadable name counts as empty and cannot match, since registered is not empty.
    for (std::uint32_t r = 1; r <= (*reg)->recordCount(); ++r) {
        XB_TRY((*reg)->go(r));
        if (!(*reg)->deleted() &&
            sameName(store::RecordReader(**reg).text("database").value_or({}), registered))
            XB_TRY((*reg)->markDeleted());
    }
    return result;
}

// ---- cloning

Status cloneAppraisal(const fs::path &root, const QString &source, const QString &newName,
                      const CloneOptions &options, const platform::Clock &clock)
{
    // The source may be typed in any case; from here on the register's spelling is used.
    const QString from = registeredName(root, source);
    if (from.isEmpty())
        return problem(Err::FileNotFound, QStringLiteral("There is no appraisal named %1").arg(source));
    // Gathers the names already taken, hidden appraisals included, for the check of the new name.
    QStringList names;
    if (auto reg = readRegister(root))
        for (const RegisterRow &r : *reg) names << r.name.trimmed();
    if (auto p = checkName(newName, names, root)) return problem(Err::InvalidArgument, p->message);
    const fs::path src = store::appraisalFolder(root, from);
    // Another program holding the appraisal refuses the clone.
    {
        // The three codes that mean someone holds the table become the one message for the user;
        // other errors, such as a missing object table, are returned as they are. The block closes
        // the probe before the copying starts.
        auto probe = Table::open(store::tablePath(src, "object"), OpenMode::Exclusive);
        if (!probe && (probe.error().code == Err::AccessDenied || probe.error().code == Err::InUseByAnother ||
                       probe.error().code == Err::FileInUse))
            return problem(Err::InUseByAnother, kCloneInUse);
        if (!probe) return probe.error();
    }
    const fs::path target = root / newName.trimmed().toStdString();
    // Staging lies beside the target, so the final step is a plain rename within one folder. Until
    // then no half-made copy stands under the new name.
    const fs::path staging = root / (QStringLiteral(".clone-") + newName.trimmed()).toStdString();
    std::error_code ec;
    // Clears what an interrupted clone of the same name may have left, so that its files do not
    // mix with the new ones.
    fs::remove_all(staging, ec);
    fs::create_directories(staging, ec);
    if (ec) return problem(Err::WriteFailed, QString::fromStdString(ec.message()));
    // The cleanup uses its own error code, so the caller gets the error that stopped the clone and
    // not one from tidying up.
    auto fail = [&](const Error &e) -> Status {
        std::error_code cleanup;
        fs::remove_all(staging, cleanup);
        return e;
    };
    // Its top-level files, not its backups or other folders.
    for (const auto &entry : fs::directory_iterator(src, ec)) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), staging / entry.path().filename(), fs::copy_options::overwrite_existing,
                      ec);
        if (ec) return fail(problem(Err::WriteFailed, QString::fromStdString(ec.message())));
    }
    const QString appId = newName.trimmed();
    // The copy takes its own name and identity.
    if (auto st = eachTableWith(
            staging, "app_id",
            [&](Table &t) -> Status {
                store::RecordWriter w(t);
                w.text("app_id", appId);
                // The serial number is carried over from the source and only the name part of the
                // key changes: object 12 cloned into "Jones" gets the key "Jones12".
                const qint64 serial = t.fieldIndex("serialno") >= 0
                                          ? store::RecordReader(t).integer("serialno").value_or(0)
                                          : 0;
                const QString key = appId + QString::number(serial);  // the research key of the object
                if (t.fieldIndex("cappserial") >= 0) w.text("cappserial", key);
                if (t.fieldIndex("appserial") >= 0) w.text("appserial", key);
                // Each record gets a GUID of its own, so the copy shares none with the source.
                if (t.fieldIndex("guid") >= 0)
                    w.text("guid", QUuid::createUuid().toString(QUuid::WithBraces).toUpper());
                return w.replace();
            });
        !st)
        return fail(st.error());
    {
        // The customer table is required, but it may be empty; then there is no id to change.
        auto customer = Table::open(store::tablePath(staging, "customer"), OpenMode::Exclusive);
        if (!customer) return fail(customer.error());
        if (store::goFirstRecord(**customer)) {
            if (auto st = store::RecordWriter(**customer).text("customerid", appId).replace(); !st)
                return fail(st.error());
        }
        // Preferences are optional: a table that cannot be opened, has no record or lacks the
        // field is passed over.
        auto prefs = Table::open(store::tablePath(staging, "preferences"), OpenMode::Exclusive);
        if (prefs && store::goFirstRecord(**prefs) && (*prefs)->fieldIndex("show_prof") >= 0)
            if (auto st = store::RecordWriter(**prefs).logical("show_prof", false).replace(); !st)
                return fail(st.error());
    }
    // The tables edited above are closed by now; Windows does not rename a folder while files in
    // it are open.
    fs::rename(staging, target, ec);
    if (ec) return fail(problem(Err::WriteFailed, QString::fromStdString(ec.message())));
    // Registered last: a failure before leaves no row behind.
    auto reg = Table::open(root / "sharedfiles" / "database.dbf", OpenMode::Shared);
    if (!reg) return reg.error();
    // The description is cut to its first 40 characters. With lastopen set to now, a clone that is
    // shown also enters the recently opened list.
    XB_TRY(store::RecordWriter(**reg)
               .text("database", appId)
               .text("descript", options.description.left(40))
               .logical("show", options.show)
               .logical("include", true)
               .dateTime("lastopen", clock.now())
               .append());
    return {};
}

// ---- clients

const std::vector<std::pair<const char *, const char *>> &clientFields()
{
    // The first of each pair is both the column name in the customer table and the key in
    // ClientRow::text. clientList also compares rate, fee, datestart and dateend literally, so a
    // renamed field must change there too. The list is built once, and the reference stays valid
    // while the program runs.
    static const std::vector<std::pair<const char *, const char *>> f = {
        {"customerid", "Appraisal Id"},
        {"conttitle", "Title"},
        {"firstname", "First Name"},
        {"lastname", "Last Name"},
        {"company", "Company"},
        {"address1", "Address1"},
        {"address2", "Address2"},
        {"city", "City"},
        {"state", "State/Province"},
        {"zip", "Postal Code"},
        {"country", "Country"},
        {"contname", "Nickname"},
        {"phone1", "Home Phone"},
        {"phone2", "Work Phone"},
        {"cell", "Wireless Phone"},
        {"fax", "Fax"},
        {"email", "Email"},
        {"website", "Website"},
        {"comment", "Comment"},
        {"rate", "Hourly Rate Quoted"},
        {"fee", "Fixed Fee Quoted"},
        {"datestart", "Appraisal Start Date"},
        {"dateend", "Appraisal End Date"},
        {"note", "Notes"}};
    return f;
}

std::vector<ClientRow> clientList(const fs::path &root)
{
    std::vector<ClientRow> out;
    auto reg = readRegister(root);
    // An unreadable register gives an empty list, not an error.
    if (!reg) return out;
    for (const RegisterRow &r : *reg) {
        const QString name = r.name.trimmed();
        // The Sample appraisal itself; "Samples-Smith" is a real client's.
        if (name.isEmpty() || sameName(name, QStringLiteral("Sample")) || !isFolderName(name)) continue;
        // A look: the client shows while another program holds the appraisal open.
        auto t = Table::glance(store::tablePath(store::appraisalFolder(root, name), "customer"));
        // A customer table without a record gives no row, just like one that cannot be opened.
        if (!t || !store::goFirstRecord(**t)) continue;
        ClientRow row;
        row.appraisal = name;
        store::RecordReader c(**t);
        for (const auto &[field, caption] : clientFields()) {
            (void)caption;
            // A column the table lacks gets no key at all, so readers of text must not expect all
            // the fields.
            if ((*t)->fieldIndex(field) < 0) continue;
            const std::string f = field;
            if (f == "rate" || f == "fee") {
                // An amount that cannot be read is shown as a zero amount.
                row.text[f] = c.money(f).value_or(store::Money()).toDisplay();
            } else if (f == "datestart" || f == "dateend") {
                // 5 March 2024 becomes 03/05/2024; a blank or unreadable date becomes empty text.
                const QDate d = c.date(f).value_or(QDate());
                row.text[f] = d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
            } else {
                row.text[f] = c.text(f).value_or({}).trimmed();
            }
        }
        out.push_back(std::move(row));
    }
    // Ids are compared as upper-case text, so "10" comes before "9"; equal ids stay in register
    // order.
    std::stable_sort(out.begin(), out.end(), [](const ClientRow &a, const ClientRow &b) {
        return a.text.at("customerid").toUpper() < b.text.at("customerid").toUpper();
    });
    return out;
}

}  // namespace appraisals
