/*
 * Puts library entries into a scratch table that has the columns the comparable layouts read, and
 * runs the single-comparable layout over it. The scratch table's column list and the row writer
 * must stay in step, since the writer addresses the columns by name.
 */
#include "objects/comparableprint.h"

#include <QTemporaryDir>

#include "reportengine/builtin.h"
#include "reportengine/scratch.h"
#include "store/record.h"
#include "xbase/table.h"

namespace objects {

xbase::Result<std::unique_ptr<xbase::Table>> comparableRows(const std::filesystem::path &folder,
                                                            const char *name)
{
    return reports::scratch(
        folder, name,
        "app_id C(30), id N(9,0), id_own C(20), name C(100), desc M, valuetype C(30), value Y, "
        "date D, image M",
        {});
}

xbase::Status appendComparableRow(xbase::Table &rows, const LibraryEntry &e)
{
    return store::RecordWriter(rows)
        .text("app_id", e.appraisal)
        .integer("id", e.id)
        .text("id_own", e.idOwn)
        .text("name", e.name)
        .text("desc", e.desc)
        .text("valuetype", e.valuetype)
        .money("value", e.value)
        .date("date", e.date)
        .text("image", e.image)
        .append();
}

xbase::Result<reports::Document> oneComparableReport(const std::filesystem::path &reportsFolder,
                                                     const LibraryEntry &e)
{
    // Declared before the table so that it is destroyed after it: the table is closed before its
    // folder is removed. The folder therefore lasts for the whole layout run, including the early
    // error returns.
    QTemporaryDir dir;
    auto t = comparableRows(std::filesystem::path(dir.path().toStdString()), "onecomparable");
    if (!t) return t.error();
    XB_TRY(appendComparableRow(**t, e));
    return reports::runFolderLayout(reportsFolder, QStringLiteral("onecomparable"), t->get(), {});
}

}  // namespace objects
