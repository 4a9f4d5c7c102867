/*
 * Copies the current object record field by field, either several times inside the open appraisal
 * or once into another one, and also renders it as mail text. Both copy routes read the source
 * into memory, take an append hold, draw new numbers with takeNumbers and append through
 * appendNamed, which lays overrides such as serial number, id and research key over the copied
 * values. Set lines, and for clones the comparables, follow their object under its new numbers.
 * The object meant is the one the open "object" table stands on, so callers position that table
 * first.
 */
#include "objects/copying.h"
#include "objects/labels.h"

#include <QFileInfo>

#include "appraisals/open.h"
#include "objects/objects.h"
#include "store/catalogue.h"
#include "store/codepage.h"
#include "store/datafolder.h"
#include "store/money.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

using store::Money;
using xbase::Result;
using xbase::Status;
using xbase::Table;
using xbase::Value;

namespace {

// The current record as (field name, value) pairs.
Result<std::vector<std::pair<std::string, Value>>> recordOf(Table &t)
{
    // The caller must already have placed the table on the wanted record. One unreadable field
    // fails the whole read, so no caller goes on to append a partly filled copy.
    std::vector<std::pair<std::string, Value>> out;
    for (int i = 0; i < t.fieldCount(); ++i) {
        auto v = t.get(i);
        if (!v) return v.error();
        out.emplace_back(t.field(i).spec.name, *v);
    }
    return out;
}

// Appends a record to `to` from named values; fields it lacks are left out,
// overrides win, and `skip` names fields left to the table (auto-increment keys).
Status appendNamed(Table &to, const std::vector<std::pair<std::string, Value>> &from,
                   const std::vector<std::pair<std::string, Value>> &overrides,
                   const std::vector<std::string> &skip = {})
{
    // Keyed by field index, so an override set after the copied values replaces them instead of
    // adding a second assignment for the same field. `skip` holds back copied values only, not
    // overrides.
    std::map<int, Value> set;
    std::vector<int> skipped;
    for (const std::string &name : skip) skipped.push_back(to.fieldIndex(name));
    for (const auto &[name, v] : from) {
        // Matching by name lets source and target differ in field order or in the fields they
        // have. A `skip` name the table lacks is kept as a negative index, which the i >= 0 test
        // stops from matching.
        const int i = to.fieldIndex(name);
        if (i >= 0 && std::find(skipped.begin(), skipped.end(), i) == skipped.end()) set[i] = v;
    }
    for (const auto &[name, v] : overrides) {
        // An override for a field the table lacks is dropped without an error, so a misspelt name
        // here would go unnoticed.
        const int i = to.fieldIndex(name);
        if (i >= 0) set[i] = v;
    }
    std::vector<xbase::Assignment> list(set.begin(), set.end());
    return to.append(list);
}

Value num(qint64 n)
{
    // The number passes through a double, which holds whole numbers exactly up to 2^53.
    return Value::number(double(n));
}
Value txt(const QString &s)
{
    return Value::text(store::encodeText(s));
}

}  // namespace

