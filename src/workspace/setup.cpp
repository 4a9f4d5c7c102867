/*
 * Applies the setup choices of an appraisal by writing them to its tables. The numbering and sort
 * switches go into the preferences first and the object order is then worked out from the stored
 * flags, so the writing must come before the reordering. The label functions work on the first
 * record of a labels table and take their list of fields from objects::labelFields.
 */
#include "workspace/setup.h"
#include "objects/labels.h"

#include "appraisals/open.h"
#include "store/catalogue.h"
#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

namespace {

// Reads both flags back from the preferences, so either setter ends with an order that respects
// the other one's switch.
xbase::Status reorder(xbase::Table &preferences, xbase::Table *objects)
{
    // No object table means there is nothing to reorder, and the stored switch still stands.
    if (!objects) return {};
    const char *order = appraisals::objectOrder(store::firstRecordFlag(&preferences, "use_sort"),
                                                store::firstRecordFlag(&preferences, "use_number"));
    // A table without the chosen tag is no failure; other errors go up to the caller.
    if (auto st = objects->setOrder(order); !st && st.error().code != xbase::Err::TagNotFound) return st;
    return {};
}

}  // namespace

xbase::Status setOwnNumbering(xbase::Table &preferences, xbase::Table &customer, xbase::Table *objects,
                              bool on, platform::Ui &ui)
{
    XB_TRY(store::goFirstRecord(preferences));
    XB_TRY(store::RecordWriter(preferences).logical("use_number", on).replace());
    XB_TRY(store::goFirstRecord(customer));
    // Draft mode is the opposite of own numbering. An empty customer table has no record to
    // change, and the rest still runs.
    if (!customer.eof()) XB_TRY(store::RecordWriter(customer).logical("draftmode", !on).replace());
    XB_TRY(reorder(preferences, objects));
    if (on)
        ui.message({QStringLiteral("Since your own numbering is selected the Draft mode is disabled."),
                    QStringLiteral("Draft Mode Disabled"), platform::Icon::Information, platform::Buttons::Ok,
                    0, 3});
    else
        ui.message({QStringLiteral("Since automatic numbering is selected the Draft mode is enabled."),
                    QStringLiteral("Draft Mode Enabled"), platform::Icon::Information, platform::Buttons::Ok,
                    0, 3});
    return {};
}

xbase::Status setSortKeyOrder(xbase::Table &preferences, xbase::Table *objects, bool on)
{
    XB_TRY(store::goFirstRecord(preferences));
    XB_TRY(store::RecordWriter(preferences).logical("use_sort", on).replace());
    return reorder(preferences, objects);
}

xbase::Status useLabelsAsDefaults(xbase::Table &labels, const std::filesystem::path &templateFolder,
                                  platform::Ui &ui)
{
    XB_TRY(store::goFirstRecord(labels));
    // With no labels record there is nothing to copy, so the template stays as it was and no
    // notice is shown.
    if (labels.eof()) return {};
    auto target = xbase::Table::open(store::tablePath(templateFolder, "labels"), xbase::OpenMode::Exclusive);
    if (!target) return target.error();
    XB_TRY(store::goFirstRecord(**target));
    store::RecordReader from(labels);
    store::RecordWriter to(**target);
    for (const auto &f : objects::labelFields()) to.text(f.field, from.text(f.field).value_or({}));
    // An empty template table gets its first record; otherwise the existing one is overwritten.
    XB_TRY((*target)->eof() ? to.append() : to.replace());
    ui.notice(QStringLiteral("These label values set as default for future appraisals....."), 3);
    return {};
}

xbase::Status clearLabels(xbase::Table &labels)
{
    XB_TRY(store::goFirstRecord(labels));
    if (labels.eof()) return {};
    store::RecordWriter w(labels);
    // The record itself stays, with its label fields emptied.
    for (const auto &f : objects::labelFields()) w.text(f.field, QString());
    return w.replace();
}

}  // namespace workspace
