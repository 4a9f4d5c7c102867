/*
 * Runs the chosen checks over an open appraisal and gathers what they find in one in-memory list.
 * The object table is first read once in id order into small records holding the record number, id
 * and own id; the checks then go back to a record by its number, so their findings follow the ids.
 * Afterwards the list replaces the contents of the verify table, the customer record gets the
 * day's date, and a message gives the outcome. The groupings and blank-lines checks also write to
 * the appraisal's own tables. An error inside a check ends the run before the list is written.
 */
#include "workspace/quality.h"

#include <QFileInfo>
#include <set>

#include "appraisals/open.h"
#include "merge/mergecodes.h"
#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

namespace {

using xbase::Table;

// Cuts blanks, carriage returns and line feeds from the end alone; leading ones and tabs stay.
// "Oak \r\n" becomes "Oak", and a text made up of nothing but these characters becomes empty.
QString trimEnd(QString s)
{
    // The empty test comes first because back() may not be called on an empty string.
    while (!s.isEmpty() &&
           (s.back() == QLatin1Char(' ') || s.back() == QLatin1Char('\r') || s.back() == QLatin1Char('\n')))
        s.chop(1);
    return s;
}

// A grouping level as data, so that one pair of loops serves chapter, category and subcategory
// alike.
struct Level {
    const char *useFlag;      // preferences switch
    const char *objectField;  // the object's value
    const char *table;        // grouping table
    const char *tableField;   // its name column
    const char *missingText;  // "No ... Assigned to this Object"
    const char *word;         // "Chapter " ...
};

// In the last row the names differ between the two tables: the object keeps its value in subcat,
// while scategory keeps its names in a column called category.
const Level kLevels[] = {
    {"use_chap", "chapter", "chapter", "name", "No Chapter Assigned to this Object", "Chapter "},
    {"use_cat", "category", "category", "category", "No Category Assigned to this Object", "Category "},
    {"use_sub", "subcat", "scategory", "category", "No Subcategory Assigned to this Object", "Subcategory "},
};

}  // namespace

