/*
 * Reads the register into summaries and into the two orders the open dialog shows, and writes back
 * which appraisal was opened last. shownByName and tenMostRecent work on rows already read and
 * touch no files. recordOpened stamps the register and then hands over to rememberLastAppraisal,
 * which stores the name for the whole program or, with several users, for the one logged in.
 */
#include "appraisals/list.h"

#include <algorithm>

#include "store/datafolder.h"
#include "store/record.h"
#include "xbase/table.h"

namespace fs = std::filesystem;

namespace appraisals {

xbase::Result<std::vector<AppraisalSummary>> listAppraisals(const fs::path &root)
{
    auto reg = readRegister(root);
    if (!reg) return reg.error();
    std::vector<AppraisalSummary> out;
    // Rows whose folder or tables are missing are still listed; the details not found keep their
    // defaults.
    for (auto &row : *reg) {
        AppraisalSummary s;
        s.row = row;
        const fs::path folder = store::appraisalFolder(root, row.name);
        std::error_code ec;
        s.folderFound = fs::is_directory(folder, ec);
        if (s.folderFound) {
            if (auto c = xbase::Table::glance(folder / "customer.dbf"); c) {
                if (store::goFirstRecord(**c) && !(*c)->eof()) {
                    store::RecordReader r(**c);
                    // The outer trim removes the joining blank when one part is empty: "" and
                    // "Lee" give "Lee". Only when both are empty does the company stand in.
                    s.client = (r.text("firstname").value_or({}).trimmed() + QLatin1Char(' ') +
                                r.text("lastname").value_or({}).trimmed())
                                   .trimmed();
                    if (s.client.isEmpty()) s.client = r.text("company").value_or({}).trimmed();
                    s.start = r.date("datestart").value_or({});
                    s.end = r.date("dateend").value_or({});
                }
            }
            // Deleted records are hidden before counting, so they do not add to the number of
            // objects.
            if (auto o = xbase::Table::glance(folder / "object.dbf"); o) {
                (*o)->setDeletedHidden(true);
                if (auto n = (*o)->count(); n) s.objects = qint64(*n);
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<RegisterRow> shownByName(const std::vector<RegisterRow> &all)
{
    std::vector<RegisterRow> out;
    for (const auto &r : all)
        if (r.show) out.push_back(r);
    // Names that differ only in case count as equal and keep their register order.
    std::stable_sort(out.begin(), out.end(), [](const RegisterRow &a, const RegisterRow &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return out;
}

std::vector<RegisterRow> tenMostRecent(const std::vector<RegisterRow> &all)
{
    // Appraisals that are hidden or have no valid opening time are left out.
    std::vector<RegisterRow> out;
    for (const auto &r : all)
        if (r.show && r.lastOpen.isValid()) out.push_back(r);
    std::stable_sort(out.begin(), out.end(),
                     [](const RegisterRow &a, const RegisterRow &b) { return a.lastOpen > b.lastOpen; });
    // Cut only after sorting, so the latest ten remain; with seven rows all seven are returned.
    if (out.size() > 10) out.resize(10);
    return out;
}

xbase::Status recordOpened(const fs::path &root, const QString &name, bool multiUser, const QString &login,
                           const QDateTime &now)
{
    const fs::path shared = root / "sharedfiles";
    auto same = [&](const QString &other) {
        return other.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0;
    };
    {
        // The block closes the register before the second step opens another table. An error in
        // here returns at once, and the last appraisal is then not remembered.
        auto reg = xbase::Table::open(shared / "database.dbf", xbase::OpenMode::Shared);
        if (!reg) return reg.error();
        XB_TRY((*reg)->goTop());
        // Goes on past a match, so duplicate rows of the name get the same time.
        while (!(*reg)->eof()) {
            if (same(store::RecordReader(**reg).text("database").value_or({})))
                XB_TRY(store::RecordWriter(**reg).dateTime("lastopen", now).replace());
            XB_TRY((*reg)->skip(1));
        }
    }
    return rememberLastAppraisal(root, name, multiUser, login);
}

xbase::Status rememberLastAppraisal(const fs::path &root, const QString &name, bool multiUser,
                                    const QString &login)
{
    const fs::path shared = root / "sharedfiles";
    if (!multiUser) {
        auto company = xbase::Table::open(shared / "company.dbf", xbase::OpenMode::Shared);
        if (!company) return company.error();
        XB_TRY(store::goFirstRecord(**company));
        // Without a company record there is nowhere to store the name, which is not treated as an
        // error.
        if ((*company)->eof()) return {};
        return store::RecordWriter(**company).text("lastdb", name.trimmed()).replace();
    }
    auto info = xbase::Table::open(shared / "appraiserinfo.dbf", xbase::OpenMode::Shared);
    if (!info) return info.error();
    XB_TRY((*info)->goTop());
    while (!(*info)->eof()) {
        auto user = store::RecordReader(**info).text("username").value_or({});
        // An empty login matches nobody, so rows with a blank user name are not written. The first
        // matching user ends the search.
        if (!login.isEmpty() && user.trimmed().compare(login.trimmed(), Qt::CaseInsensitive) == 0)
            return store::RecordWriter(**info).text("lastdb", name.trimmed()).replace();
        XB_TRY((*info)->skip(1));
    }
    // A login without a row of its own stores nothing and still counts as success.
    return {};
}

}  // namespace appraisals
