// Scratch tables of a report run: the rows a section prints, chosen, ordered
// and copied out of the appraisal's tables into a temporary folder.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/table.h"

namespace reports {

// A number as a sort key that orders like the number (12 digits, leading zeros).
QString sortNumber(qint64 n);

// A new table "<name>.dbf" in the folder with the fields ("name C(20), ...") and tags.
xbase::Result<std::unique_ptr<xbase::Table>> scratch(const std::filesystem::path &folder, const char *name,
                                                     const char *fields,
                                                     const std::vector<xbase::TagDef> &tags);

// The rows of a table chosen and ordered for a section, copied into a scratch
// table (fields by name; those the table lacks are left out) that the
// section's layout walks. An empty field list copies every field; nullptr when
// there is no table to copy from.
xbase::Result<std::unique_ptr<xbase::Table>> copyRows(const std::filesystem::path &folder, const char *name,
                                                      xbase::Table *from,
                                                      const std::vector<std::string> &fields,
                                                      const std::function<bool(xbase::Table &)> &keep,
                                                      const std::function<QString(xbase::Table &)> &sortKey);

}  // namespace reports
