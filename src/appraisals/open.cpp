/*
 * Opens an appraisal's tables into an OpenAppraisal and decides what follows when that fails.
 * openAppraisal settles the folder, with Sample as the fall-back, then opens the shared tables and
 * after them the appraisal's own through one Opener, which files each table by name in the map
 * that the lookups here read later. Preferences has to be open before the object tables, because
 * its flags choose their order. Locks go back to the caller as errors; damage is told to the user
 * and comes back as an outcome, except that in multi-user mode a failure in the appraisal's own
 * tables is returned as an error too.
 */
#include "appraisals/open.h"

#include "appraisals/list.h"

#include <QDateTime>
#include <system_error>

#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/record.h"

namespace fs = std::filesystem;
using xbase::Err;
using xbase::OpenMode;
using xbase::Table;

namespace appraisals {

// Sort key wins when both flags are set: (true, true) gives sort_key, (false, true) gives id_own
// and (false, false) gives id. These are tags of the object table; objectset and addendumimages
// have tags of their own, chosen separately in openAppraisal.
const char *objectOrder(bool useSort, bool useNumber)
{
    return useSort ? "sort_key" : useNumber ? "id_own" : "id";
}

// Walks appraiserinfo from the top and stops on the first match, so of two equal names the one
// earlier in the current order wins. The answer is the table's record position, not a copy: a
// later move in appraiserinfo loses it, and the position the table had before the search is lost
// as well. The table stays owned by the OpenAppraisal.
xbase::Table *findAppraisalAppraiser(const OpenAppraisal &open)
{
    const QString who = store::firstRecordText(open.table("preferences"), "appraiser").trimmed().toUpper();
    xbase::Table *people = open.table("appraiserinfo");
    // An empty preferences.appraiser has to stop here, otherwise it would match the first record
    // with a blank name.
    if (!people || who.isEmpty() || !people->goTop()) return nullptr;
    while (!people->eof()) {
        if (store::RecordReader(*people).text("name").value_or({}).trimmed().toUpper() == who) return people;
        // A failed skip ends the search as not found instead of testing the same record again.
        if (!people->skip(1)) break;
    }
    return nullptr;
}

const QStringList &reportFonts()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The two lists below work the same way.
    static const QStringList l = {"Arial",       "Calibri",         "Century Regular",
                                  "Gil Sans MT", "Lucinda Sans",    "Old English Text MT Regular",
                                  "Rockwell",    "Times New Roman", "Tw Cen MT"};
    return l;
}

const QStringList &valueTypes()
{
    static const QStringList l = {"Fair Market Value",
                                  "Market Value",
                                  "Marketable Cash Value",
                                  "Replacement Value",
                                  "Replacement Value-Comparable",
                                  "Replacement Value-Cost New",
                                  "Forced Liquidation Value",
                                  "Orderly Liquidation Value",
                                  "Other"};
    return l;
}

const QStringList &calcValueTypes()
{
    static const QStringList l = {"Addition", "Base Value", "Deduction", "Other"};
    return l;
}

namespace {

// How one table is to be opened. An empty order means record order and no setOrder call. The
// descending flag counts only together with an order, as for auditobject by datetime, which then
// starts with the newest entry.
struct Spec {
    const char *name;
    const char *order = "";
    bool descending = false;
};

// Someone else holds the file: that passes, and is no damage to mend.
bool isLock(const xbase::Error &e)
{
    // AccessDenied counts as a lock too, so a file the system refuses to open is reported to the
    // caller and starts no recovery.
    return e.code == Err::FileInUse || e.code == Err::InUseByAnother || e.code == Err::RecordInUse ||
           e.code == Err::AccessDenied;
}

// A missing file gives false, not true, so mendIndex has to test for that case itself.
bool emptyFile(const fs::path &p)
{
    std::error_code ec;
    return fs::exists(p, ec) && fs::file_size(p, ec) == 0;
}

// Opens the tables of one appraisal into the OpenAppraisal it was given by reference, which must
// outlive it. The map is keyed by table name without the folder, so a shared and an own table of
// the same name would replace one another.
class Opener {
public:
    Opener(const fs::path &root, bool multi, OpenAppraisal &into) : root_(root), multi_(multi), into_(into) {}

