/*
 * Reads, clears and lists the log tables of the shared folder, and appends sign-ins to one of
 * them. A static list of descriptors drives the rest: each gives a key, a table, its time field,
 * the columns in display order and the flags for its viewer. Callers look up a descriptor by key,
 * open its table with openLog and pass both to readLog or clearLog, which step through the records
 * and so move the table's current position. Space is reclaimed only from a table held exclusively,
 * so the open mode chosen by key and the pack flag belong together.
 */
#include "admin/logs.h"

#include <QFileInfo>
#include <algorithm>
#include <deque>

#include "store/catalogue.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace admin {

using xbase::OpenMode;
using xbase::Result;
using xbase::Status;
using xbase::Table;

const std::vector<LogKind> &logKinds()
{
    auto H = [](const char *s) { return QString::fromLatin1(s); };
    // Built once, on the first call, and kept until the program ends, so the references and
    // pointers handed out by logKinds and logKind stay valid.
    static const std::vector<LogKind> kinds = [&] {
        std::vector<LogKind> k;
        {
            // Values go in by position: the four flags at the end are print, clear, pack and
            // newestFirst, so this log is marked clearable, not printable or packed, with its
            // newest rows first. A member inserted in the middle of LogKind would shift them. The
            // columns are empty here and filled below.
            LogKind o{"object",
                      "auditobject",
                      "datetime",
                      H("View Object Log"),
                      {},
                      H("Object Audit log from "),
                      H("Object Audit Log Attached"),
                      false,
                      true,
                      false,
                      true};
            o.columns = {{"datetime", H("Datetime")},
                         {"action", H("Action")},
                         {"user", H("User")},
                         {"serialno", H("Serialno")},
                         {"guid", H("Guid")},
                         {"app_id", H("App_id")},
                         {"appraiser", H("Appraiser")},
                         {"id", H("Id")},
                         {"id_own", H("Id_own")},
                         {"chapter", H("Chapter")},
                         {"category", H("Category")},
                         {"subcat", H("Subcat")},
                         {"idxentry", H("Idxentry")},
                         {"descriptio", H("Descriptio")},
                         {"type", H("Type")},
                         {"material", H("Material")},
                         {"measure", H("Measure")},
                         {"inscript", H("Inscript")},
                         {"features", H("Features")},
                         {"title", H("Title")},
                         {"subject", H("Subject")},
                         {"date", H("Date")},
                         {"maker", H("Maker")},
                         {"condition", H("Condition")},
                         {"provenance", H("Provenance")},
                         {"origin", H("Origin")}};
            // A null field name marks a column whose field is named after its heading: "Image1"
            // becomes image1 in the loop at the end. Keep these pushes in viewing order, since
            // readLog fills the cells in the order of the columns.
            for (int i = 1; i <= 6; ++i) o.columns.push_back({nullptr, QStringLiteral("Image%1").arg(i)});
            for (int i = 1; i <= 8; ++i) o.columns.push_back({nullptr, QStringLiteral("Flex%1").arg(i)});
            o.columns.push_back({"value", H("Value")});
            for (int i = 1; i <= 4; ++i) o.columns.push_back({nullptr, QStringLiteral("Val%1").arg(i)});
            o.columns.push_back({"quantity", H("Quantity")});
            k.push_back(o);
        }
        k.push_back({"signin",
                     "auditlogin",
                     "datetime",
                     H("Signin Log"),
                     {{"datetime", H("Datetime")}, {"username", H("Username")}, {"name", H("Name")}},
                     H("Login Audit log from "),
                     H("Login Log Attached"),
                     false,
                     true,
                     false,
                     true});
        k.push_back({"transfer",
                     "translog",
                     "datetime",
                     H("View Transfer Set Log"),
                     {{"datetime", H("Date and Time")},
                      {"appraisal", H("Appraisal")},
                      {"exist", H("Does Exist")},
                      {"corr", H("Create or Retrieve")},
                      {"overwrite", H("Overwrite")},
                      {"computer", H("Computer-User")},
                      {"noobj", H("Noobj")},
                      {"pict", H("Pict")},
                      {"artist", H("Artist")},
                      {"inc_img", H("Inc_img")},
                      {"inc_aimg", H("Inc_aimg")},
                      {"incshared", H("Incshared")},
                      {"dcreate", H("Date Created")}},
                     H("Transfer Set log from "),
                     H("Transfer Set Log Attached"),
                     true,
                     false,
                     false,
                     false});
        k.push_back({"update",
                     "updlog",
                     "date",
                     H("View Update Log"),
                     {{"date", H("Date/Time")}, {"filename", H("Message")}},
                     H("Error log from "),
                     H("Error Log Attached"),
                     true,
                     false,
                     false,
                     false});
        // The one kind with pack set. openLog takes this table exclusively because of its key, and
        // clearLog needs that before it can pack.
        k.push_back({"search",
                     "sql_log",
                     "date",
                     H("View Search Log"),
                     {{"pk", H("ID")},
                      {"date", H("Date")},
                      {"query", H("Query")},
                      {"subquery", H("Subquery")},
                      {"sql", H("Search Statement")},
                      {"appraiser", H("Appraiser")},
                      {"var1", H("Variable 1 ")},
                      {"var2", H("Variable 2")},
                      {"var3", H("Variable 3")}},
                     H("Error log from "),
                     H("Error Log Attached"),
                     false,
                     true,
                     true,
                     false});
        // The numbered image, flex and value columns read their own fields.
        for (LogKind &kind : k)
            for (auto &[field, heading] : kind.columns)
                if (!field) {
                    static std::deque<std::string> names;  // stable: the columns keep pointers into it
                    // Adding to the end of a deque leaves its existing strings where they are. In
                    // a vector they could move, and a short name stored inside the string object
                    // would move too, leaving the earlier c_str() pointers dangling.
                    names.push_back(heading.toLower().toStdString());
                    field = names.back().c_str();
                }
        return k;
    }();
    return kinds;
}

