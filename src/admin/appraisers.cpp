/*
 * Reads and changes the records of appraiserinfo.dbf, opening the table anew for each operation so
 * that no position or filter carries over. A caller takes rows from list, edits them and hands
 * them back to save or remove, which find the record again by its recno. A record from add holds
 * just an id until a later save fills in the rest. Both save and remove ask leavesAnAdministrator
 * before their first write, so a refusal leaves the tables as they were.
 */
#include "admin/appraisers.h"

#include "admin/login.h"

#include "store/password.h"
#include "store/record.h"
#include "xbase/table.h"

namespace admin {

using xbase::OpenMode;
using xbase::Table;

const std::vector<AppraiserField> &appraiserFields()
{
    // The field names are also the keys of Appraiser::text, which list fills and save writes from.
    // "name" has to stay in this table because the sort in list fetches it with at(), which throws
    // for a missing key.
    static const std::vector<AppraiserField> f = {
        {"name", QStringLiteral("Name")},
        {"suffix", QStringLiteral("Title")},
        {"affilate", QStringLiteral("Affiliation")},
        {"address", QStringLiteral("Address")},
        {"city", QStringLiteral("City")},
        {"state", QStringLiteral("State")},
        {"postalcode", QStringLiteral("Postal Code")},
        {"country", QStringLiteral("Country")},
        {"workphone", QStringLiteral("Work Phone")},
        {"homephone", QStringLiteral("Home Phone")},
        {"fax", QStringLiteral("Fax")},
        {"email", QStringLiteral("E-mail")},
        {"website", QStringLiteral("Web Site")},
        {"username", QStringLiteral("User ID")},
    };
    return f;
}

namespace {

bool isAdminAccount(const QString &username)
{
    return username.trimmed().compare(QStringLiteral("ADMIN"), Qt::CaseInsensitive) == 0;
}

}  // namespace

xbase::Result<std::vector<Appraiser>> Appraisers::list() const
{
    auto t = Table::open(folder_ / "appraiserinfo.dbf", OpenMode::ReadOnly);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    std::vector<Appraiser> out;
    XB_TRY((*t)->goTop());
    store::RecordReader r(**t);
    while (!(*t)->eof()) {
        Appraiser a;
        a.recno = (*t)->recno();
        a.id = int(r.integer("id").value_or(0));
        for (const auto &f : appraiserFields()) a.text[f.field] = r.text(f.field).value_or({}).trimmed();
        a.admin = r.logical("admin").value_or(false);
        a.image = r.text("image").value_or({}).trimmed();
        a.sig = r.text("sig").value_or({}).trimmed();
        a.hasPassword = !r.text("password").value_or({}).trimmed().isEmpty();
        // The account is tested after its username has been read, and a skipped record still
        // reaches the skip below, so the loop moves on.
        if (!isAdminAccount(a.text["username"])) out.push_back(std::move(a));
        XB_TRY((*t)->skip(1));
    }
    // Blank names sort to the front, and appraisers whose names differ just in case keep their
    // table order.
    std::stable_sort(out.begin(), out.end(), [](const Appraiser &x, const Appraiser &y) {
        return x.text.at("name").compare(y.text.at("name"), Qt::CaseInsensitive) < 0;
    });
    return out;
}

xbase::Result<std::uint32_t> Appraisers::add() const
{
    auto t = Table::open(folder_ / "appraiserinfo.dbf", OpenMode::Shared);
    if (!t) return t.error();
    (*t)->setDeletedHidden(false);  // ids of deleted appraisers are not given again
    // One above the highest id found: ids 1, 2 and a deleted 5 give 6, and an empty table gives 1.
    qint64 next = 1;
    XB_TRY((*t)->goTop());
    while (!(*t)->eof()) {
        next = std::max(next, store::RecordReader(**t).integer("id").value_or(0) + 1);
        XB_TRY((*t)->skip(1));
    }
    XB_TRY(store::RecordWriter(**t).integer("id", next).append());
    return (*t)->recno();
}

xbase::Status Appraisers::save(const Appraiser &a, const QString &password, const QString &again) const
{
    if (password != again)
        return xbase::makeError(xbase::Err::InvalidArgument, kPasswordsDiffer.toStdString());
    auto t = Table::open(folder_ / "appraiserinfo.dbf", OpenMode::Shared);
    if (!t) return t.error();
    if (!leavesAnAdministrator(**t, a.recno, false, a.admin))
        return xbase::makeError(xbase::Err::InvalidArgument, kLastAdministrator.toStdString());
    // Positioned after the check, so the write lands on this record wherever the check left the
    // table.
    XB_TRY((*t)->go(a.recno));
    store::RecordWriter w(**t);
    for (const auto &f : appraiserFields())
        if (auto it = a.text.find(f.field); it != a.text.end()) w.text(f.field, it->second);
    w.logical("admin", a.admin).text("image", a.image).text("sig", a.sig);
    if (!password.isEmpty()) w.text("password", store::hashPassword(password));
    return w.replace();
}

xbase::Status Appraisers::remove(const Appraiser &a, Table *objects,
                                 const std::optional<QString> &reassignTo) const
{
    // The accounts first: the last administrator is never removed, and nothing else changes then.
    auto t = Table::open(folder_ / "appraiserinfo.dbf", OpenMode::Shared);
    if (!t) return t.error();
    if (!leavesAnAdministrator(**t, a.recno, true, false))
        return xbase::makeError(xbase::Err::InvalidArgument, kLastAdministrator.toStdString());
    const QString name = a.text.count("name") ? a.text.at("name").trimmed() : QString();
    // Objects refer to their appraiser by name, not id, so "smith " matches "Smith". An empty name
    // is kept out because it would match the objects that have no appraiser at all.
    if (objects && !name.isEmpty()) {
        // The records first, then the changes: a change may move a record in the current order.
        std::vector<std::uint32_t> named;
        XB_TRY(objects->goTop());
        while (!objects->eof()) {
            const QString who = store::RecordReader(*objects).text("appraiser").value_or({});
            if (who.trimmed().compare(name, Qt::CaseInsensitive) == 0) named.push_back(objects->recno());
            XB_TRY(objects->skip(1));
        }
        for (std::uint32_t recno : named) {
            XB_TRY(objects->go(recno));
            XB_TRY(store::RecordWriter(*objects).text("appraiser", reassignTo.value_or(QString())).replace());
        }
    }
    // An error while rewriting the objects has returned by now, so the account is marked deleted
    // after they have all been changed.
    XB_TRY((*t)->go(a.recno));
    return (*t)->markDeleted();
}

}  // namespace admin
