// Comparables as the comparable layouts print them: the report engine's part
// of the comparable library (Qt Gui), apart from its finding and copying.
#pragma once

#include <filesystem>
#include <memory>

#include "objects/comparables.h"
#include "reportengine/document.h"

namespace objects {

// A scratch table of comparables as the comparable layouts print them, and one entry written into it.
xbase::Result<std::unique_ptr<xbase::Table>> comparableRows(const std::filesystem::path &folder,
                                                            const char *name);
xbase::Status appendComparableRow(xbase::Table &rows, const LibraryEntry &entry);
// One comparable of the comparable library, by the "onecomparable" layout of the report layouts folder.
xbase::Result<reports::Document> oneComparableReport(const std::filesystem::path &reportsFolder,
                                                     const LibraryEntry &entry);

}  // namespace objects