Result<int> cloneObject(appraisals::OpenAppraisal &open, int copies, platform::Ui &ui)
{
    Table &object = *open.table("object");
    // With no current object or no copies to make, the call ends with 0 before any message.
    if (object.eof() || copies < 1) return 0;
    if (open.noadd) {
        ui.message({kAddRefused, QStringLiteral("Adding Objects Not Allowed"), platform::Icon::Stop,
                    platform::Buttons::Ok, 0, 0});
        return 0;
    }
    ui.notice(QStringLiteral("Beginning copy of object information..."), 2);
    const std::uint32_t source = object.recno();
    const qint64 serial = serialOf(object);
    // The whole record is held in memory before the first append, so each clone is built from the
    // source's values, wherever the table stands by then.
    auto fields = recordOf(object);
    if (!fields) return fields.error();

    // Either table may be absent; it then counts as having no rows and its question is not asked.
    // Rows are found by the source's serial number, the link both tables use.
    Table *sets = open.table("objectset");
    Table *comps = open.table("comparable");
    const auto setRows = sets ? recordsWith(*sets, "serialno", serial) : std::vector<std::uint32_t>{};
    const auto compRows = comps ? recordsWith(*comps, "serialno", serial) : std::vector<std::uint32_t>{};
    // Both questions come before the append hold is taken, so a dialog waiting for an answer does
    // not keep it.
    bool copySets = false, copyComps = false;
    if (!setRows.empty())
        copySets =
            ui.ask(QStringLiteral("This object has set details. Do you want to copy the set details also?"),
                   QStringLiteral("Set Details"));
    if (!compRows.empty())
        copyComps =
            ui.ask(QStringLiteral("This object has comparables. Do you want to copy the comparables also?"),
                   QStringLiteral("Comparables"));
    // The rows are read once and reused for each clone. A declined question gives an empty list,
    // and nothing is read for that table.
    std::vector<std::vector<std::pair<std::string, Value>>> setData, compData;
    for (std::uint32_t r : copySets ? setRows : std::vector<std::uint32_t>{}) {
        XB_TRY(sets->go(r));
        auto rec = recordOf(*sets);
        if (!rec) return rec.error();
        setData.push_back(*rec);
    }
    for (std::uint32_t r : copyComps ? compRows : std::vector<std::uint32_t>{}) {
        XB_TRY(comps->go(r));
        auto rec = recordOf(*comps);
        if (!rec) return rec.error();
        compData.push_back(*rec);
    }
    const QString appId = appraisals::appraisalId(open);
    // A clone keeps use_set on when the source has it on and the set lines are copied too. With
    // the lines declined the flag goes off, since the clone would have none. An object table
    // without the field leaves this false.
    bool useSet = false;
    for (const auto &[n, v] : *fields)
        if (n == "use_set") useSet = v.logical();

    AppendHold hold(object);
    XB_TRY(hold.take());
    // One call draws the numbers for all the clones, and the hold stays in scope until the
    // function returns, so it covers both the drawing and the appends.
    auto next = takeNumbers(object, open.table("preferences"), copies);
    if (!next) return next.error();
    int made = 0;
    for (int c = 0; c < copies; ++c) {
        // Clones take consecutive numbers from the first ones drawn: with id 10, serial number 40
        // and three copies they get 10/40, 11/41 and 12/42.
        const qint64 id = next->id + c, sn = next->serialno + c;
        // The copies keep the source's GUID; their research key follows their serial number.
        XB_TRY(appendNamed(object, *fields,
                           {{"serialno", num(sn)},
                            {"id", num(id)},
                            {"app_id", txt(appId)},
                            {"cappserial", txt(researchKey(appId, sn))},
                            {"quantity", Value::integer(0)},
                            {"useweight", Value::logical(false)},
                            {"use_set", Value::logical(useSet && copySets)}}));
        // The links in each row are overwritten with the clone's numbers. Left as they were, the
        // new rows would hang on the source object and double its lines.
        for (const auto &row : setData)
            XB_TRY(appendNamed(
                *sets, row,
                {{"serialno", num(sn)}, {"id", num(id)}, {"cappserial", txt(researchKey(appId, sn))}}));
        for (const auto &row : compData)
            XB_TRY(appendNamed(
                *comps, row,
                {{"serialno", num(sn)}, {"id", num(id)}, {"cappserial", txt(researchKey(appId, sn))}},
                {"pk"}));
        ++made;
    }
    // Back to the object the user was on, whatever record the appends left current.
    XB_TRY(object.go(source));
    ui.message({QString::number(made) + QStringLiteral(" copies made........"),
                QStringLiteral("Copy Finished"), platform::Icon::Information, platform::Buttons::Ok, 0, 3});
    return made;
}

