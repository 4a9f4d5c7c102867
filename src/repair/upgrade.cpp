/*
 * Brings a data folder written by earlier releases up to the present table layouts through an
 * ordered list of steps. Each step has a probe that looks for a marker on disk: a column, a field
 * width, a table, a layout file or the reports folder. runUpgrades walks the list, runs the steps
 * whose probe says they are due (or every step when forced) and gathers changes and failures.
 * Within a step the marker is left until the end and withheld after an error, so an interrupted
 * step is found due again. One Run object carries the appraisal list and change report through all
 * steps, while its error list starts empty for each. verifyAllData wraps a forced run in a
 * question and a closing message.
 */
#include "repair/upgrade.h"

#include <functional>
#include <set>

#include "platform/ui.h"
#include "store/captionsets.h"
#include "store/catalogue.h"
#include "store/layouts.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace repair {

namespace fs = std::filesystem;
using xbase::Result;
using xbase::Status;
using xbase::Table;

namespace {

// One run of one step: where it works and what it met.
struct Run {
    fs::path root;
    QDateTime now;
    bool forced = false;  // every step, whether due or not (Verify Curavel Data)
    // Filled by runUpgrades before the first step runs. Steps loop over it without checking, so an
    // empty list simply means there is no appraisal work.
    std::vector<fs::path> appraisals;
    ChangeReport report;
    // Belongs to the current step: runStep clears it at the start, and its being empty is the
    // condition for writing the marker. Anything pushed here therefore also keeps the step due for
    // the next run.
    std::vector<QString> errors;