// Matches the key exactly, case included, and returns a pointer into the static list, which the
// caller must not delete. An unknown key gives null, so test the result unless the key is a fixed
// one, as in recordSignIn.
const LogKind *logKind(const QString &key)
{
    for (const LogKind &k : logKinds())
        if (key == QLatin1String(k.key)) return &k;
    return nullptr;
}

Result<std::unique_ptr<Table>> openLog(const std::filesystem::path &shared, const LogKind &kind)
{
    const auto path = store::tablePath(shared, kind.table);
    std::error_code ec;
    // The result of findTable is used directly, so the table name of a new kind must also be in
    // the store's catalogue.
    if (!std::filesystem::exists(path, ec)) XB_TRY(store::createTable(*store::findTable(kind.table), shared));
    // The search, update and transfer-set logs are opened by their viewers alone.
    const std::string_view key = kind.key;
    // The object and sign-in logs stay shared, so one user can have them open while another
    // appends. A new kind with the pack flag has to be added to this test, or clearLog will never
    // pack it.
    const bool alone = key == "search" || key == "update" || key == "transfer";
    auto t = Table::open(path, alone ? OpenMode::Exclusive : OpenMode::Shared);
    if (!t) return t.error();
    (*t)->setDeletedHidden(true);
    return std::move(*t);
}