Result<bool> copyObjectTo(appraisals::OpenAppraisal &open, const QString &target, platform::Ui &ui)
{
    Table &object = *open.table("object");
    if (object.eof()) return false;
    if (target.trimmed().compare(open.global.trimmed(), Qt::CaseInsensitive) == 0) {
        ui.message({QStringLiteral("Cannot copy item to the same appraisal, Press any key..."),
                    QStringLiteral("Copy Object"), platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        return false;
    }
    const std::filesystem::path folder = store::appraisalFolder(open.root, target.trimmed());
    auto other = Table::open(store::tablePath(folder, "object"), xbase::OpenMode::Shared);
    if (!other) return other.error();
    Table &to = **other;
    to.setDeletedHidden(true);
    const qint64 serial = serialOf(object);
    auto fields = recordOf(object);
    if (!fields) return fields.error();
    // The target's folder name serves as its appraisal id when the customer table cannot be opened
    // or its customerid is blank. The id goes into the research key too, so it must be settled
    // before the append.
    QString appId = target.trimmed();
    if (auto cust = Table::open(store::tablePath(folder, "customer"), xbase::OpenMode::ReadOnly)) {
        const QString id = store::firstRecordText(cust->get(), "customerid").trimmed();
        if (!id.isEmpty()) appId = id;
    }

    // Declared outside the block because the set lines still need them after the hold's scope has
    // ended.
    qint64 id = 0, sn = 0;
    {
        AppendHold hold(to);
        XB_TRY(hold.take());
        auto targetPrefs = Table::open(store::tablePath(folder, "preferences"), xbase::OpenMode::Shared);
        // A preferences table that cannot be opened is passed as a null pointer rather than ending
        // the copy. The numbers are drawn from the target, because the source's may already be in
        // use there.
        auto next = takeNumbers(to, targetPrefs ? targetPrefs->get() : nullptr);
        if (!next) return next.error();
        id = next->id;
        sn = next->serialno;
        // Unlike a clone, this copy gets a GUID of its own. Quantity, useweight and use_set go
        // over unchanged.
        XB_TRY(appendNamed(to, *fields,
                           {{"serialno", num(sn)},
                            {"id", num(id)},
                            {"app_id", txt(appId)},
                            {"guid", txt(newGuid())},
                            {"cappserial", txt(researchKey(appId, sn))}}));
    }
    ui.notice(QStringLiteral("Object copied to ") + target.trimmed(), 2);

    Table *sets = open.table("objectset");
    const auto setRows = sets ? recordsWith(*sets, "serialno", serial) : std::vector<std::uint32_t>{};
    // The target's objectset is opened only when there are lines to copy, so an object without
    // them can go to an appraisal that lacks the table.
    if (!setRows.empty()) {
        auto otherSets = Table::open(store::tablePath(folder, "objectset"), xbase::OpenMode::Shared);
        if (!otherSets) return otherSets.error();
        for (std::uint32_t r : setRows) {
            XB_TRY(sets->go(r));
            auto rec = recordOf(*sets);
            if (!rec) return rec.error();
            XB_TRY(appendNamed(**otherSets, *rec,
                               {{"serialno", num(sn)},
                                {"id", num(id)},
                                {"app_id", txt(appId)},
                                {"cappserial", txt(researchKey(appId, sn))}}));
        }
        ui.notice(QStringLiteral("Set Details Copied to ") + target.trimmed(), 2);
    }
    return true;
}

ObjectMail objectMail(appraisals::OpenAppraisal &open)
{
    ObjectMail mail;
    Table *company = open.table("company");
    auto co = [&](const char *f) { return store::firstRecordText(company, f).trimmed(); };
    mail.subject = QStringLiteral("Information from ") + co("firstname") + QLatin1Char(' ') + co("lastname") +
                   QLatin1Char('-') + co("orgname");

    Table *labels = open.table("labels");
    const bool haveLabels = store::onFirstRecord(labels);
    // The caption is the appraisal's own label or the default one, as shownLabel decides, followed
    // by a blank. A field not listed in labelFields gives an empty caption, and its text stands
    // alone.
    auto caption = [&](const char *labelField) {
        for (const auto &f : objects::labelFields())
            if (QLatin1String(f.field) == QLatin1String(labelField)) {
                const QString label =
                    haveLabels ? store::RecordReader(*labels).text(labelField).value_or({}) : QString();
                return objects::shownLabel(label, f.defaultCaption) + QLatin1Char(' ');
            }
        return QString();
    };
    Table &object = *open.table("object");
    // With no current object the mail has a subject but no body, signature or pictures.
    if (object.eof()) return mail;
    store::RecordReader r(object);
    // Pairs of object field and label field, in the order they appear in the mail. The two names
    // differ only for the description, stored in descriptio and labelled by desc.
    static const char *const kBody[][2] = {{"type", "type"},
                                           {"material", "material"},
                                           {"date", "date"},
                                           {"origin", "origin"},
                                           {"maker", "maker"},
                                           {"inscript", "inscript"},
                                           {"title", "title"},
                                           {"subject", "subject"},
                                           {"descriptio", "desc"},
                                           {"features", "features"},
                                           {"provenance", "provenance"},
                                           {"condition", "condition"},
                                           {"measure", "measure"},
                                           {"flex1", "flex1"},
                                           {"flex2", "flex2"},
                                           {"flex3", "flex3"},
                                           {"flex4", "flex4"}};
    for (const auto &f : kBody) {
        const QString text = r.text(f[0]).value_or({}).trimmed();
        if (!text.isEmpty()) mail.body += caption(f[1]) + text + QStringLiteral("\n\n");
    }
    const Money value = r.money("value").value_or(Money());
    // A zero value is left out of the mail together with its heading.
    if (value != Money()) {
        Table *prefs = open.table("preferences");
        QString type = store::firstRecordText(prefs, "appr_type").trimmed();
        if (type.compare(QStringLiteral("OTHER"), Qt::CaseInsensitive) == 0)
            type = store::firstRecordText(prefs, "appr_typeo").trimmed();
        // Rounds to whole cents, halves away from zero: raw 12345678 plus 50, divided by 100,
        // gives 123457, shown as 1234.57. Division drops the remainder toward zero, so negative
        // values need 50 subtracted instead.
        const std::int64_t cents = (value.raw() >= 0 ? value.raw() + 50 : value.raw() - 50) / 100;
        // The sign is written separately because it would be lost below one unit: -5 cents divided
        // by 100 is 0, yet the text must read -0.05.
        const QString amount = QStringLiteral("%1%2.%3")
                                   .arg(cents < 0 ? QStringLiteral("-") : QString())
                                   .arg((cents < 0 ? -cents : cents) / 100)
                                   .arg((cents < 0 ? -cents : cents) % 100, 2, 10, QLatin1Char('0'));
        mail.body += type + QStringLiteral(": $") + amount.rightJustified(9) + QStringLiteral("\n\n\n");
    }
    mail.body += co("firstname") + QLatin1Char(' ') + co("lastname") + QLatin1Char('\n') + co("orgname") +
                 QLatin1Char('\n') + co("emailname") + QLatin1Char('\n');
    // A picture is attached when its path is filled in and the file exists at this moment; others
    // are passed over without a message.
    for (const char *f : {"image1", "image2", "image3"}) {
        const QString path = r.text(f).value_or({}).trimmed();
        if (!path.isEmpty() && QFileInfo::exists(path)) mail.attachments << path;
    }
    return mail;
}

}  // namespace objects