    fs::path templ() const { return root / "default"; }
    fs::path shared() const { return root / "sharedfiles"; }
    fs::path reports() const { return root / "reports"; }
    // An error is noted and the step goes on with its next piece of work.
    void note(const Status &st, const QString &where)
    {
        // A successful status adds nothing, so callers can pass any result straight in without
        // testing it first. A failure becomes a line such as "default/company: " followed by the
        // error text.
        if (!st) errors.push_back(where + QStringLiteral(": ") + QString::fromStdString(st.error().text()));
    }
};

using Action = std::function<void(Run &)>;

// A step has no stored "done" flag; its state is read back from the data itself. Because a step
// that failed half way is repeated in full, everything it does has to tolerate finding part of its
// work already done.
struct Step {
    StepInfo info;
    std::vector<QString> messages;
    // Probes look at the disk and change nothing: they test for files or open tables read-only.
    // That lets dueUpgrades ask them without starting an upgrade.
    std::function<bool(const fs::path &root)> due;
    const char *markerTable = nullptr;  // a template table whose columns mark the step; changed last
    Action before;                      // after the other places' columns, before the marker
    Action last;                        // a marker that is a file: written after everything else
};

// The overload taking an error code does not throw. A path that cannot be examined counts as
// absent.
bool there(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// True when the template table lacks the column; a table that is not there is
// never probed (its step is not due).
bool templateLacks(const fs::path &root, const char *table, const char *field)
{
    const fs::path path = store::tablePath(root / "default", table);
    if (!there(path)) return false;
    auto t = Table::open(path, xbase::OpenMode::ReadOnly, false);
    // A table that cannot be opened gives no evidence that the column is missing, so the step is
    // not reported as due on account of it.
    if (!t) return false;
    // A negative index means the table has no such field.
    return (*t)->fieldIndex(field) < 0;
}

// Whether a table of the template is missing or lacks a column of the catalogue.
bool templateBehindCatalogue(const fs::path &root)
{
    const fs::path templ = root / "default";
    // Without a template folder there is nothing to bring forward, and reporting every table as
    // missing would make the step due for a root that holds no data.
    if (!there(templ)) return false;
    for (const auto &def : store::catalogue()) {
        // The same filter is used when this step fills the template. If the probe counted tables
        // the step does not make, the step would be due on every start.
        if (!createdWhenMissing(def, Template)) continue;
        const fs::path path = store::tablePath(templ, def.name);
        // One missing table is enough, because the step that uses this probe brings all tables to
        // the catalogue anyway.
        if (!there(path)) return true;
        auto t = Table::open(path, xbase::OpenMode::ReadOnly, false);
        // An unreadable table is passed over and the search goes on, so a gap in a later table is
        // still found.
        if (!t) continue;
        for (const auto &f : def.fields)
            if ((*t)->fieldIndex(f.name) < 0) return true;
    }
    return false;
}

// Gives true as well when the whole reports folder is absent, which is why the probes using it
// test for that folder first.
bool layoutMissing(const fs::path &root, const char *name)
{
    return !there(root / "reports" / name);
}

const store::TableDef &def(const char *name)
{
    const store::TableDef *d = store::findTable(name);
    if (!d) {
        // Static, because the function returns a reference that has to outlive the call. An
        // unknown name yields this empty definition rather than a null pointer, so callers need no
        // check of their own.
        static const store::TableDef none;
        return none;
    }
    return *d;
}

void conform(Run &run, const fs::path &folder, Place place, const StepColumns &c)
{
    // The context carries the run's date and, for an appraisal, its folder name. For the template
    // and the shared files the name stays empty, since those rows belong to no single appraisal.
    Context ctx{run.now.date(),
                place == Appraisal ? QString::fromStdString(folder.filename().string()) : QString()};
    auto done = conformColumns(folder, def(c.table.c_str()), c.add, c.alter, ctx, run.report);
    // The failure is recorded and control returns normally, so the other folders and tables of the
    // step are still worked on, but the marker will be withheld.
    if (!done) run.note(done.error(), QString::fromStdString(folder.filename().string() + "/" + c.table));
}

// Columns in the appraisals and the shared files, and in the template except
// the marker's table (when `markerOnly` is false); or only the marker's table
// in the template (when true).
void applyColumns(Run &run, const Step &step, bool markerOnly)
{
    for (const StepColumns &c : step.info.columns) {
        // Steps marked by a file or folder have no marker table. For them this is false
        // throughout, and the second pass does nothing.
        const bool isMarker = step.markerTable && c.table == step.markerTable;
        if (markerOnly) {
            // Only the template's copy is the marker. The same table in the appraisals or shared
            // files was already changed in the first pass.
            if (isMarker && (c.places & Template)) conform(run, run.templ(), Template, c);
            continue;
        }
        // The places value is a set of bits, so one entry can reach several kinds of folder. A TSA
        // entry is applied to each appraisal, then to the shared files, then to the template.
        if (c.places & Appraisal)
            for (const fs::path &a : run.appraisals) conform(run, a, Appraisal, c);
        if (c.places & Shared) conform(run, run.shared(), Shared, c);
        // The marker's table is held back here. For 6.0.3, "comparable" and "template" change in
        // the default folder now, while "company" waits for the second pass because its "update"
        // column is what the probe looks for.
        if ((c.places & Template) && !isMarker) conform(run, run.templ(), Template, c);
    }
}

// Makes the table from its catalogue definition through ensureTable, which also records in the
// change report. A failure is noted and keeps a later marker from being written.
void makeTable(Run &run, const fs::path &folder, const char *table)
{
    auto made = ensureTable(folder, def(table), run.report);
    if (!made) run.note(made.error(), QString::fromStdString(folder.filename().string() + "/" + table));
}

// With no names given, the call is not narrowed to particular layouts. The name in the last
// argument is the layout whose presence the calling step's probe tests; steps marked in another
// way leave it empty.
void refreshLayouts(Run &run, std::vector<std::string> only = {}, const std::string &last = {})
{
    auto r = store::refreshLayouts(run.reports(), run.now, only, last);
    if (!r) {
        run.note(r.error(), QStringLiteral("reports"));
        return;
    }
    // Counts of zero add no line, so a refresh that found nothing to do leaves the change report
    // as it was.
    if (r->written)
        run.report.changes.push_back(QStringLiteral("reports: %1 layouts written").arg(r->written));
    if (r->replaced)
        run.report.changes.push_back(
            QStringLiteral("reports: %1 of the program's layouts replaced; the old ones are in %2")
                .arg(r->replaced)
                .arg(QString::fromStdString(r->aside.filename().string())));
}

// Values set on every row of a table in the template and shared copies (only
// when the step is due: a forced run keeps what the user chose).
void setEverywhere(Run &run, const char *table, const char *field, bool value, unsigned places)
{
    if (run.forced) return;
    for (const fs::path &folder : {run.templ(), run.shared()}) {
        // The places bits choose between the two folders in the list. With TS both pass; with
        // Template alone the shared folder is skipped.
        if ((folder == run.templ() && !(places & Template)) || (folder == run.shared() && !(places & Shared)))
            continue;
        const fs::path path = store::tablePath(folder, table);
        // A table that is not there is no error here: there are no rows to set, and noting it
        // would hold back the step's marker.
        if (!there(path)) continue;
        auto t = Table::open(path, xbase::OpenMode::Exclusive);
        if (!t) {
            run.note(t.error(), QString::fromStdString(folder.filename().string() + "/" + table));
            continue;
        }
        // A copy without the field has nothing to set and is left alone without an error. In 6.0.0
        // this matters for show_prof, which is not among the columns that step adds.
        if ((*t)->fieldIndex(field) < 0) continue;
        run.note(
            store::eachLiveRecord(
                **t, [&](Table &row) { return store::RecordWriter(row).logical(field, value).replace(); }),
            QString::fromStdString(folder.filename().string() + "/" + table));
    }
}

// The rows of a classification list that it lacks by name (compared trimmed, case-blind).
void addListRows(Run &run, const fs::path &folder, const char *table, const char *nameField,
                 const char *descField, const std::vector<const char *> &names, const QString &description)
{
    // Rows are added when the step is due; a forced run keeps a list as the user left it.
    if (run.forced) return;
    const fs::path path = store::tablePath(folder, table);
    // Creating the list is the caller's job. The 7.0.0 step makes the chapter tables before it
    // asks for rows, since otherwise the chapter rows would be skipped here.
    if (!there(path)) return;
    auto t = Table::open(path, xbase::OpenMode::Exclusive);
    if (!t) {
        run.note(t.error(), QString::fromStdString(folder.filename().string() + "/" + table));
        return;
    }
    // Holds the names in trimmed upper case, the form used for comparison. A stored " rugs "
    // becomes "RUGS" and so stops "Rugs" from being added a second time.
    std::set<QString> present;
    (void)store::eachLiveRecord(**t, [&](Table &row) {
        present.insert(store::RecordReader(row).text(nameField).value_or({}).trimmed().toUpper());
        return Status{};
    });
    for (const char *n : names) {
        // The insert does the test and the bookkeeping in one go: it fails when the name is
        // already in the list, and a name just added also blocks a repeat later in the same call.
        if (!present.insert(QString::fromLatin1(n).toUpper()).second) continue;
        store::RecordWriter w(**t);
        w.text(nameField, QString::fromLatin1(n)).logical("show", true);
        // The description column is optional. A list that lacks it still gets its rows, with the
        // name and the show flag alone.
        if ((*t)->fieldIndex(descField) >= 0) w.text(descField, description);
        const Status st = w.append();
        run.note(st, QString::fromStdString(folder.filename().string() + "/" + table));
        if (st)
            run.report.changes.push_back(QStringLiteral("%1/%2: added \"%3\"")
                                             .arg(QString::fromStdString(folder.filename().string()),
                                                  QString::fromLatin1(table), QString::fromLatin1(n)));
    }
}

// Works on the parent and child caption tables of the template and the shared files. Appraisals
// keep their own captions untouched.
void captionSets(Run &run, const std::vector<QString> &names, bool groupingRows)
{
    for (const fs::path &folder : {run.templ(), run.shared()}) {
        // The two tables form a pair and are changed together, so a folder that has just one of
        // them is skipped as a whole.
        if (!there(store::tablePath(folder, "field_labels_parent")) ||
            !there(store::tablePath(folder, "field_labels_child")))
            continue;
        auto parent =
            Table::open(store::tablePath(folder, "field_labels_parent"), xbase::OpenMode::Exclusive);
        auto child = Table::open(store::tablePath(folder, "field_labels_child"), xbase::OpenMode::Exclusive);
        const QString where = QString::fromStdString(folder.filename().string() + "/field_labels");
        if (!parent || !child) {
            // One failure is noted per folder, the parent's if both failed. The loop then goes on
            // to the other folder.
            run.note(!parent ? Status(parent.error()) : Status(child.error()), where);
            continue;
        }
        // Stands before the forced check on purpose: grouping rows are completed in a forced run
        // too, while the caption sets below are not.
        if (groupingRows) {
            auto rows = store::addGroupingCaptionRows(**child);
            if (!rows) run.note(rows.error(), where);
        }
        // Sets are added when the step is due; a forced run does not bring back one the user deleted.
        if (run.forced) continue;
        auto added = store::addBuiltInCaptionSets(**parent, **child, names);
        if (!added)
            run.note(added.error(), where);
        else if (*added)
            run.report.changes.push_back(QStringLiteral("%1: %2 caption sets added").arg(where).arg(*added));
    }
}

// Report formats that are no longer offered, mapped to their successors.
void mapReportFormats(Run &run)
{
    // No successor appears among the old names, so one pass is enough and a second pass changes
    // nothing. A row with "Use Report Format J" becomes "Use Report Format B" and then matches no
    // entry. That is what lets a forced run repeat the mapping.
    static const std::vector<std::pair<const char *, const char *>> map = {
        {"Use Report Format J", "Use Report Format B"},
        {"Use Report Format K", "Use Report Format E"},
        {"Use Report Format L", "Use Report Format F"},
        {"Use Report Format H", "Use Report Format A"},
        {"Use Report Format I", "Use Report Format A"}};
    // The list is copied so that the template can be added without the run's own list of
    // appraisals growing.
    std::vector<fs::path> folders = run.appraisals;
    folders.push_back(run.templ());
    for (const fs::path &folder : folders) {
        const fs::path path = store::tablePath(folder, "preferences");
        if (!there(path)) continue;
        auto t = Table::open(path, xbase::OpenMode::Exclusive);
        if (!t) {
            run.note(t.error(), QString::fromStdString(folder.filename().string() + "/preferences"));
            continue;
        }
        run.note(store::eachLiveRecord(
                     **t,
                     [&](Table &row) -> Status {
                         // Trimming removes the padding of a fixed-width character field, which
                         // would otherwise defeat the comparison. Unlike the list names above, the
                         // match is case-sensitive.
                         const QString f = store::RecordReader(row).text("report_f").value_or({}).trimmed();
                         for (const auto &[from, to] : map)
                             if (f == QLatin1String(from))
                                 return store::RecordWriter(row)
                                     .text("report_f", QString::fromLatin1(to))
                                     .replace();
                         // A format without an entry in the map is still valid, so the row is left
                         // unwritten and counted as a success.
                         return {};
                     }),
                 QString::fromStdString(folder.filename().string() + "/preferences"));
    }
}

// The alter list comes last because few entries need it: names in the add list are new columns,
// names in the alter list are existing columns to be changed to their catalogue definition.
StepColumns cols(const char *table, std::vector<std::string> add, unsigned places,
                 std::vector<std::string> alter = {})
{
    return StepColumns{table, std::move(add), std::move(alter), places};
}

// Sets of places, named by their letters. Entries for tables kept with each appraisal use TA,
// those for common tables use TS, and preferences.col2 uses TSA to reach all three.
const unsigned TA = Template | Appraisal, TS = Template | Shared, TSA = Template | Shared | Appraisal;

// Shared by both parts of 6.0.1, so whichever of them runs adds the same thirteen columns.
std::vector<std::string> customer601()
{
    return {"capp_use",  "cprop_type", "cprop_name", "cprop_add", "cprop_add2", "cprop_city", "cprop_st",
            "cprop_zip", "cpurp",      "cint_use",   "cint_usr",  "cpremise",   "m_ocond"};
}

const std::vector<Step> &steps()
{
    static const std::vector<Step> all = [] {
        std::vector<Step> s;
        {
            // 6.0.0 and its second part share one marker: the report layouts folder.
            Step st;
            st.info = {
                "upto600",
                {cols("customer", {"insp_date"}, TA), cols("database", {"include"}, TS),
                 cols("company", {"is_word", "is_excel", "is_out"}, TS),
                 cols("object", {"image4", "image5", "image6", "image4c", "image5c", "image6c"}, TA),
                 cols("preferences", {"p_set"}, TA, {"rep_font"}), cols("researchstruct", {"nvalue5"}, TS)},
                {},
                "the report layouts folder"};
            st.messages = {"Upgrade to 6.0.0 finished....", "Upgrade to 6.0.0 part 2 finished...."};
            st.due = [](const fs::path &root) { return !there(root / "reports"); };
            // The new columns are already in place in both folders at this point, because a step
            // without a marker table does all its column work in the first pass.
            st.before = [](Run &run) { setEverywhere(run, "company", "show_prof", false, TS); };
            st.last = [](Run &run) {
                // The folder is the marker: filled beside and renamed into place.
                if (there(run.reports())) {
                    // Reached in a forced run, where the folder usually exists. The layouts are
                    // then refreshed in place, since the staging route below is for making the
                    // folder from nothing.
                    refreshLayouts(run);
                    return;
                }
                // A sibling of the reports folder, so the final rename stays within the same
                // parent directory.
                const fs::path staging = run.root / "reports-upgrade";
                std::error_code ec;
                // Clears what an interrupted earlier attempt may have left, so that old files
                // cannot end up in the finished folder.
                fs::remove_all(staging, ec);
                if (auto st = store::installLayouts(staging); !st) {
                    run.note(st, QStringLiteral("reports"));
                    // The half-filled folder is dropped and reports stays absent, which keeps the
                    // step due at the next start.
                    fs::remove_all(staging, ec);
                    return;
                }
                if (!run.errors.empty()) {
                    fs::remove_all(staging, ec);
                    return;
                }
                // The folder gets its real name once it is complete, so the probe cannot mistake a
                // partly filled one for a finished step. If the rename fails, reports is still
                // missing and the step will run again.
                fs::rename(staging, run.reports(), ec);
                if (ec)
                    run.errors.push_back(QStringLiteral("reports: ") + QString::fromStdString(ec.message()));
                else
                    run.report.changes.push_back(QStringLiteral("reports: made with the program's layouts"));
            };
            s.push_back(st);
        }
        {
            // The column that marks 6.2.0 (object.approach) is added by 6.2.0
            // alone, so that neither part of 6.0.1 can keep it from running.
            Step st;
            st.info = {
                "upto601",
                {cols("customer", customer601(), TA), cols("company", {"is_word", "is_excel", "is_out"}, TS)},
                {},
                "company.is_word in the template"};
            st.messages = {"Upgrade to 6.0.1 finished...."};
            // 6.0.0 adds company.is_word as well. When that step has just run on an old template,
            // this probe finds the column and 6.0.1 is skipped; the customer columns then come
            // from part 2.
            st.due = [](const fs::path &root) { return templateLacks(root, "company", "is_word"); };
            st.markerTable = "company";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {
                "upto601-2", {cols("customer", customer601(), TA)}, {}, "customer.capp_use in the template"};
            st.messages = {"Upgrade to 6.0.1 - Part 2 finished...."};
            // Covers templates that have company.is_word but not the customer columns. After a
            // complete 6.0.1 the column is present, because customer is not that step's marker
            // table and is changed in its first pass.
            st.due = [](const fs::path &root) { return templateLacks(root, "customer", "capp_use"); };
            st.markerTable = "customer";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto602",
                       {cols("preferences", {"use_cat", "cert_titl", "ti_cert"}, TA),
                        cols("customer", {"cert"}, TA)},
                       {},
                       "preferences.use_cat in the template"};
            st.messages = {"Upgrade to 6.0.2 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "preferences", "use_cat"); };
            st.markerTable = "preferences";
            st.before = [](Run &run) { refreshLayouts(run); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto603",
                       {cols("comparable", {"sort_key"}, TA), cols("company", {"canada", "update"}, TS),
                        cols("template", {}, TS, {"type"})},
                       {},
                       "company.update in the template"};
            st.messages = {"Upgrade to 6.0.3 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "company", "update"); };
            st.markerTable = "company";
            // Runs after template.type has been altered in both folders, so the document types are
            // repaired in the changed column. The company marker follows only if both repairs and
            // the layout refresh succeed.
            st.before = [](Run &run) {
                run.note(repairDocumentTypes(run.templ(), run.report), QStringLiteral("default/template"));
                run.note(repairDocumentTypes(run.shared(), run.report),
                         QStringLiteral("sharedfiles/template"));
                refreshLayouts(run);
            };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto610", {}, {}, "none: run only by Verify Curavel Data"};
            st.messages = {"Upgrade to 6.1.0 finished...."};
            // Has no marker of its own, so an ordinary start passes it by and it takes part in
            // forced runs alone.
            st.due = [](const fs::path &) { return false; };
            st.before = [](Run &run) { refreshLayouts(run); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto612", {}, {}, "the layout title-preview"};
            st.messages = {"Upgrade to 6.1.2 finished...."};
            // When the reports folder itself is missing, that is the business of 6.0.0. Asking for
            // the folder first keeps this step to the case of an existing folder without this
            // layout.
            st.due = [](const fs::path &root) {
                return there(root / "reports") && layoutMissing(root, "title-preview.json");
            };
            // Restricted to the one new layout, unlike the later layout steps, which pass an empty
            // list and name just their marker.
            st.last = [](Run &run) { refreshLayouts(run, {"title-preview.json"}, "title-preview.json"); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto618",
                       {cols("glossarylib", {"last_spell"}, TS), cols("makerlib", {"last_spell"}, TS)},
                       {},
                       "glossarylib.last_spell in the template"};
            st.messages = {"Upgrade to 6.1.8 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "glossarylib", "last_spell"); };
            st.markerTable = "glossarylib";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto620",
                       {cols("object", {"approach"}, TA)},
                       {"invlibrary"},
                       "object.approach in the template"};
            st.messages = {"Upgrade to 6.2.0 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "object", "approach"); };
            st.markerTable = "object";
            // The template is the one place where this step makes the table. It happens before
            // object.approach is added there, so a failure leaves the step due.
            st.before = [](Run &run) { makeTable(run, run.templ(), "invlibrary"); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto700",
                       {cols("labels", {"chap"}, TA), cols("object", {"chapter"}, TA),
                        cols("preferences", {"use_chap", "print_chap", "dglossbd", "dmakerbd"}, TA),
                        cols("company", {"archdate"}, TS)},
                       {"chapter"},
                       "preferences.use_chap in the template"};
            st.messages = {"Upgrade to 7.0.0 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "preferences", "use_chap"); };
            st.markerTable = "preferences";
            // The order inside counts: the chapter tables are made first because the rows added at
            // the end need them. All of it precedes preferences.use_chap in the template, the
            // column that ends the step.
            st.before = [](Run &run) {
                refreshLayouts(run);
                makeTable(run, run.templ(), "chapter");
                makeTable(run, run.shared(), "chapter");
                // Safe to repeat in a forced run, unlike the list rows and caption sets, which are
                // held back then to respect what the user has removed.
                mapReportFormats(run);
                captionSets(run, {"Household Cont", "Vehicle", "Jewelry", "Fine Art"}, true);
                // Both folders receive the same three lists. A name counts as present per table,
                // so "Painting" in category has no bearing on "Oil Painting" in scategory.
                for (const fs::path &folder : {run.templ(), run.shared()}) {
                    addListRows(run, folder, "chapter", "name", "desc",
                                {"Fine Art", "Furniture", "Lighting Fixtures", "Rugs"},
                                QStringLiteral("Added for 2020sample"));
                    addListRows(run, folder, "category", "category", "cat_desc",
                                {"Antique", "Chandeliers", "Painting", "Persain", "Silver"},
                                QStringLiteral("Added for sample"));
                    addListRows(run, folder, "scategory", "category", "cat_desc",
                                {"Oil Painting", "Watercolor", "Tables", "Commode", "Custom", "Room",
                                 "Runner", "Flatware", "Barware"},
                                QStringLiteral("Added for sample"));
                }
            };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto709", {}, {}, "the layout 709"};
            // No messages, so runUpgrades shows no notice for this step, though it still lists it
            // among the steps that ran.
            st.messages = {};
            st.due = [](const fs::path &root) {
                return there(root / "reports") && layoutMissing(root, "709.json");
            };
            // The empty list leaves the refresh open to all layouts, while the name given is the
            // file the probe looks for.
            st.last = [](Run &run) { refreshLayouts(run, {}, "709.json"); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto723",
                       {cols("company", {"cloud", "m_timg_loc"}, TS)},
                       {},
                       "company.cloud in the template"};
            st.messages = {"Upgrade to 7.2.3 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "company", "cloud"); };
            st.markerTable = "company";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto724",
                       {cols("company", {}, TS, {"orgname"})},
                       {},
                       "the width of company.orgname in the template"};
            st.messages = {"Upgrade to 7.2.4 finished...."};
            st.due = [](const fs::path &root) {
                const fs::path path = store::tablePath(root / "default", "company");
                if (!there(path)) return false;
                auto t = Table::open(path, xbase::OpenMode::ReadOnly, false);
                if (!t) return false;
                const int i = (*t)->fieldIndex("orgname");
                // Here the marker is a width, not a presence: a length of 40 makes the step due,
                // 41 or more does not. A table without the column is not due either, as there is
                // nothing to widen.
                return i >= 0 && (*t)->field(i).spec.length < 41;
            };
            // The template's company table is the one measured by the probe, so it is widened
            // after the shared copy.
            st.markerTable = "company";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto726",
                       {cols("object", {"use_val"}, TA), cols("labels", {"id"}, TA)},
                       {"todo", "objectval"},
                       "default/todo.dbf"};
            st.messages = {"Upgrade to 7.2.6 finished...."};
            st.due = [](const fs::path &root) {
                // The template folder has to exist, otherwise a root without one would count as
                // lacking the table.
                return there(root / "default") && !there(store::tablePath(root / "default", "todo"));
            };
            st.before = [](Run &run) {
                makeTable(run, run.templ(), "objectval");
                for (const fs::path &a : run.appraisals) {
                    makeTable(run, a, "objectval");
                    makeTable(run, a, "todo");
                }
                captionSets(run, {"Aircraft"}, false);
                refreshLayouts(run);
            };
            st.last = [](Run &run) {
                if (run.errors.empty()) makeTable(run, run.templ(), "todo");
            };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto727",
                       {cols("comparable", {"file"}, TA), cols("company", {"objlog"}, TS),
                        cols("preferences", {"print_det"}, TA)},
                       {"auditobject", "auditlogin"},
                       "comparable.file in the template"};
            st.messages = {"Upgrade to 7.2.7 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "comparable", "file"); };
            st.markerTable = "comparable";
            // Both folders receive the audit tables before comparable.file is added to the
            // template, so the presence of that column implies that the tables were made.
            st.before = [](Run &run) {
                for (const fs::path &folder : {run.shared(), run.templ()}) {
                    makeTable(run, folder, "auditobject");
                    makeTable(run, folder, "auditlogin");
                }
            };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto728",
                       {cols("company", {"resize"}, TS), cols("todo", {"pk"}, TA),
                        cols("preferences", {"col2"}, TSA,
                             {"uspap_titl", "cert_titl", "ti_addimg", "ti_glo", "ti_maker"}),
                        cols("customer", {}, TA,
                             {"scopet", "cover1t", "cover2t", "cover3t", "cover4t", "cover5t", "bibliot",
                              "resourcet", "addendum1t", "addendum2t", "privacyt", "limitt", "profilet"})},
                       {},
                       "company.resize in the template"};
            st.messages = {"Upgrade to 7.2.8 finished...."};
            // This step also adds preferences.col2 to the template in its first pass. Once it has
            // completed, the probe of 7.2.9 finds that column and the next step is skipped.
            st.due = [](const fs::path &root) { return templateLacks(root, "company", "resize"); };
            st.markerTable = "company";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {
                "upto729", {cols("preferences", {"col2"}, TSA)}, {}, "preferences.col2 in the template"};
            st.messages = {"Upgrade to 7.2.9 finished...."};
            // Due for a template that already has company.resize, and so skips 7.2.8, but still
            // lacks preferences.col2.
            st.due = [](const fs::path &root) { return templateLacks(root, "preferences", "col2"); };
            st.markerTable = "preferences";
            s.push_back(st);
        }
        {
            Step st;
            st.info = {"upto750", {}, {}, "the layout inventory_list"};
            st.messages = {"Upgrade to 7.5.0 finished...."};
            st.due = [](const fs::path &root) {
                return there(root / "reports") && layoutMissing(root, "inventory_list.json");
            };
            // The same pattern as the 709 step: a general refresh, with the layout that serves as
            // the marker named separately.
            st.last = [](Run &run) { refreshLayouts(run, {}, "inventory_list.json"); };
            s.push_back(st);
        }
        {
            Step st;
            st.info = {
                "upto751", {cols("comparable", {"notes"}, TA)}, {}, "comparable.notes in the template"};
            st.messages = {"Upgrade to 7.5.1 finished...."};
            st.due = [](const fs::path &root) { return templateLacks(root, "comparable", "notes"); };
            st.markerTable = "comparable";
            s.push_back(st);
        }
        {
            // The program's own later layouts: any table of the template that
            // lacks a column (or is missing) brings every table to the catalogue,
            // the template's last.
            Step st;
            st.info = {"uptocatalogue", {}, {}, "every template table with the catalogue's columns"};
            st.messages = {"Upgrade to the current layout finished...."};
            st.due = [](const fs::path &root) { return templateBehindCatalogue(root); };
            // Handles the appraisals and then the shared files. The template, which the probe
            // examines, waits for the last action, so an error here leaves it behind the catalogue
            // and the step due.
            st.before = [](Run &run) {
                Context plain{run.now.date(), {}};
                for (const fs::path &a : run.appraisals) {
                    // Each appraisal gets a context with its own folder name, while the shared
                    // files and the template use one with an empty name.
                    Context own{run.now.date(), QString::fromStdString(a.filename().string())};
                    for (const auto &def : store::catalogue()) {
                        if (def.home != store::Home::Appraisal) continue;
                        // Some appraisal tables are not created when absent, but they still go
                        // through conformTable below, so the two calls are not tied to the same
                        // condition.
                        if (createdWhenMissing(def, Appraisal)) makeTable(run, a, def.name.c_str());
                        auto done = conformTable(a, def, own, run.report);
                        if (!done)
                            run.note(done.error(),
                                     QString::fromStdString(a.filename().string() + "/" + def.name));
                    }
                }
                for (const auto &def : store::catalogue()) {
                    if (!createdWhenMissing(def, Shared)) continue;
                    makeTable(run, run.shared(), def.name.c_str());
                    auto done = conformTable(run.shared(), def, plain, run.report);
                    if (!done) run.note(done.error(), QString::fromStdString("sharedfiles/" + def.name));
                }
            };
            // Uses the same filter as the probe. If one table fails the others are still brought
            // forward, and a table that remains missing or short of a column makes the step due
            // again.
            st.last = [](Run &run) {
                Context plain{run.now.date(), {}};
                for (const auto &def : store::catalogue()) {
                    if (!createdWhenMissing(def, Template)) continue;
                    makeTable(run, run.templ(), def.name.c_str());
                    auto done = conformTable(run.templ(), def, plain, run.report);
                    if (!done) run.note(done.error(), QString::fromStdString("default/" + def.name));
                }
            };
            s.push_back(st);
        }
        return s;
    }();
    return all;
}

// Runs the phases in a fixed order: columns everywhere except the marker, the step's own work, the
// marker column, then the file marker. The first two go on past errors to get as much done as
// possible; the last two require that there were none.
void runStep(Run &run, const Step &step)
{
    run.errors.clear();
    applyColumns(run, step, false);
    if (step.before) step.before(run);
    // The marker last, and only when nothing went wrong: a step cut short runs again.
    if (run.errors.empty()) applyColumns(run, step, true);
    // The errors are tested again because adding the marker columns can itself fail.
    if (step.last && run.errors.empty()) step.last(run);
}

}  // namespace

// Hands out the descriptive part of each step without its actions. The copy is made once and keeps
// the order in which the steps run.
const std::vector<StepInfo> &upgradeSteps()
{
    static const std::vector<StepInfo> infos = [] {
        std::vector<StepInfo> v;
        for (const Step &s : steps()) v.push_back(s.info);
        return v;
    }();
    return infos;
}

// Answers for the data as it stands now, so it can name more steps than a run will perform. On a
// template older than 6.0.0 both "upto600" and "upto601" are listed, yet the first adds
// company.is_word and the second is then skipped.
std::vector<QString> dueUpgrades(const fs::path &root)
{
    std::vector<QString> out;
    for (const Step &s : steps())
        if (s.due(root)) out.push_back(s.info.name);
    return out;
}

// A step that fails does not stop the ones after it; its errors are collected and the loop goes
// on. With all set, the probes are ignored, every step runs as forced, and a structure check of
// all the data follows.
UpgradeRun runUpgrades(const fs::path &root, const QDateTime &now, platform::Ui *ui, bool all)
{
    UpgradeRun result;
    Run run;
    run.root = root;
    run.now = now;
    run.forced = all;
    bool listed = false;
    for (const Step &step : steps()) {
        // Each probe looks afresh: an earlier step may have made this one's marker.
        if (!all && !step.due(root)) continue;
        // The register is read once, and only when a step runs (most starts run none).
        if (!listed) {
            run.appraisals = registeredAppraisals(root);
            listed = true;
        }
        runStep(run, step);
        // Records that the step was run, not that it succeeded. Callers have to look at the
        // failures to know that.
        result.ran.push_back(step.info.name);
        // The errors are copied out here because the next runStep clears them. The step's name
        // goes in front, giving for instance "upto603: default/company: " and the error text.
        for (const QString &e : run.errors)
            result.failures.push_back(step.info.name + QStringLiteral(": ") + e);
        // The interface is optional: with a null pointer the upgrade runs without notices and the
        // outcome is found in the returned result.
        if (ui)
            for (const QString &m : step.messages) ui->notice(m, 1);
    }
    if (all) {
        if (!listed) run.appraisals = registeredAppraisals(root);
        // Every table of the template, the shared files and each appraisal to the catalogue's layout.
        for (const fs::path &a : run.appraisals) {
            // Works per appraisal and merges each report into that of the steps, so the caller
            // gets one account of all changes. A failure is noted and the next appraisal is still
            // checked.
            auto v = verifyStructure(root, QString::fromStdString(a.filename().string()), now.date(), false);
            if (!v)
                result.failures.push_back(
                    QString::fromStdString(a.filename().string() + ": " + v.error().text()));
            else
                run.report.merge(*v);
        }
        // The loop above does nothing when no appraisal is registered. This call with an empty
        // name takes its place, so that the check still happens.
        if (run.appraisals.empty()) {
            auto v = verifyStructure(root, {}, now.date(), false);
            if (!v)
                result.failures.push_back(QString::fromStdString(v.error().text()));
            else
                run.report.merge(*v);
        }
    }
    // The report is moved at the very end, after both the steps and the structure check have added
    // to it.
    result.report = std::move(run.report);
    return result;
}

// The return value tells whether the user agreed, not whether the data passed: it is true even
// when failures were shown. After a refusal nothing has been touched, including the result behind
// the out pointer.
bool verifyAllData(const fs::path &root, const QDateTime &now, platform::Ui &ui, UpgradeRun *out,
                   const std::function<void()> &beforeRun)
{
    if (!ui.ask(
            QStringLiteral(
                "This utility will check the data integrity of every appraisal. Do you want to continue?"),
            QStringLiteral("Verify Curavel Data")))
        return false;
    // Called after the user has agreed and before any table is opened, which gives the caller a
    // chance to prepare, as the tables are about to be opened exclusively.
    if (beforeRun) beforeRun();
    UpgradeRun run = runUpgrades(root, now, &ui, true);
    if (run.failures.empty()) {
        ui.message({QStringLiteral("All appraisals verified....."), QStringLiteral("Finished"),
                    platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    } else {
        QStringList lines;
        for (const QString &f : run.failures) lines << f;
        ui.message({QStringLiteral("These could not be verified:\n\n%1").arg(lines.join(QLatin1Char('\n'))),
                    QStringLiteral("Verify Curavel Data"), platform::Icon::Stop, platform::Buttons::Ok, 0,
                    0});
    }
    // Done last because the result is moved away, and the messages above still read its failures.
    if (out) *out = std::move(run);
    return true;
}

}  // namespace repair