    // Opens a table under its own name; a missing or empty index is rebuilt from
    // the catalogue first when nobody else can be using it (single-user mode).
    // The shared files are opened shared in both modes: the program's own short
    // writers (error log, window state, register) reach them while they are open,
    // and the single-instance lock keeps a second copy of the program out.
    xbase::Status open(const fs::path &folder, const Spec &s)
    {
        const fs::path path = store::tablePath(folder, s.name);
        const fs::path cdx = folder / (std::string(s.name) + ".cdx");
        // Matches the path openAppraisal builds for the shared tables. A shared folder spelled
        // differently would be opened exclusively in single-user mode.
        const bool sharedFolder = folder == root_ / "sharedfiles";
        const OpenMode mode = multi_ || sharedFolder ? OpenMode::Shared : OpenMode::Exclusive;
        // An earlier handle under this name is closed first, since an exclusive opening cannot
        // share the file with it. If a later step fails the name stays absent and table() gives
        // nullptr.
        into_.tables.erase(s.name);
        // Has to come before the opening below: mendIndex needs the table exclusively and has
        // closed it again when it returns.
        if (!multi_) XB_TRY(mendIndex(path, cdx, s.name));
        auto t = Table::open(path, mode);
        if (!t) return t.error();
        // Records flagged deleted are invisible everywhere in the program.
        (*t)->setDeletedHidden(true);
        // Without the descending flag nullopt is passed, not false, so setOrder is asked for a
        // direction only when the Spec sets one.
        if (*s.order) {
            // A tag the table lacks leaves it in record order rather than failing the opening.
            if (auto st = (*t)->setOrder(s.order, s.descending ? std::optional<bool>(true) : std::nullopt);
                !st && st.error().code != Err::TagNotFound)
                return st;
        }
        // Comes after the hiding of deleted records and the choice of order, so the table starts
        // on the first live record of that order.
        XB_TRY((*t)->goTop());
        into_.tables[s.name] = std::move(*t);
        return {};
    }

    // Acts on a missing or zero-length index; one with content is left alone, whatever its state.
    // A table without a catalogue entry or without tags is passed over, so a missing index is no
    // error there.
    static xbase::Status mendIndex(const fs::path &path, const fs::path &cdx, const char *name)
    {
        std::error_code ec;
        const bool empty = emptyFile(cdx);
        if (!empty && fs::exists(cdx, ec)) return {};
        const store::TableDef *def = store::findTable(name);
        if (!def || def->tags.empty()) return {};
        if (empty) fs::remove(cdx, ec);
        auto t = Table::open(path, OpenMode::Exclusive, false);
        if (!t) return t.error();
        return (*t)->reindex(def->tags);
    }

    const fs::path &root() const { return root_; }

private:
    fs::path root_;
    bool multi_;
    OpenAppraisal &into_;
};

const QString kStillCannot = QStringLiteral(
    "If you still cannot open Curavel use the Check Data on the Windows start menu to verify all appraisal "
    "data is "
    "valid.  Click on Start-All Programs-Curavel Software Inc-Curavel Appraiser Edition 5-Check Data");

}  // namespace

