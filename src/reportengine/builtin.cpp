/*
 * Parses layouts from the program's Qt resources, and runs a folder layout by loading it, giving a
 * Runner the values and passing it the rows as a one-entry chain; a failing step's error goes back
 * to the caller.
 */
#include "reportengine/builtin.h"

#include <QFile>
#include <vector>

#include "reportengine/runner.h"
#include "store/layouts.h"
#include "xbase/table.h"

// Kept outside the namespace: Q_INIT_RESOURCE declares a function, which inside reports would be
// looked for there and not link.
static void initBuiltinResources()
{
    Q_INIT_RESOURCE(builtin);
}

namespace reports {

xbase::Result<Layout> builtinLayout(const QString &name)
{
    initBuiltinResources();
    QFile f(QStringLiteral(":/builtin/%1.json").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return xbase::Error{xbase::Err::FileNotFound,
                            "The built-in layout " + name.toStdString() + " is missing"};
    return parseLayout(f.readAll(), name);
}

xbase::Result<Document> runFolderLayout(const std::filesystem::path &reportsFolder, const QString &name,
                                        xbase::Table *rows, const std::map<std::string, xbase::Value> &values,
                                        const QString &bookmark,
                                        std::function<QStringList(xbase::Table &)> marks)
{
    XB_TRY(store::installLayouts(reportsFolder));
    auto layout = loadLayout(reportsFolder, name);
    if (!layout) return layout.error();
    Runner runner;
    for (const auto &[k, v] : values) runner.setValue(k, v);
    // The caller's table is moved: the run begins at its first row, wherever it stood.
    XB_TRY(rows->goTop());
    std::vector<ChainEntry> chain{{*layout, rows, {}, true, false}};
    chain.front().bookmark = bookmark;
    chain.front().recordMarks = std::move(marks);
    return runner.runTwoPass(chain);
}

}  // namespace reports
