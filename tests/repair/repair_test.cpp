/*
 * Ages or damages a freshly installed data tree on purpose and checks that upgrade, verification,
 * reindex and repair bring it back. The fixture installs the program's folders and one appraisal,
 * Walker, with three linked records in three tables. Helpers then drop columns, narrow them or
 * delete tables, the code under test runs, and differences() compares the outcome with the
 * catalogue. Tables are opened exclusively here, so a test has to let go of its handles before it
 * calls a repair function on the same folder.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <set>

#include "appraisals/create.h"
#include "platform/clock.h"
#include "platform/scripted_ui.h"
#include "repair/check.h"
#include "repair/fixes.h"
#include "repair/reindex.h"
#include "repair/structure.h"
#include "repair/upgrade.h"
#include "store/captionsets.h"
#include "store/catalogue.h"
#include "store/datafolder.h"
#include "store/install.h"
#include "store/layouts.h"
#include "store/record.h"
#include "store/walk.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
using xbase::Table;

namespace {

// The one moment used for all runs. Its digits come back in results, as in the folder
// replaced-20261214-090000 and the text 12/14/2026, so changing it means changing those too.
const QDateTime kNow(QDate(2026, 12, 14), QTime(9, 0));

// Returns null after recording a failure. The check is an EXPECT because the fatal ASSERT macros
// can only be used in functions that return void. The returned pointer owns the table, and letting
// it go closes the file.
std::unique_ptr<Table> openTable(const fs::path &folder, const char *name)
{
    auto t = Table::open(store::tablePath(folder, name), xbase::OpenMode::Exclusive);
    EXPECT_TRUE(t.ok()) << name << ": " << (t ? "" : t.error().text());
    return t ? std::move(*t) : nullptr;
}

// A table as an older version left it: without these columns.
void dropColumns(const fs::path &folder, const std::string &table, const std::vector<std::string> &names)
{
    std::error_code ec;
    // A folder without the table is passed over, since callers apply one list of columns to
    // folders that hold different tables.
    if (!fs::exists(store::tablePath(folder, table), ec)) return;
    auto t = openTable(folder, table.c_str());
    // A fatal check leaves only this helper; the test that called it carries on with the failure
    // recorded.
    ASSERT_TRUE(t);
    std::vector<xbase::FieldSpec> keep;
    for (const auto &f : t->fieldSpecs()) {
        bool drop = false;
        for (const auto &n : names)
            drop |=
                QString::fromStdString(f.name).compare(QString::fromStdString(n), Qt::CaseInsensitive) == 0;
        // Names are compared without regard to case, so the lists may be written in either. What
        // is kept stays in its old order.
        if (!drop) keep.push_back(f);
    }
    // Tags on a dropped column go with it.
    for (const auto &tag : t->tagDefs())
        for (const auto &n : names)
            if (QString::fromStdString(tag.keyExpr)
                    .contains(QString::fromStdString(n), Qt::CaseInsensitive)) {
                // One matching column is enough to remove the tag. Without the break, a key built
                // on two dropped columns would have its tag deleted a second time.
                ASSERT_TRUE(t->deleteTag(tag.name).ok());
                break;
            }
    // This comes after the tags, because a tag whose key names a missing column could no longer be
    // evaluated.
    ASSERT_TRUE(t->changeStructure(keep).ok());
}

// A text column as an older, narrower version had it.
void narrow(const fs::path &folder, const std::string &table, const std::string &name, int width)
{
    std::error_code ec;
    if (!fs::exists(store::tablePath(folder, table), ec)) return;
    auto t = openTable(folder, table.c_str());
    ASSERT_TRUE(t);
    const int i = t->fieldIndex(name);
    // A column the table lacks is left alone and not counted as an error.
    if (i < 0) return;
    // Works on a copy of the present definition, so whatever is not set below stays. The type is
    // forced to Character because the column may be of another type today.
    xbase::FieldSpec s = t->field(i).spec;
    s.type = xbase::FieldType::Character;
    s.length = width;
    ASSERT_TRUE(t->alterField(name, s).ok());
}

// Takes the data, memo and index files together, so that no memo or index is left behind for a new
// table of the same name. A file that is not there is no error.
void removeTable(const fs::path &folder, const std::string &table)
{
    std::error_code ec;
    for (const char *ext : {".dbf", ".fpt", ".cdx"}) fs::remove(folder / (table + ext), ec);
}

// Differences from the catalogue of every table in a folder (columns a table
// carries beyond the catalogue are not counted).
std::vector<std::string> differences(const fs::path &folder, repair::Place place)
{
    // An empty result means that the folder matches, so callers compare with an empty list and a
    // failure prints each difference.
    std::vector<std::string> out;
    for (const auto &def : store::catalogue()) {
        // An appraisal is judged by the tables whose home it is. For the template and shared
        // folders the question is which tables the repair code would create there.
        const bool mine = place == repair::Appraisal ? def.home == store::Home::Appraisal
                                                     : repair::createdWhenMissing(def, place);
        if (!mine) continue;
        std::error_code ec;
        if (!fs::exists(store::tablePath(folder, def.name), ec)) {
            // A missing table counts only if the repair code would create it. Others may rightly
            // be absent and are skipped.
            if (repair::createdWhenMissing(def, place)) out.push_back(def.name + ": missing");
            continue;
        }
        auto t = Table::open(store::tablePath(folder, def.name), xbase::OpenMode::ReadOnly);
        if (!t) {
            // A table that cannot be opened is listed as a difference; skipping it would make a
            // broken folder look equal.
            out.push_back(def.name + ": " + t.error().text());
            continue;
        }
        // The filter goes by the wording of the message, so rewording it in compareStructure would
        // make extra columns count here.
        for (const auto &d : store::compareStructure(def, **t))
            if (d.find("not in the catalogue") == std::string::npos) out.push_back(d);
    }
    return out;
}

// Gives each test its own installed tree, so a test may break anything in it. A fatal failure in
// SetUp keeps the test body from running on a half-built tree.
class Repair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tree lies one level down in the temporary folder, which leaves room beside it for
        // the aged and damaged copies. A copy placed inside root would be copying into itself.
        root = fs::path(tmp.path().toStdString()) / "appraiser";
        ASSERT_TRUE(store::install(root).ok());
        ASSERT_TRUE(appraisals::createAppraisal(root, "Walker", {}, clock).ok());
        walker = store::appraisalFolder(root, "Walker");
        auto object = openTable(walker, "object");
        auto comparable = openTable(walker, "comparable");
        auto set = openTable(walker, "objectset");
        // Record i has serialno i in all three tables, which ties them together. Comparables are
        // written without app_id and sort_key, so a later Walker or KEY2 there can only have been
        // filled in by the code under test, from the appraisal's name and the object with the same
        // number.
        for (int i = 1; i <= 3; ++i) {
            ASSERT_TRUE(store::RecordWriter(*object)
                            .integer("serialno", i)
                            .integer("id", i)
                            .text("sort_key", QStringLiteral("KEY%1").arg(i))
                            .text("type", QStringLiteral("Sterling piece %1").arg(i))
                            .text("descriptio", QStringLiteral("A long description of piece %1").arg(i))
                            .integer("quantity", i)
                            .append()
                            .ok());
            ASSERT_TRUE(store::RecordWriter(*comparable)
                            .integer("serialno", i)
                            .integer("id", i)
                            .text("name", "Sale")
                            .append()
                            .ok());
            ASSERT_TRUE(store::RecordWriter(*set)
                            .integer("serialno", i)
                            .integer("id", i)
                            .text("desc", "Spoon")
                            .append()
                            .ok());
        }
    }

    QTemporaryDir tmp;
    fs::path root, walker;
    // Only the creation of the appraisal uses this clock; the repair functions are given kNow, or
    // its date, directly.
    platform::FixedClock clock{kNow};
    platform::ScriptedUi ui;
};

// ---------------------------------------------------------------- upgrades

TEST_F(Repair, AFreshInstallationIsCurrentAndHasTheCaptionSets)
{
    EXPECT_TRUE(repair::dueUpgrades(root).empty());
    // Having nothing due must also mean that nothing runs, so both the list and the run are
    // checked.
    const auto run = repair::runUpgrades(root, kNow, &ui);
    EXPECT_TRUE(run.ran.empty());
    EXPECT_TRUE(repair::checkData(root).empty());
    for (const fs::path &folder : {root / "default", root / "sharedfiles"}) {
        auto parent = openTable(folder, "field_labels_parent");
        std::vector<QString> names;
        ASSERT_TRUE(store::eachLiveRecord(*parent, [&](Table &t) {
                        // Character columns are padded with blanks to their width, so text is
                        // trimmed before it is compared.
                        names.push_back(store::RecordReader(t).text("name").value().trimmed());
                        return xbase::Status{};
                    }).ok());
        EXPECT_EQ(names, (std::vector<QString>{"Default", "Household Cont", "Vehicle", "Jewelry", "Fine Art",
                                               "Aircraft"}));
        EXPECT_EQ(store::RecordReader(*parent).integer("pk").value_or(0) > 0, true);
    }
    // Aircraft leaves the last four flex captions without rows; Vehicle names its year.
    auto child = openTable(root / "sharedfiles", "field_labels_child");
    // The rows belong to a set through fk, which counts the names above from one: 3 is Vehicle and
    // 6 is Aircraft.
    int aircraft = 0;
    bool year = false;
    ASSERT_TRUE(store::eachLiveRecord(*child, [&](Table &t) {
                    store::RecordReader r(t);
                    if (r.integer("fk").value() == 6) ++aircraft;
                    // The flag starts out false, so a missing Type row fails the test just as a
                    // wrong new name does.
                    if (r.integer("fk").value() == 3 && r.text("old_name").value().trimmed() == "Type")
                        year = r.text("new_name").value().trimmed() == "Year";
                    return xbase::Status{};
                }).ok());
    EXPECT_EQ(aircraft, 20);
    EXPECT_TRUE(year);
}

// Each step from a folder as an older version left it (its marker and what it
// adds taken away): the step runs, every structure ends equal to the
// catalogue's, and a second start runs nothing.
TEST_F(Repair, EachStepBringsAnOlderFolderToTheCatalogueOnce)
{
    const fs::path templ = root / "default", shared = root / "sharedfiles";
    for (const repair::StepInfo &step : repair::upgradeSteps()) {
        if (step.name == QLatin1String("upto610")) continue;  // no marker: Verify Curavel Data only
        SCOPED_TRACE(step.name.toStdString());
        // A copy of the fresh tree, aged by this step.
        const fs::path aged = fs::path(tmp.path().toStdString()) / ("aged-" + step.name.toStdString());
        // Each step starts from a copy of the untouched tree, so one step's ageing cannot make
        // another pass or fail.
        fs::copy(root, aged, fs::copy_options::recursive);
        const fs::path t = aged / "default", s = aged / "sharedfiles",
                       a = store::appraisalFolder(aged, "Walker");
        for (const auto &c : step.columns) {
            for (const auto &[folder, place] :
                 {std::pair{t, repair::Template}, {s, repair::Shared}, {a, repair::Appraisal}}) {
                // The places are bits, and one column change can apply to several folders. Only
                // those whose bit is set are aged.
                if (!(c.places & place)) continue;
                dropColumns(folder, c.table, c.add);
                // The widths are those an older folder is taken to have: 40 for orgname, 15 for
                // the others.
                for (const auto &n : c.alter) narrow(folder, c.table, n, n == "orgname" ? 40 : 15);
            }
        }
        for (const auto &table : step.tables) {
            removeTable(t, table);
            // Not every table is taken from every folder: invlibrary and chapter are left alone in
            // the appraisal, and only three tables are removed from the shared folder.
            if (table != "invlibrary" && table != "chapter") removeTable(a, table);
            if (table == "chapter" || table == "auditobject" || table == "auditlogin") removeTable(s, table);
        }
        if (step.name == QLatin1String("uptocatalogue")) {
            // Our own earlier layout: the classification lists without descriptions.
            for (const fs::path &folder : {t, s}) {
                dropColumns(folder, "chapter", {"desc"});
                dropColumns(folder, "scategory", {"cat_desc"});
            }
            dropColumns(a, "objectval", {"type"});
        }
        std::error_code ec;
        if (step.name == QLatin1String("upto600")) fs::remove_all(aged / "reports", ec);
        // The part of the file name before the first dot is looked for in the step's marker text.
        // A marker that mentions 709 loses 709.json, and the step is due again.
        for (const char *marker : {"title-preview.json", "709.json", "inventory_list.json"})
            if (step.marker.contains(QString::fromLatin1(marker).section('.', 0, 0)))
                fs::remove(aged / "reports" / marker, ec);
        if (step.name == QLatin1String("upto603")) {
            // The text is "Limiting Conditions" cut after 15 characters, the width narrow() gives
            // a column. It is appended last, so the check further down finds it with goBottom.
            auto lib = openTable(s, "template");
            ASSERT_TRUE(store::RecordWriter(*lib)
                            .text("type", "Limiting Condit")
                            .text("descriptio", "Old")
                            .append()
                            .ok());
        }

        const auto due = repair::dueUpgrades(aged);
        // The step is searched for and the list not compared whole, because ageing for one step
        // can make others due as well.
        ASSERT_NE(std::find(due.begin(), due.end(), step.name), due.end());
        const auto run = repair::runUpgrades(aged, kNow, &ui);
        // Calling front() on an empty list would be undefined, but the text after << is evaluated
        // only when the check has failed, and then the list has an entry.
        EXPECT_TRUE(run.failures.empty()) << run.failures.front().toStdString();
        EXPECT_NE(std::find(run.ran.begin(), run.ran.end(), step.name), run.ran.end());
        // All three folders are compared, whichever of them was aged, so a step that spoils a
        // folder it had no business in is caught too.
        EXPECT_EQ(differences(t, repair::Template), std::vector<std::string>{});
        EXPECT_EQ(differences(s, repair::Shared), std::vector<std::string>{});
        EXPECT_EQ(differences(a, repair::Appraisal), std::vector<std::string>{});
        EXPECT_TRUE(repair::dueUpgrades(aged).empty());
        EXPECT_TRUE(repair::runUpgrades(aged, kNow, &ui).ran.empty());
        // Every step run once more, due or not, changes nothing.
        const auto again = repair::runUpgrades(aged, kNow, &ui, true);
        // The forced run passes over the markers, so each step itself must recognise finished
        // work. Otherwise it would repeat a change and list it here.
        EXPECT_TRUE(again.failures.empty());
        EXPECT_TRUE(again.report.changes.empty()) << again.report.changes.front().toStdString();

        if (step.name == QLatin1String("upto603")) {
            // The cut document type reads whole again; comparables took their objects' sort keys.
            auto lib = openTable(s, "template");
            ASSERT_TRUE(lib->goBottom().ok());
            EXPECT_EQ(store::RecordReader(*lib).text("type").value().trimmed(), "Limiting Conditions");
            auto comp = openTable(a, "comparable");
            // Comparable 2 was written without a sort key; KEY2 is that of object 2.
            ASSERT_TRUE(comp->go(2).ok());
            EXPECT_EQ(store::RecordReader(*comp).text("sort_key").value().trimmed(), "KEY2");
        }
        if (step.name == QLatin1String("upto602")) {
            auto prefs = openTable(a, "preferences");
            ASSERT_TRUE(prefs->go(1).ok());
            // An equal structure is not enough here: the preferences record must also hold these
            // values, where a column merely added would be blank or false.
            EXPECT_TRUE(store::RecordReader(*prefs).logical("use_cat").value());
            EXPECT_EQ(store::RecordReader(*prefs).text("cert_titl").value().trimmed(), "Certification");
        }
        // Each copy is a whole installation, so it is removed before the next step makes its own.
        fs::remove_all(aged, ec);
    }
}

// The column that marks 6.2.0 is not added by 6.0.1: a folder older than both
// runs both, and the approach column arrives.
TEST_F(Repair, SixOhOneDoesNotKeepSixTwoFromRunning)
{
    const fs::path t = root / "default";
    dropColumns(t, "company", {"is_word", "is_excel", "is_out"});
    dropColumns(t, "customer", {"capp_use", "cprop_type"});
    dropColumns(t, "object", {"approach"});
    // The approach column goes from the template and from the appraisal; its return in Walker is
    // what shows that the second step reached existing appraisals.
    dropColumns(walker, "object", {"approach"});
    removeTable(t, "invlibrary");
    const auto run = repair::runUpgrades(root, kNow, &ui);
    // The whole list is compared, so the order counts: 6.0.1 runs before 6.2.0, and no other step
    // runs.
    EXPECT_EQ(run.ran, (std::vector<QString>{"upto601", "upto620"}));
    auto object = openTable(walker, "object");
    // fieldIndex gives a negative number for a column that is not there, so zero or more means it
    // has arrived.
    EXPECT_GE(object->fieldIndex("approach"), 0);
    std::error_code ec;
    EXPECT_TRUE(fs::exists(store::tablePath(t, "invlibrary"), ec));
}

// A step that meets an error leaves its marker unwritten and runs again at the
// next start, where it completes.
TEST_F(Repair, AStepCutShortRunsAgainAtTheNextStart)
{
    dropColumns(root / "default", "object", {"approach"});
    dropColumns(walker, "object", {"approach"});
    // One appraisal's object table cannot be read this time.
    const fs::path object = store::tablePath(walker, "object");
    const fs::path kept = walker / "object.dbf.kept";
    // The real table is only moved aside, because the second run needs it back with its records.
    fs::rename(object, kept);
    {
        // The stream is a temporary and is closed at the semicolon, so the text is on disk before
        // the upgrade reads the file.
        std::ofstream(object) << "not a table";
    }
    auto first = repair::runUpgrades(root, kNow, &ui);
    EXPECT_FALSE(first.failures.empty());
    const auto due = repair::dueUpgrades(root);
    // The template's own table was readable all along. The step must nevertheless still count as
    // due, or Walker would never get its column.
    EXPECT_NE(std::find(due.begin(), due.end(), QStringLiteral("upto620")), due.end());
    fs::remove(object);
    fs::rename(kept, object);
    auto second = repair::runUpgrades(root, kNow, &ui);
    EXPECT_TRUE(second.failures.empty());
    // Only the first entry is checked: the step that was cut short has to run before anything else
    // that may be due.
    EXPECT_EQ(second.ran.front(), "upto620");
    EXPECT_TRUE(repair::dueUpgrades(root).empty());
    EXPECT_GE(openTable(walker, "object")->fieldIndex("approach"), 0);
}

// The layouts the office wrote itself stay; one of the program's that was
// changed is replaced, its old text kept aside.
TEST_F(Repair, LayoutsOfTheOfficeStayAndReplacedOnesAreKeptAside)
{
    const fs::path reports = root / "reports";
    {
        std::ofstream(reports / "our-own-list.json") << "{\"office\": true}";
    }
    {
        std::ofstream(reports / "title.json") << "{\"changed\": true}";
    }
    std::error_code ec;
    // Removing this layout is what makes a step due. The tree is otherwise current, so without it
    // nothing would run and the changed title.json would stay.
    fs::remove(reports / "709.json", ec);
    const auto run = repair::runUpgrades(root, kNow, &ui);
    EXPECT_EQ(run.ran, std::vector<QString>{"upto709"});
    EXPECT_TRUE(fs::exists(reports / "our-own-list.json", ec));
    QFile title(QString::fromStdString((reports / "title.json").string()));
    ASSERT_TRUE(title.open(QIODevice::ReadOnly));
    // Reading the file shows that its content was replaced; that it exists would prove nothing,
    // since the changed one did too.
    EXPECT_FALSE(title.readAll().contains("changed"));
    // The folder name carries the date and time of the run, here kNow, so layouts set aside in
    // different runs do not overwrite one another.
    QFile old(QString::fromStdString((reports / "replaced-20261214-090000" / "title.json").string()));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_TRUE(old.readAll().contains("changed"));
    EXPECT_TRUE(fs::exists(reports / "709.json", ec));
}

// Verify Curavel Data asks first, runs the whole chain over every appraisal,
// and leaves the user's settings as they were.
TEST_F(Repair, VerifyAllDataAsksThenBringsEveryAppraisalToTheCatalogue)
{
    dropColumns(walker, "comparable", {"notes", "file"});
    dropColumns(walker, "customer", {"cert"});
    ui.answer(platform::Answer::No);
    EXPECT_FALSE(repair::verifyAllData(root, kNow, ui));
    // The result alone does not show that No was obeyed; the column must still be missing as well.
    EXPECT_LT(openTable(walker, "comparable")->fieldIndex("notes"), 0);
    // Only the opening question gets a queued reply. Any later box would find the queue empty and
    // take its default button.
    ui.answer(platform::Answer::Yes);
    repair::UpgradeRun run;
    EXPECT_TRUE(repair::verifyAllData(root, kNow, ui, &run));
    EXPECT_TRUE(ui.texts().contains("All appraisals verified....."));
    EXPECT_EQ(differences(walker, repair::Appraisal), std::vector<std::string>{});
    EXPECT_TRUE(repair::checkData(root).empty());
}

// ---------------------------------------------------------------- verification

TEST_F(Repair, AnOldAppraisalIsVerifiedWithItsValuesAndTheUsersSettingsKept)
{
    dropColumns(walker, "comparable", {"app_id", "sort_key"});
    dropColumns(walker, "objectset", {"app_id"});
    dropColumns(walker, "customer", {"bibliot"});
    {
        // Quantities kept as numbers with two decimals, one of them fractional.
        auto object = openTable(walker, "object");
        // A copy of the definition is changed, so the column keeps its name while integers become
        // numbers of width 10 with 2 decimals.
        xbase::FieldSpec q = object->field(object->fieldIndex("quantity")).spec;
        q.type = xbase::FieldType::Numeric;
        q.length = 10;
        q.decimals = 2;
        ASSERT_TRUE(object->alterField("quantity", q).ok());
        ASSERT_TRUE(object->go(2).ok());
        // Only record 2 gets a fraction; records 1 and 3 keep 1 and 3. A single such value decides
        // for the whole column.
        ASSERT_TRUE(store::RecordWriter(*object).number("quantity", 2.5).replace().ok());
        auto company = openTable(root / "sharedfiles", "company");
        // These are choices of the user in the shared folder. Verifying an appraisal must not put
        // them back to other values, which is checked below.
        ASSERT_TRUE(store::RecordWriter(*company)
                        .logical("img_prmpt", false)
                        .logical("show_prof", true)
                        .replace()
                        .ok());
    }
    auto v = repair::verifyStructure(root, "Walker", kNow.date(), false);
    ASSERT_TRUE(v.ok()) << v.error().text();
    auto comparable = openTable(walker, "comparable");
    ASSERT_TRUE(comparable->go(3).ok());
    EXPECT_EQ(store::RecordReader(*comparable).text("app_id").value().trimmed(), "Walker");
    // The key comes from the object with the same serialno, so comparable 3 gets KEY3.
    EXPECT_EQ(store::RecordReader(*comparable).text("sort_key").value().trimmed(), "KEY3");
    auto set = openTable(walker, "objectset");
    ASSERT_TRUE(set->go(1).ok());
    EXPECT_EQ(store::RecordReader(*set).text("app_id").value().trimmed(), "Walker");
    auto customer = openTable(walker, "customer");
    ASSERT_TRUE(customer->go(1).ok());
    EXPECT_EQ(store::RecordReader(*customer).text("bibliot").value().trimmed(),
              "Bibliography Report Section");
    // The fractional quantity is kept, and named.
    auto object = openTable(walker, "object");
    // Turning the column into integers would make 2.5 a whole number and lose the half, so it
    // stays numeric until no fraction is left.
    EXPECT_EQ(object->field(object->fieldIndex("quantity")).spec.type, xbase::FieldType::Numeric);
    ASSERT_TRUE(object->go(2).ok());
    EXPECT_DOUBLE_EQ(store::RecordReader(*object).number("quantity").value(), 2.5);
    ASSERT_EQ(v->notes.size(), 1u);
    // The note names the object and its value, so that somebody can find the entry and correct it
    // by hand.
    EXPECT_TRUE(v->notes.front().contains("object 2 (2.5)")) << v->notes.front().toStdString();
    // The tables read for the checks are closed one after another before the second verification,
    // which has to open them itself.
    object.reset();
    auto company = openTable(root / "sharedfiles", "company");
    EXPECT_FALSE(store::RecordReader(*company).logical("img_prmpt").value());
    EXPECT_TRUE(store::RecordReader(*company).logical("show_prof").value());
    company.reset();
    comparable.reset();
    set.reset();
    customer.reset();
    // Twice changes nothing more.
    auto again = repair::verifyStructure(root, "Walker", kNow.date(), false);
    ASSERT_TRUE(again.ok());
    // The column is still numeric at this point, and leaving it so does not count as a change.
    EXPECT_TRUE(again->changes.empty());
    // Whole quantities become integers.
    {
        auto o = openTable(walker, "object");
        ASSERT_TRUE(o->go(2).ok());
        // With 2 in place of 2.5 all three quantities are whole, and the next verification can
        // convert the column.
        ASSERT_TRUE(store::RecordWriter(*o).number("quantity", 2).replace().ok());
    }
    ASSERT_TRUE(repair::verifyStructure(root, "Walker", kNow.date(), false).ok());
    auto o = openTable(walker, "object");
    EXPECT_EQ(o->field(o->fieldIndex("quantity")).spec.type, xbase::FieldType::Integer);
    ASSERT_TRUE(o->go(3).ok());
    // Record 3 was not touched by the correction, so its 3 shows that the conversion carried the
    // values over.
    EXPECT_EQ(store::RecordReader(*o).integer("quantity").value(), 3);
}

// ---------------------------------------------------------------- reindex

TEST_F(Repair, TheReindexPacksDropsBlankSetLinesAndBuildsEveryTag)
{
    {
        auto object = openTable(walker, "object");
        ASSERT_TRUE(object->go(1).ok());
        // Marking only flags the record. It stays in the file until the table is packed, so the
        // count falls from 3 to 2 only through the reindex.
        ASSERT_TRUE(object->markDeleted().ok());
        auto set = openTable(walker, "objectset");
        // A fourth set line with serial number 0 and no text. The reindex must drop it although it
        // is not marked as deleted, which brings the count back to 3.
        ASSERT_TRUE(store::RecordWriter(*set).integer("serialno", 0).integer("id", 4).append().ok());
    }
    std::error_code ec;
    // With the index file gone, all the tags have to be built from the catalogue; none can be
    // copied from an old index.
    fs::remove(walker / "object.cdx", ec);
    auto r = repair::reindexAppraisal(root, "Walker");
    ASSERT_TRUE(r.ok()) << r.error().text();
    EXPECT_TRUE(r->missing.empty());
    auto object = openTable(walker, "object");
    EXPECT_EQ(object->recordCount(), 2u);
    EXPECT_EQ(object->tagDefs().size(), 41u);
    EXPECT_EQ(openTable(walker, "objectset")->recordCount(), 3u);
    object.reset();
    // What the reindex builds is what the catalogue says, for every table it touches.
    EXPECT_EQ(differences(walker, repair::Appraisal), std::vector<std::string>{});
    EXPECT_EQ(differences(root / "sharedfiles", repair::Shared), std::vector<std::string>{});
    // A lost table is reported; the caller opens the Sample instead.
    removeTable(walker, "customer");
    auto lost = repair::reindexAppraisal(root, "Walker");
    // A lost table is not an error of the call: the result is good and names the table, which
    // leaves the decision to the caller.
    ASSERT_TRUE(lost.ok());
    EXPECT_EQ(lost->missing, std::vector<std::string>{"customer"});
}

// The steps of the upgrades, the verification and the reindex name only what
// the catalogue holds, in the places it keeps them.
TEST_F(Repair, UpgradesVerificationAndReindexNameOnlyTheCatalogue)
{
    for (const repair::StepInfo &step : repair::upgradeSteps()) {
        for (const auto &c : step.columns) {
            const store::TableDef *def = store::findTable(c.table);
            // This check is fatal because def is dereferenced right below.
            ASSERT_NE(def, nullptr) << c.table;
            for (const auto &lists : {c.add, c.alter})
                for (const auto &f : lists) {
                    // Only names are compared, in either case, because the steps and the catalogue
                    // need not write them alike.
                    bool found = false;
                    for (const auto &spec : def->fields)
                        found |= QString::fromStdString(spec.name).compare(QString::fromStdString(f),
                                                                           Qt::CaseInsensitive) == 0;
                    EXPECT_TRUE(found) << step.name.toStdString() << ": " << c.table << "." << f;
                }
            // A step may change an appraisal's table only if the catalogue keeps that table in the
            // appraisal; otherwise it would look for it in the wrong folder.
            if (c.places & repair::Appraisal) {
                EXPECT_EQ(def->home, store::Home::Appraisal) << c.table;
            }
        }
        for (const auto &t : step.tables) EXPECT_NE(store::findTable(t), nullptr) << t;
    }
    for (const auto *list : {&repair::reindexedAppraisalTables(), &repair::reindexedSharedTables()})
        for (const char *name : *list) {
            EXPECT_NE(store::findTable(name), nullptr) << name;
        }
    // The same 41 is expected of the rebuilt object table in the reindex test, so a new tag means
    // changing both.
    EXPECT_EQ(store::findTable("object")->tags.size(), 41u);
}

// ---------------------------------------------------------------- check and repair

// Damage of four kinds, each found by the check in the damaged table alone;
// after the repair every readable record is there and the check is clean.
TEST_F(Repair, DamagedTablesAreFoundAndMendedWithEveryReadableRecord)
{
    struct Damage {
        const char *name;
        int recordsAfter;
        int lostLines;
    };
    // After the name come the records left and the lines reported lost. A wrong count or a broken
    // index loses nothing, as the records themselves are whole. A bad memo pointer costs one
    // description but keeps its record, and a cut file costs the third record.
    const std::vector<Damage> damages = {{"header count", 3, 0},
                                         {"memo pointer", 3, 1},
                                         {"broken index node", 3, 0},
                                         {"truncated last record", 2, 1}};
    for (const Damage &d : damages) {
        SCOPED_TRACE(d.name);
        const fs::path copy = fs::path(tmp.path().toStdString()) / "damaged";
        std::error_code ec;
        // The copy is made anew for each kind of damage, so what an earlier round repaired or set
        // aside is gone.
        fs::remove_all(copy, ec);
        fs::copy(root, copy, fs::copy_options::recursive);
        const fs::path folder = store::appraisalFolder(copy, "Walker");
        const fs::path dbf = folder / "object.dbf";
        std::fstream f(dbf, std::ios::in | std::ios::out | std::ios::binary);
        // Puts the number together byte by byte, lowest first as the file stores it, so the result
        // does not depend on the byte order of the machine.
        auto le32 = [&](std::streamoff at) {
            unsigned char b[4];
            f.seekg(at);
            f.read(reinterpret_cast<char *>(b), 4);
            return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                   std::uint32_t(b[3]) << 24;
        };
        auto put32 = [&](std::streamoff at, std::uint32_t v) {
            const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
            f.seekp(at);
            f.write(b, 4);
        };
        std::uint32_t headerLen = 0, recordLen = 0, descOffset = 0;
        {
            // The offsets are asked of the intact table, before any damage is done, and the block
            // closes it again before the file is written to.
            auto t = Table::open(dbf, xbase::OpenMode::ReadOnly);
            ASSERT_TRUE(t.ok());
            headerLen = (*t)->headerLength();
            recordLen = (*t)->recordLength();
            descOffset = (*t)->field((*t)->fieldIndex("descriptio")).offset;
        }
        const std::string name = d.name;
        // The record count is stored at byte 4 of the header. It goes from 3 to 8, five more than
        // the file holds.
        if (name == "header count") put32(4, le32(4) + 5);
        // Record 1 starts at headerLen, so one recordLen further lies record 2, and descOffset
        // leads to its description. The value written there is a block number far beyond the end
        // of the small memo file.
        if (name == "memo pointer") put32(headerLen + recordLen + descOffset, 0x00FFFFF0);  // record 2
        // Closing writes the damage to disk before the check opens the file, and before
        // resize_file shortens it.
        f.close();
        if (name == "broken index node") {
            std::fstream cdx(folder / "object.cdx", std::ios::in | std::ios::out | std::ios::binary);
            // Index files are made of blocks of 512 bytes. This lands 12 bytes into the block at
            // 10240, and the 188 bytes end well before the next one, so a single block is spoiled.
            cdx.seekp(512 * 20 + 12);
            const std::string junk(188, '\x37');
            cdx.write(junk.data(), std::streamsize(junk.size()));
        }
        // Keeps the header, two whole records and half of the third.
        if (name == "truncated last record") fs::resize_file(dbf, headerLen + 2 * recordLen + recordLen / 2);

        const auto found = repair::checkData(copy, "Walker");
        ASSERT_FALSE(found.empty());
        // Only object was damaged, so a problem reported for another table would be a false alarm.
        for (const auto &p : found) EXPECT_EQ(p.table, "object") << p.problem.toStdString();

        auto fixed = repair::repairAppraisal(copy, "Walker", kNow);
        ASSERT_TRUE(fixed.ok()) << fixed.error().text();
        EXPECT_TRUE(fixed->clean) << fixed->remaining.join('\n').toStdString();
        int lost = 0;
        for (const auto &t : fixed->rebuilt) lost += t.lost.size();
        // What could not be saved must be reported, line by line; a repair that dropped it
        // silently would fail here.
        EXPECT_EQ(lost, d.lostLines);
        EXPECT_TRUE(repair::checkData(copy, "Walker").empty());
        auto object = openTable(folder, "object");
        EXPECT_EQ(int(object->recordCount()), d.recordsAfter);
        // Every readable value came over: the descriptions that could be read are there.
        ASSERT_TRUE(object->go(1).ok());
        // Record 1 is untouched by all four kinds of damage, so its description must come back
        // complete, memo text included.
        EXPECT_EQ(store::RecordReader(*object).text("descriptio").value(), "A long description of piece 1");
        // Not every damage needs a table to be rebuilt. Where one was, the damaged file is kept in
        // a folder of its own and no object-damaged.dbf stays among the appraisal's tables.
        if (!fixed->rebuilt.empty()) {
            EXPECT_TRUE(fs::exists(fixed->rebuilt.front().keptAside / "object.dbf", ec));
            EXPECT_FALSE(fs::exists(folder / "object-damaged.dbf", ec));
        }
    }
}

TEST_F(Repair, RepairCurrentAppraisalSaysAllClearOnlyWhenItIs)
{
    EXPECT_TRUE(repair::checkForCorrupt(root, "Walker", kNow, ui).ok());
    EXPECT_TRUE(
        ui.texts().contains("Did not find any problems detected in this appraisal.  Click OK to continue."));
    // The texts pile up over the life of ui. Without clearing, the all clear from the first run
    // would still be there and fail the check below.
    ui.clear();
    {
        std::fstream f(walker / "object.dbf", std::ios::in | std::ios::out | std::ios::binary);
        // Byte 4 is the lowest byte of the record count, so 3 becomes 40 and the header claims 37
        // records too many.
        f.seekp(4);
        f.put(char(40));  // the header claims records the file does not hold
    }
    EXPECT_TRUE(repair::checkForCorrupt(root, "Walker", kNow, ui).ok());
    EXPECT_TRUE(ui.texts().contains(
        "Curavel detected a problem with this appraisal and will attempt to fix the problem now."));
    EXPECT_FALSE(
        ui.texts().contains("Did not find any problems detected in this appraisal.  Click OK to continue."));
    bool told = false;
    // Only the beginning and the count are compared, so the rest of the message may change. The 3
    // shows that no record was lost.
    for (const QString &t : ui.texts())
        told |= t.startsWith("Curavel has repaired the problem") && t.contains("Recovered 3 records");
    EXPECT_TRUE(told);
    EXPECT_TRUE(repair::checkData(root, "Walker").empty());
}

TEST_F(Repair, TheAppraisalListTakesExactNamesAndNeverTheProgramsFolders)
{
    {
        auto list = openTable(root / "sharedfiles", "database");
        // This entry is hidden and its name begins with SMITH. It must be shown again, and must
        // not be taken for the missing smith.
        ASSERT_TRUE(
            store::RecordWriter(*list).text("database", "SMITHSON").logical("show", false).append().ok());
    }
    auto appraisalFolder = [&](const char *name) {
        fs::create_directories(root / name);
        // One letter is enough for the object table, because here it only has to exist for a
        // folder to look like an appraisal.
        std::ofstream(root / name / "object.dbf") << "x";
    };
    // Only smith should be added: smithson is listed already, and the others are to be passed over
    // although each has an object table.
    for (const char *n : {"smith", "smithson", "Reports-old", "temprestore", ".clone-x", "archive",
                          "sample-replaced-20260101", "tempbackupall"})
        appraisalFolder(n);
    fs::create_directories(root / "notes");  // no object table: not an appraisal
    // The link leads to a real appraisal, which would be listed twice if links were followed.
    fs::create_directory_symlink(root / "smith", root / "smith-link");
    auto added = repair::repairAppraisalList(root, kNow.date());
    ASSERT_TRUE(added.ok());
    // The count also covers the two folders that the name check below leaves out,
    // sample-replaced-20260101 and tempbackupall.
    EXPECT_EQ(*added, 1);
    auto list = openTable(root / "sharedfiles", "database");
    std::set<QString> names;
    bool allShown = true;
    QString description;
    ASSERT_TRUE(store::eachLiveRecord(*list, [&](Table &t) {
                    store::RecordReader r(t);
                    names.insert(r.text("database").value().trimmed());
                    allShown &= r.logical("show").value();
                    if (r.text("database").value().trimmed() == "SMITH")
                        description = r.text("descript").value().trimmed();
                    return xbase::Status{};
                }).ok());
    EXPECT_TRUE(names.count("SMITH"));
    // The folder smith is listed as SMITH, so REPORTS-OLD is looked for in capitals as well; the
    // lower case spelling alone could miss an entry that was wrongly added.
    for (const char *n :
         {"Reports-old", "temprestore", ".clone-x", "archive", "notes", "smith-link", "REPORTS-OLD"})
        EXPECT_FALSE(names.count(n)) << n;
    EXPECT_TRUE(allShown);
    EXPECT_EQ(description, "Added by Repair Apprasial 12/14/2026");
    list.reset();
    // The list is released above because the function opens it itself. A second run finds smith
    // listed and adds nothing.
    EXPECT_EQ(*repair::repairAppraisalList(root, kNow.date()), 0);
}

}  // namespace