// Locks, failures in a multi-user appraisal and a failed restore of Sample come back as errors.
// SharedProblem and AppraisalProblem do not: they are outcomes in a successful Result, so the
// caller has to check the outcome as well. After an error or either problem, into holds no tables.
xbase::Result<OpenResult> openAppraisal(const fs::path &root, const QString &name, bool multi,
                                        platform::Ui &ui, OpenAppraisal &into, const QString &login)
{
    using platform::Buttons;
    using platform::Icon;
    // Frees the tables held so far, so that opening the same appraisal again exclusively does not
    // run into its own handles.
    into.closeAll();
    OpenResult result;
    QString global = name.trimmed();
    fs::path folder = store::appraisalFolder(root, global);
    std::error_code ec;
    // The test is for object.dbf, not for the folder: an existing folder without that file also
    // leads to Sample.
    if (!fs::exists(folder / "object.dbf", ec)) {
        ui.message(
            {QStringLiteral("Oops, cannot find the last appraisal you opened\nLoading sample appraisal."),
             QStringLiteral("Cannot find %1 appraisal").arg(global), Icon::Information, Buttons::Ok, 0,
             multi ? 5 : 0});
        global = QStringLiteral("sample");
        folder = store::appraisalFolder(root, global);
        result.fellBackToSample = true;
        // Single-user mode records nothing at this point. The result is dropped, so the opening
        // goes on even when the note cannot be written.
        if (multi) (void)rememberLastAppraisal(root, QStringLiteral("sample"), true, login);
    }
    into.global = global;
    into.root = root;
    Opener o(root, multi, into);
    const fs::path shared = root / "sharedfiles";

    // The shared tables.
    auto openShared = [&]() -> xbase::Status {
        XB_TRY(o.open(shared, {"company"}));
        XB_TRY(store::goFirstRecord(*into.table("company")));
        XB_TRY(o.open(shared, {"database", "database"}));
        Table &reg = *into.table("database");
        into.noadd = false;
        XB_TRY(reg.goTop());
        // Finds the appraisal's register row, with the name trimmed and in any case. The loop
        // leaves the register on that row, or at its end when the appraisal is not registered, and
        // then noadd stays false.
        while (!reg.eof()) {
            store::RecordReader r(reg);
            if (r.text("database").value_or({}).trimmed().compare(global, Qt::CaseInsensitive) == 0) {
                into.noadd = r.logical("noadd").value_or(false);
                break;
            }
            XB_TRY(reg.skip(1));
        }
        // Single-user mode gives expense, expcat, exptype and time an order, while multi-user mode
        // leaves them in record order. It also opens biblio and auditobject here; multi-user mode
        // does that in openOwn.
        const std::vector<Spec> single = {{"appraiserinfo", "id"},
                                          {"expense", "expenseid"},
                                          {"expcat", "categoryid"},
                                          {"exptype", "expenstype"},
                                          {"time", "app_id"},
                                          {"stdtext"},
                                          {"login"},
                                          {"glossarylib", "typeterm"},
                                          {"glossarylibtype", "type"},
                                          {"makerlib", "term"},
                                          {"category", "category"},
                                          {"chapter", "name"},
                                          {"scategory", "category"},
                                          {"template", "type_desc"},
                                          {"prospect", "customerid"},
                                          {"biblio", "author"},
                                          {"field_labels_parent"},
                                          {"field_labels_child", "fk"},
                                          {"auditobject", "datetime", true}};
        const std::vector<Spec> shared18 = {{"appraiserinfo", "id"},
                                            {"expense"},
                                            {"expcat"},
                                            {"exptype"},
                                            {"time"},
                                            {"stdtext"},
                                            {"login"},
                                            {"glossarylib", "typeterm"},
                                            {"glossarylibtype", "type"},
                                            {"chapter", "name"},
                                            {"category", "category"},
                                            {"scategory", "category"},
                                            {"template", "type_desc"},
                                            {"prospect", "customerid"},
                                            {"field_labels_parent"},
                                            {"field_labels_child", "fk"},
                                            {"makerlib", "term"}};
        // The first failure ends the list; the tables opened up to then are closed where the
        // status is tested.
        for (const Spec &s : multi ? shared18 : single) XB_TRY(o.open(shared, s));
        return {};
    };
    if (auto st = openShared(); !st) {
        into.closeAll();
        if (isLock(st.error())) return st.error();
        ui.message(
            {QStringLiteral(
                 "Found a problem with the shared files in Curavel. Please contact Curavel Support for "
                 "assistance"),
             QStringLiteral("Problem found, click OK to continue"), Icon::Exclamation, Buttons::Ok, 0, 0});
        result.outcome = OpenResult::Outcome::SharedProblem;
        return result;
    }

    // The appraisal's own tables, in the order of the mode.
    auto openOwn = [&]() -> xbase::Status {
        // Reads a yes/no preference from the first record, an empty one counting as false. It
        // needs preferences open, which is why both modes open that table ahead of object and
        // objectset.
        auto prefsFlag = [&](const char *f) {
            Table *p = into.table("preferences");
            return store::onFirstRecord(p) && store::RecordReader(*p).logical(f).value_or(false);
        };
        auto objectsOrder = [&]() -> const char * {
            return appraisals::objectOrder(prefsFlag("use_sort"), prefsFlag("use_number"));
        };
        if (!multi) {
            for (const Spec &s : std::vector<Spec>{
                     {"todo", "date"}, {"objectval", "serialno"}, {"preferences"}, {"labels"}, {"customer"}})
                XB_TRY(o.open(folder, s));
            // Older appraisals carry a narrower deceased's address.
            if (Table *c = into.table("customer")) {
                const int i = c->fieldIndex("m_d_addr");
                if (i >= 0 && c->fields()[std::size_t(i)].spec.length < 60) {
                    // Copies the field's whole definition and changes the length alone. A field of
                    // 40 becomes 60, and one of 60 or more is not touched, so a widened table is
                    // left alone at the next opening. This happens in single-user mode, where
                    // customer is held exclusively.
                    xbase::FieldSpec wide = c->fields()[std::size_t(i)].spec;
                    wide.length = 60;
                    XB_TRY(c->alterField("m_d_addr", wide));
                }
            }
            for (const Spec &s : std::vector<Spec>{{"contacts"},
                                                   {"glossary", "typtrm"},
                                                   {"maker", "term"},
                                                   {"attach", "id"},
                                                   {"attachobj", "serialno"},
                                                   {"comparable", "serialno"}})
                XB_TRY(o.open(folder, s));
            XB_TRY(o.open(folder, {"object", objectsOrder()}));
            // The set table: an empty index comes from the template; then its tags
            // are made anew and deleted set lines removed for good.
            const fs::path setCdx = folder / "objectset.cdx";
            if (emptyFile(setCdx))
                fs::copy_file(root / "default" / "objectset.cdx", setCdx,
                              fs::copy_options::overwrite_existing, ec);
            {
                // The enclosing block ends before objectset is opened for use, so this exclusive
                // handle is closed by then and does not lock out the next one.
                auto set = Table::open(store::tablePath(folder, "objectset"), OpenMode::Exclusive, false);
                if (!set) return set.error();
                XB_TRY((*set)->reindex(store::findTable("objectset")->tags));
            }
            // The set table follows use_number alone; use_sort has no part in it.
            XB_TRY(o.open(folder, {"objectset", prefsFlag("use_number") ? "own_idsn" : "id"}));
            XB_TRY(o.open(folder, {"appraisalimages", "id"}));
            XB_TRY(o.open(folder, {"addendumimages", prefsFlag("use_number") ? "obj_link_o" : "obj_link"}));
            XB_TRY(o.open(shared, {"quick", "id"}));
            return {};
        }
        for (const Spec &s : std::vector<Spec>{{"preferences"},
                                               {"labels"},
                                               {"customer"},
                                               {"contacts"},
                                               {"glossary", "typtrm"},
                                               {"attach", "id"},
                                               {"attachobj", "serialno"}})
            XB_TRY(o.open(folder, s));
        // Multi-user mode accepts an appraisal without a comparable table, where single-user mode
        // fails on it.
        if (fs::exists(store::tablePath(folder, "comparable"), ec))
            XB_TRY(o.open(folder, {"comparable", "serialno"}));
        XB_TRY(o.open(folder, {"object", objectsOrder()}));
        XB_TRY(o.open(folder, {"objectset", prefsFlag("use_number") ? "own_idsn" : "id"}));
        XB_TRY(o.open(folder, {"appraisalimages", "id"}));
        XB_TRY(o.open(folder, {"addendumimages", "id"}));
        XB_TRY(o.open(folder, {"maker", "term"}));
        XB_TRY(o.open(shared, {"biblio", "author"}));
        XB_TRY(o.open(folder, {"todo", "date", true}));
        XB_TRY(o.open(folder, {"objectval", "serialno"}));
        XB_TRY(o.open(shared, {"quick", "id"}));
        XB_TRY(o.open(shared, {"auditobject", "datetime", true}));
        XB_TRY(o.open(shared, {"auditlogin", "datetime", true}));
        return {};
    };
    auto st = openOwn();
    if (st) return result;
    // Tables opened before the failure are closed now, also because Windows does not rename a
    // folder while files in it are open, and a damaged Sample is renamed below.
    into.closeAll();
    if (multi || isLock(st.error())) return st.error();

    // Damage: the next start opens the Sample appraisal.
    const bool isSample = global.compare(QStringLiteral("sample"), Qt::CaseInsensitive) == 0;
    // Also true after the fall-back above, since global was changed to sample there.
    if (isSample) {
        ui.message(
            {QStringLiteral("Found a problem with the Sample appraisal and cannot open it.  Will restore the "
                            "sample appraisal and open it"),
             QStringLiteral("Problem found, click OK to continue"), Icon::Exclamation, Buttons::Ok, 0, 0});
        // The damaged folder is kept aside, never deleted; the installer makes a new one.
        const fs::path aside =
            root / ("sample-damaged-" +
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")).toStdString());
        // The time keeps successive damaged copies apart, as in sample-damaged-20240305-140709.
        // The move comes before the install so that the new Sample finds its folder name free.
        fs::rename(folder, aside, ec);
        if (auto restored = store::install(root); !restored) return restored.error();
        (void)rememberLastAppraisal(root, QStringLiteral("sample"), false, login);
        ui.message(
            {QStringLiteral(
                 "Sample appraisal has been restored and opened. Click OK to continue and Curavel will "
                 "shutdown.  Restart Curavel to continue"),
             QStringLiteral("Sample appraisal has been restored"), Icon::Information, Buttons::Ok, 0, 0});
    } else {
        ui.message(
            {QStringLiteral(
                 "Found a problem with the %1 appraisal and cannot open it.  Curavel will now open the "
                 "sample appraisal.\n\nClick OK and Curavel will   shutdown.  Restart Curavel and then "
                 "use Utilities - Backup / Restore and select  Restore Quick Backup - Other Appraisal "
                 "to restore the %1 appraisal from a backup.")
                 .arg(global),
             QStringLiteral("Problem opening appraisal. Click ok to continue."), Icon::Exclamation,
             Buttons::Ok, 0, 0});
        (void)rememberLastAppraisal(root, QStringLiteral("sample"), false, login);
    }
    ui.message({kStillCannot, QStringLiteral("Curavel Appraiser"), Icon::Information, Buttons::Ok, 0, 0});
    // Reported even when Sample was restored, because nothing is opened here: into is empty and
    // the program has to be started again.
    result.outcome = OpenResult::Outcome::AppraisalProblem;
    return result;
}

QString appraisalId(OpenAppraisal &open)
{
    // The fall-back value is the folder really opened, so after a missing appraisal it is sample
    // and not the name that was asked for.
    const QString id = store::firstRecordText(open.table("customer"), "customerid").trimmed();
    return id.isEmpty() ? open.global : id;
}

}  // namespace appraisals
