// Layouts the program carries inside it, and the run of a layout of the
// report layouts folder over rows the program makes.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "reportengine/document.h"
#include "reportengine/layout.h"
#include "xbase/value.h"

namespace xbase {
class Table;
}

namespace reports {

// A layout compiled into the program: "singleobject", "verify",
// "imagesummaryalone", "imagesummary1alone", "todo", "stats2", "AppraisalReport".
xbase::Result<Layout> builtinLayout(const QString &name);

// The layout `name` of the report layouts folder (installed there first when
// missing) over the rows, both passes, with the values given; with a
// bookmark, the PDF's tree has it and under it each row's marks.
xbase::Result<Document> runFolderLayout(const std::filesystem::path &reportsFolder, const QString &name,
                                        xbase::Table *rows, const std::map<std::string, xbase::Value> &values,
                                        const QString &bookmark = {},
                                        std::function<QStringList(xbase::Table &)> marks = {});

}  // namespace reports