namespace {

// Turns one field of the current record into display text according to its type in the table, not
// its column. A field the table lacks gives an empty cell, so the row still has one cell per
// column. Where no value can be read, dates come out blank, numbers as 0 and logicals as No.
QString cell(store::RecordReader &r, Table &t, const char *field)
{
    const int i = t.fieldIndex(field);
    if (i < 0) return {};
    switch (t.field(i).spec.type) {
        case xbase::FieldType::DateTime: {
            const QDateTime d = r.dateTime(field).value_or(QDateTime());
            return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy hh:mm:ss AP")) : QString();
        }
        case xbase::FieldType::Date: {
            const QDate d = r.date(field).value_or(QDate());
            return d.isValid() ? d.toString(QStringLiteral("MM/dd/yyyy")) : QString();
        }
        case xbase::FieldType::Currency:
            return r.money(field).value_or(store::Money()).toDisplay();
        case xbase::FieldType::Logical:
            return r.logical(field).value_or(false) ? QStringLiteral("Yes") : QStringLiteral("No");
        case xbase::FieldType::Integer:
            return QString::number(r.integer(field).value_or(0));
        case xbase::FieldType::Numeric: {
            const double n = r.number(field).value_or(0);
            // With two decimals 3.5 shows as 3.50; with none, the cast drops the fraction and 12
            // shows as 12.
            return t.field(i).spec.decimals ? QString::number(n, 'f', t.field(i).spec.decimals)
                                            : QString::number(qint64(n));
        }
        default:
            // Line breaks and runs of spaces collapse to single spaces first, so a long memo fits
            // on one line and the 200 characters are not spent on blanks.
            return r.text(field).value_or({}).simplified().left(200);
    }
}

}  // namespace

Result<std::vector<LogRow>> readLog(Table &log, const LogKind &kind, const QDate &since)
{
    std::vector<LogRow> rows;
    // Record numbers run from 1 to recordCount with deleted records included, hence the test after
    // each go.
    for (std::uint32_t r = 1; r <= log.recordCount(); ++r) {
        XB_TRY(log.go(r));
        if (log.deleted()) continue;
        store::RecordReader rd(log);
        LogRow row;
        row.recno = r;
        row.when = rd.dateTime(kind.timeField).value_or(QDateTime());
        // Compares dates only: with since at 5 March, a row stamped 5 March 00:00 stays and one
        // from 4 March 23:59 goes. A row without a valid time is dropped when since is given, but
        // kept when it is not.
        if (since.isValid() && (!row.when.isValid() || row.when.date() < since)) continue;
        for (const auto &[field, heading] : kind.columns) row.cells << cell(rd, log, field);
        rows.push_back(std::move(row));
    }
    // The stable sort leaves rows with the same time in record order, whichever direction the kind
    // asks for.
    std::stable_sort(rows.begin(), rows.end(), [&kind](const LogRow &a, const LogRow &b) {
        return kind.newestFirst ? a.when > b.when : a.when < b.when;
    });
    return rows;
}

Status clearLog(Table &log, const LogKind &kind)
{
    for (std::uint32_t r = 1; r <= log.recordCount(); ++r) {
        XB_TRY(log.go(r));
        if (!log.deleted()) XB_TRY(log.markDeleted());
    }
    // The search log gives its space back at once, when this program holds it alone.
    if (kind.pack && log.mode() == OpenMode::Exclusive) XB_TRY(log.pack());
    return {};
}

QStringList logFiles(const std::filesystem::path &shared, const LogKind &kind)
{
    QStringList out;
    for (const char *ext : {".dbf", ".cdx", ".fpt"}) {
        const auto p = shared / (std::string(kind.table) + ext);
        if (QFileInfo::exists(QString::fromStdString(p.string()))) out << QString::fromStdString(p.string());
    }
    return out;
}

// Opens the log anew for each sign-in, creating it if needed, and appends one record. The user ID
// is cut to 30 characters and the name to 60. The time comes from the caller, so no clock is read
// here.
Status recordSignIn(const std::filesystem::path &shared, const QDateTime &when, const QString &userId,
                    const QString &name)
{
    auto t = openLog(shared, *logKind(QStringLiteral("signin")));
    if (!t) return t.error();
    return store::RecordWriter(**t)
        .dateTime("datetime", when)
        .text("username", userId.left(30))
        .text("name", name.left(60))
        .append();
}

}  // namespace admin
