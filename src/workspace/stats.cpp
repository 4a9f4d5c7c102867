/*
 * Adds up the figures of an open appraisal in one pass over each table concerned. Time and expense
 * entries are matched by the customer id read at the start, so that reading must come first.
 * Pictures from four tables run through one shared lambda, which counts them and sums their file
 * sizes.
 */
#include "workspace/stats.h"

#include <QFileInfo>

#include "appraisals/open.h"
#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

Statistics statistics(appraisals::OpenAppraisal &open)
{
    Statistics s;
    QString appId;
    if (xbase::Table *c = open.table("customer"); store::onFirstRecord(c))
        appId = store::RecordReader(*c).text("customerid").value_or({}).trimmed();
    qint64 bytes = 0;
    // The count goes up before the file is looked for: with three paths and one missing file,
    // images is 3 and the size comes from two.
    auto picture = [&](const QString &path) {
        const QString p = path.trimmed();
        if (p.isEmpty()) return;
        ++s.images;
        const QFileInfo f(p);
        if (f.exists()) bytes += f.size();
    };
    // A missing table adds nothing, and a failed step ends the walk with what was summed so far.
    auto each = [](xbase::Table *t, auto &&fn) {
        if (!t || !t->goTop()) return;
        while (!t->eof()) {
            fn(store::RecordReader(*t));
            if (!t->skip(1)) break;
        }
    };
    if (xbase::Table *time = open.table("time")) {
        if (auto entries = timeexpense::timeEntries(*time, appId)) {
            for (const auto &e : *entries) {
                s.hours += e.hours;
                s.extended += timeexpense::extended(e.rate, e.hours);
            }
        }
    }
    // Expenses of another id in the same table are left out; both sides are compared trimmed.
    each(open.table("expense"), [&](const store::RecordReader &r) {
        if (r.text("app_id").value_or({}).trimmed() == appId) s.expenses += r.money("amtspent").value_or({});
    });
    // Each listed unit gets an entry up front, so one that no object uses still shows zero.
    for (const QString &u : kWeightUnits) s.weights[u] = {};
    each(open.table("object"), [&](const store::RecordReader &r) {
        ++s.objects;
        s.value += r.money("value").value_or({});
        static const char *vals[] = {"val1", "val2", "val3", "val4"};
        for (int i = 0; i < 4; ++i) s.otherValues[std::size_t(i)] += r.money(vals[i]).value_or({});
        const QString unit = r.text("wmeas").value_or({}).trimmed();
        const double weight = r.number("weight").value_or(0);
        // Case does not matter, so "grams" counts under "Grams"; a unit outside the list adds to
        // no total.
        for (const QString &u : kWeightUnits)
            if (unit.compare(u, Qt::CaseInsensitive) == 0) {
                s.weights[u].weight += weight;
                if (weight > 0) ++s.weights[u].objects;
            }
        static const char *images[] = {"image1", "image2", "image3", "image4", "image5", "image6"};
        for (const char *f : images) picture(r.text(f).value_or({}));
    });
    each(open.table("appraisalimages"),
         [&](const store::RecordReader &r) { picture(r.text("image_loc").value_or({})); });
    each(open.table("addendumimages"),
         [&](const store::RecordReader &r) { picture(r.text("image_loc").value_or({})); });
    each(open.table("comparable"),
         [&](const store::RecordReader &r) { picture(r.text("image").value_or({})); });
    // Megabytes are decimal: 2,500,000 bytes give 2.5.
    s.megabytes = double(bytes) / 1000000.0;
    return s;
}

}  // namespace workspace
