// The pictures' printouts from the report layouts folder: the picture links a
// new folder could not fix ("foldererror") and numbered picture index sheets
// ("imagesheets": `count` sheets from `start`, each with the appraiser's name).
#pragma once

#include <QString>
#include <filesystem>
#include <vector>

#include "reportengine/document.h"

namespace images {

struct FolderChange;

xbase::Result<reports::Document> folderErrorReport(const std::filesystem::path &reportsFolder,
                                                   const std::vector<FolderChange> &rows,
                                                   const QString &newFolder);
xbase::Result<reports::Document> imageIndexSheets(const std::filesystem::path &reportsFolder, qint64 start,
                                                  const QString &name, int count);

}  // namespace images
