/*
 * Builds the data for two printed reports. Both functions fill a scratch table in a temporary
 * directory, one record for each row or sheet, and pass it to runFolderLayout with the name of a
 * layout from reportsFolder. Nothing is kept between calls.
 */
#include "images/reports.h"

#include <QTemporaryDir>

#include "images/tools.h"
#include "reportengine/builtin.h"
#include "reportengine/scratch.h"
#include "store/codepage.h"
#include "store/record.h"

namespace images {

xbase::Result<reports::Document> folderErrorReport(const std::filesystem::path &reportsFolder,
                                                   const std::vector<FolderChange> &rows,
                                                   const QString &newFolder)
{
    // Declared before the table so that it is destroyed after it: the table is released first,
    // then the directory is removed with its files.
    QTemporaryDir dir;
    auto t = reports::scratch(std::filesystem::path(dir.path().toStdString()), "folderchange",
                              "id C(10), loc C(2), filename C(75), message C(60)", {});
    if (!t) return t.error();
    for (const FolderChange &r : rows)
        XB_TRY(store::RecordWriter(**t)
                   .text("id", r.id)
                   .text("loc", r.loc)
                   .text("filename", r.filename)
                   .text("message", r.message)
                   .append());
    // The layout gets the folder and the row count as variables, the folder encoded by encodeText.
    // With no rows it still runs, with _count 0.
    return reports::runFolderLayout(reportsFolder, QStringLiteral("foldererror"), t->get(),
                                    {{"_newfolder", xbase::Value::text(store::encodeText(newFolder))},
                                     {"_count", xbase::Value::number(double(rows.size()))}});
}

xbase::Result<reports::Document> imageIndexSheets(const std::filesystem::path &reportsFolder, qint64 start,
                                                  const QString &name, int count)
{
    // Checked before any file is made; 1 and 10000 are both accepted.
    if (count < 1 || count > 10000)
        return xbase::Error{xbase::Err::InvalidArgument,
                            "The number of sheets to print must be between 1 and 10000"};
    QTemporaryDir dir;
    auto t = reports::scratch(std::filesystem::path(dir.path().toStdString()), "imagesheets",
                              "id I, name C(60)", {});
    if (!t) return t.error();
    // Sheets are numbered upwards from start: start 101 with count 3 gives ids 101, 102 and 103.
    // The name repeats on each, cut to the column's 60 characters.
    for (int i = 0; i < count; ++i)
        XB_TRY(store::RecordWriter(**t).integer("id", start + i).text("name", name.left(60)).append());
    return reports::runFolderLayout(reportsFolder, QStringLiteral("imagesheets"), t->get(), {});
}

}  // namespace images