// Returns the issues with their full texts. Without an object table the run fails; a grouping
// table or the more-images table that cannot be had is passed over, and its check goes on without
// it.
xbase::Result<std::vector<QualityIssue>> checkQuality(appraisals::OpenAppraisal &open,
                                                      const QualityChecks &checks, const QString &appraiser,
                                                      platform::Ui &ui, const platform::Clock &clock)
{
    Table *objects = open.table("object");
    Table *prefs = open.table("preferences");
    if (!objects) return xbase::makeError(xbase::Err::FileNotFound, "object");
    std::vector<QualityIssue> issues;

    // The objects in id order, read once.
    struct Obj {
        std::uint32_t recno;
        qint64 id;
        QString idOwn;
    };
    // The order in force is remembered here and set again after the last check, because the
    // reading below needs the id order.
    const std::string order = objects->order();
    XB_TRY(objects->setOrder("id"));
    // Record numbers are kept because the checks move the object table about. A number finds its
    // record under whatever order is set, and changing field texts does not alter it.
    std::vector<Obj> all;
    XB_TRY(objects->goTop());
    while (!objects->eof()) {
        store::RecordReader r(*objects);
        all.push_back(
            {objects->recno(), r.integer("id").value_or(0), r.text("id_own").value_or({}).trimmed()});
        XB_TRY(objects->skip(1));
    }
    auto issue = [&](const Obj &o, const QString &text) { issues.push_back({o.id, o.idOwn, text}); };
    // Moves the object table to the record before reading, so a call changes the current record. A
    // record that cannot be reached reads as empty text.
    auto text = [&](const Obj &o, const char *field) -> QString {
        if (!objects->go(o.recno)) return {};
        return store::RecordReader(*objects).text(field).value_or({});
    };
    // Puts a notice before and after a check. The closing text swaps the first letter for
    // "Finished c", so "Checking the documents" ends as "Finished checking the documents"; a text
    // passed in must therefore begin with a capital C. When the check fails, the closing notice is
    // not shown.
    auto announce = [&](const QString &what, auto &&run) -> xbase::Status {
        ui.notice(what, 2);
        XB_TRY(run());
        ui.notice(QStringLiteral("Finished c") + what.mid(1), 2);
        return {};
    };

    if (checks.groupings)
        XB_TRY(announce(
            QStringLiteral("Checking all objects for blank groupings fields"), [&]() -> xbase::Status {
                // Blank fields are reported object by object, and only for levels switched on in
                // the preferences.
                for (const Obj &o : all)
                    for (const Level &l : kLevels)
                        if (store::firstRecordFlag(prefs, l.useFlag) &&
                            text(o, l.objectField).trimmed().isEmpty())
                            issue(o, QString::fromLatin1(l.missingText));
                // The second pass goes level by level instead, so a grouping table is read once
                // and then serves the whole list of objects.
                for (const Level &l : kLevels) {
                    if (!store::firstRecordFlag(prefs, l.useFlag)) continue;
                    Table *groups = open.table(l.table);
                    if (!groups) continue;
                    // Names are held trimmed and in upper case, so "Silver " in the table matches
                    // "silver" on an object.
                    std::set<QString> known;
                    XB_TRY(groups->goTop());
                    while (!groups->eof()) {
                        known.insert(
                            store::RecordReader(*groups).text(l.tableField).value_or({}).trimmed().toUpper());
                        XB_TRY(groups->skip(1));
                    }
                    // Names appended in this pass are kept apart from those found in the table: a
                    // known name silences the report, an added one keeps it coming. If three
                    // objects use a new "Silver", the first appends the row and all three get an
                    // issue.
                    std::set<QString> added;
                    for (const Obj &o : all) {
                        const QString v = text(o, l.objectField).trimmed();
                        if (v.isEmpty()) continue;
                        const QString key = v.toUpper();
                        if (!known.count(key) && !added.count(key)) {
                            // Added once; every object that uses it is still told.
                            XB_TRY(store::RecordWriter(*groups)
                                       .text(l.tableField, v)
                                       .logical("show", true)
                                       .append());
                            // The row has the spelling of the first object by id; a later "SILVER"
                            // gives the same key and adds no second row.
                            added.insert(key);
                        }
                        if (added.count(key))
                            issue(o, QString::fromLatin1(l.word) + v +
                                         QStringLiteral(" missing from groupings-was added"));
                    }
                }
                return {};
            }));

    if (checks.zeroValue)
        XB_TRY(announce(QStringLiteral("Checking all objects where value is zero"), [&]() -> xbase::Status {
            for (const Obj &o : all) {
                // A record that cannot be reached is left out, since nothing can be said of its
                // value.
                if (!objects->go(o.recno)) continue;
                // Exactly zero is what counts; a negative value passes.
                if (store::RecordReader(*objects).money("value").value_or({}).raw() == 0)
                    issue(o, QStringLiteral("Value is $0.00 for this Object"));
            }
            return {};
        }));

    if (checks.images)
        XB_TRY(announce(
            QStringLiteral("Checking objects and more images for broken image links"),
            [&]() -> xbase::Status {
                static const char *images[] = {"image1", "image2", "image3", "image4", "image5", "image6"};
                for (const Obj &o : all)
                    for (int i = 0; i < 6; ++i) {
                        // A blank field means no picture and is no issue. A relative path is
                        // looked up from the program's working directory, as QFileInfo does.
                        const QString p = text(o, images[i]).trimmed();
                        if (!p.isEmpty() && !QFileInfo::exists(p))
                            issue(o, QStringLiteral("Object Image %1 file is not found").arg(i + 1));
                    }
                // Both the table and the move to its first record must succeed, otherwise this
                // half of the check is skipped without an error.
                if (Table *more = open.table("appraisalimages"); more && more->goTop()) {
                    while (!more->eof()) {
                        store::RecordReader r(*more);
                        const QString p = r.text("image_loc").value_or({}).trimmed();
                        // These pictures belong to no object in the list, so the issue carries id
                        // 0 and an empty own id, and the row's own id goes into the text.
                        if (!p.isEmpty() && !QFileInfo::exists(p))
                            issues.push_back(
                                {0, QString(),
                                 QStringLiteral("More Image file is not found-Check More Images image #") +
                                     QString::number(r.integer("id").value_or(0))});
                        XB_TRY(more->skip(1));
                    }
                }
                return {};
            }));

    if (checks.blankLines)
        XB_TRY(announce(QStringLiteral("Checking all objects for blank lines at the end of the fields"),
                        [&]() -> xbase::Status {
                            static const char *fields[] = {
                                "descriptio", "type",    "material", "measure", "inscript",  "features",
                                "title",      "subject", "date",     "maker",   "condition", "provenance",
                                "origin",     "flex1",   "flex2",    "flex3",   "flex4",     "image1c",
                                "image2c",    "image3c", "image4c",  "image5c", "image6c"};
                            // Works on the table's current record, which the caller must have set.
                            // Changed fields are gathered in one writer and written by a single
                            // replace, and a record with nothing to cut is not written.
                            auto strip = [](Table &t, const char *const *names,
                                            std::size_t n) -> xbase::Status {
                                store::RecordReader r(t);
                                store::RecordWriter w(t);
                                bool changed = false;
                                for (std::size_t i = 0; i < n; ++i) {
                                    // A field the table lacks is passed over, so the name list may
                                    // be wider than the table.
                                    if (t.fieldIndex(names[i]) < 0) continue;
                                    const QString v = r.text(names[i]).value_or({});
                                    if (trimEnd(v) != v) {
                                        w.text(names[i], trimEnd(v));
                                        changed = true;
                                    }
                                }
                                return changed ? w.replace() : xbase::Status{};
                            };
                            for (const Obj &o : all) {
                                // A failed move ends the check here, unlike in the checks that
                                // just read: strip would otherwise write to whatever record
                                // happened to be current.
                                XB_TRY(objects->go(o.recno));
                                XB_TRY(strip(*objects, fields, std::size(fields)));
                            }
                            if (Table *c = open.table("customer"); store::onFirstRecord(c)) {
                                // The customer table is treated on its first record alone, with
                                // its own set of field names.
                                static const char *memos[] = {"addendum1", "addendum2", "biblio", "addendum3",
                                                              "resources"};
                                XB_TRY(strip(*c, memos, std::size(memos)));
                            }
                            return {};
                        }));

    if (checks.documents)
        XB_TRY(announce(QStringLiteral("Checking the documents for merge codes with nothing to print"),
                        [&]() -> xbase::Status {
                            merge::Context context;
                            context.multiUser = objects->mode() == xbase::OpenMode::Shared;
                            context.today = clock.today();
                            context.totalPages = 1;  // known when the report runs
                            // The values are collected once and then used for all printed
                            // documents.
                            const merge::Values values = merge::collect(open, context);
                            for (const merge::PrintedDocument &d : merge::printedDocuments(open))
                                for (const merge::Unfilled &u : merge::unfilledCodes(d.text, values)) {
                                    if (u.switchedOff) continue;  // nothing to fill: the value is not in use
                                    // The title is cut to 40 characters, which leaves most of the
                                    // 150 kept in the table to the code and its place. The four
                                    // texts go into one arg call, so a "%1" inside a title is not
                                    // taken for a placeholder.
                                    issues.push_back({0, QString(),
                                                      QStringLiteral("%1: %2 prints empty-fill %3 on %4")
                                                          .arg(d.title.left(40), u.code, u.desc, u.where)});
                                }
                            return {};
                        }));

    // An empty name means there is no earlier order to go back to. The result is dropped on
    // purpose: a failure here must not lose the issues already found.
    if (!order.empty()) (void)objects->setOrder(order);

    // The issue list, anew.
    {
        // Emptying the table needs exclusive use. If that cannot be had, the run ends with the
        // error, the date is not stamped, and changes the checks have made to the appraisal
        // remain.
        auto verify = Table::open(open.root / "sharedfiles" / "verify.dbf", xbase::OpenMode::Exclusive);
        if (!verify) return verify.error();
        // Rows of the last run go first, so the table describes this run alone.
        XB_TRY((*verify)->zap());
        for (const auto &i : issues)
            XB_TRY(store::RecordWriter(**verify)
                       .integer("id", i.id)
                       .text("id_own", i.idOwn)
                       .text("error", i.error.left(150))
                       .append());
    }
    // Reached whether or not issues were found: the date tells when the checks last ran, not that
    // they passed.
    if (Table *c = open.table("customer"); store::onFirstRecord(c))
        XB_TRY(store::RecordWriter(*c).date("last_ver", clock.today()).replace());

    if (issues.empty())
        ui.message({QStringLiteral("Good news....") + appraiser + QStringLiteral(", No Quality Issues Found"),
                    QStringLiteral("Good news...no quality issues"), platform::Icon::Information,
                    platform::Buttons::Ok, 0, 0});
    else
        ui.message(
            {appraiser + QStringLiteral(", We found one or more quality issues...click OK to see a report."),
             QStringLiteral("Some quality issues found"), platform::Icon::Information, platform::Buttons::Ok,
             0, 0});
    return issues;
}

}  // namespace workspace
