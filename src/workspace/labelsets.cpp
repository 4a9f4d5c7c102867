/*
 * Keeps a library of label sets in two tables and copies a chosen set into an appraisal's labels.
 * A set is one parent record plus the child rows whose fk equals its pk. Child rows are found by
 * scanning the table, and their record numbers are then used to edit or delete them. These
 * functions move the current record of the tables passed in, so a caller can't count on its
 * position afterwards.
 */
#include "workspace/labelsets.h"

#include <optional>

#include "store/captionsets.h"
#include "store/record.h"
#include "xbase/table.h"

namespace workspace {

const std::vector<std::pair<QString, const char *>> &standardLabelNames()
{
    return store::standardLabelNames();
}

xbase::Result<std::vector<CaptionSet>> captionSets(xbase::Table &parent)
{
    std::vector<CaptionSet> out;
    XB_TRY(parent.goTop());
    while (!parent.eof()) {
        store::RecordReader r(parent);
        out.push_back({r.integer("pk").value_or(0), r.text("name").value_or({}).trimmed()});
        XB_TRY(parent.skip(1));
    }
    return out;
}

xbase::Result<std::vector<CaptionRow>> captionRows(xbase::Table &child, qint64 pk)
{
    std::vector<CaptionRow> out;
    XB_TRY(child.goTop());
    while (!child.eof()) {
        store::RecordReader r(child);
        // A row without an fk reads as -1, so it can't match a set whose missing pk was read as 0.
        if (r.integer("fk").value_or(-1) == pk)
            out.push_back({child.recno(), r.text("old_name").value_or({}).trimmed(),
                           r.text("new_name").value_or({}).trimmed()});
        XB_TRY(child.skip(1));
    }
    return out;
}

xbase::Result<std::optional<qint64>> addCaptionSet(xbase::Table &parent, xbase::Table &child,
                                                   const QString &name, platform::Ui &ui)
{
    if (name.trimmed().isEmpty()) {
        ui.message({QStringLiteral("A name is required.  Try again."), QStringLiteral("Name Required"),
                    platform::Icon::Exclamation, platform::Buttons::Ok, 0, 0});
        // A refusal is a successful result holding no key, so callers must test the inner optional
        // as well as the error.
        return std::optional<qint64>();
    }
    XB_TRY(store::RecordWriter(parent).text("name", name.trimmed().left(15)).append());
    // The writer set only the name, so the key is read back from the record just appended. Nothing
    // may move parent between these two steps.
    const qint64 pk = store::RecordReader(parent).integer("pk").value_or(0);
    // old_name is what useCaptionSet later matches on; new_name starts empty for the user to fill
    // in.
    for (const auto &[standard, field] : standardLabelNames())
        XB_TRY(store::RecordWriter(child)
                   .integer("fk", pk)
                   .text("old_name", standard)
                   .text("new_name", QString())
                   .append());
    ui.message(
        {QStringLiteral(
             "New label library entry created, select the new entry and change the New Names column to "
             "your desired labels, then click the Use Selected button to use the new labels for this "
             "appraisal."),
         QStringLiteral("New Label Library Entry Created"), platform::Icon::Information,
         platform::Buttons::Ok, 0, 0});
    return std::optional<qint64>(pk);
}

xbase::Status deleteCaptionSet(xbase::Table &parent, xbase::Table &child, const CaptionSet &set,
                               platform::Ui &ui)
{
    if (set.name.compare(QStringLiteral("Default"), Qt::CaseInsensitive) == 0) {
        ui.notice(QStringLiteral("Cannot delete the default labels"), 2);
        return {};
    }
    // The child rows go first: if marking one fails, the parent record remains and the set can
    // still be listed and deleted again.
    auto rows = captionRows(child, set.pk);
    if (!rows) return rows.error();
    for (const auto &r : *rows) {
        XB_TRY(child.go(r.recno));
        XB_TRY(child.markDeleted());
    }
    XB_TRY(parent.goTop());
    while (!parent.eof()) {
        if (store::RecordReader(parent).integer("pk").value_or(-1) == set.pk) return parent.markDeleted();
        XB_TRY(parent.skip(1));
    }
    return {};
}

xbase::Status setCaption(xbase::Table &child, std::uint32_t recno, const QString &newName)
{
    XB_TRY(child.go(recno));
    // Cut to 15 characters like the set name, but not trimmed here; captionRows trims on reading.
    return store::RecordWriter(child).text("new_name", newName.left(15)).replace();
}

xbase::Status useCaptionSet(xbase::Table &child, qint64 pk, xbase::Table &labels, platform::Ui &ui)
{
    auto rows = captionRows(child, pk);
    if (!rows) return rows.error();
    XB_TRY(store::goFirstRecord(labels));
    // An empty labels table gets a blank record first, so the reader and writer below have one to
    // work on.
    if (labels.eof()) XB_TRY(labels.appendBlank());
    store::RecordReader now(labels);
    store::RecordWriter w(labels);
    for (const auto &[standard, field] : standardLabelNames()) {
        QString value = now.text(field).value_or({}).trimmed();
        // A matching row wins even when its new name is empty, so applying an untouched set clears
        // the labels. Only a standard name with no row keeps its present label. With duplicate
        // rows the last one counts.
        for (const auto &r : *rows)
            if (r.oldName.compare(standard, Qt::CaseInsensitive) == 0) value = r.newName;
        // A caption that only repeats the field's own name is left empty.
        const QString upper = value.trimmed().toUpper();
        const QString field_ = QString::fromLatin1(field);
        // For example, "Inscriptions" is emptied by its beginning alone, while other fields need a
        // full match regardless of case. The chap field is exempt and keeps a caption equal to its
        // standard name.
        if (field_ == QLatin1String("inscript")) {
            if (upper.startsWith(QLatin1String("INSCRIPTION"))) value.clear();
        } else if (field_ != QLatin1String("chap") && upper == standard.toUpper()) {
            value.clear();
        }
        w.text(field, value);
    }
    XB_TRY(w.replace());
    ui.message({QStringLiteral("Field labels setup complete."), QStringLiteral("Field Labels setup complete"),
                platform::Icon::Information, platform::Buttons::Ok, 0, 0});
    return {};
}

}  // namespace workspace
