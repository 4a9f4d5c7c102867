// The catalogue: every table the program uses, with its folder, fields and index
// tags. It is the one place that lists fields; templates, structure checks and
// upgrades are made from it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/table.h"

namespace store {

// Where a table lives below the root data folder.
enum class Home {
    Appraisal,          // each appraisal folder, with a template copy in default/
    Shared,             // sharedfiles/ only
    SharedAndTemplate,  // sharedfiles/, with a template copy in default/
    TemplateOnly,       // default/ only
    BackupStaging,      // a backup's staging folder
    Configuration,      // the configuration folder outside the tree
};

struct TableDef {
    std::string name;  // file name without extension, lower case
    Home home = Home::Appraisal;
    std::vector<xbase::FieldSpec> fields;
    std::vector<xbase::TagDef> tags;
    bool singleRecord = false;  // read at its first record; holds exactly one
};

// Every table, in a fixed order.
const std::vector<TableDef> &catalogue();
// nullptr when the catalogue has no such table.
const TableDef *findTable(std::string_view name);

// Creates the table (with memo file and tags) in a folder. With overwrite false an
// existing table is an error (7) and nothing is touched.
xbase::Status createTable(const TableDef &def, const std::filesystem::path &folder, bool overwrite = false);

// Differences between a table on disk and its catalogue entry (missing or extra
// fields, other types or widths, missing tags); empty when it matches.
std::vector<std::string> compareStructure(const TableDef &def, xbase::Table &table);

std::filesystem::path tablePath(const std::filesystem::path &folder, const std::string &name);

// The table's files that exist in a folder: table, memo file, index.
std::vector<std::filesystem::path> tableFiles(const std::filesystem::path &folder, const std::string &name);

}  // namespace store
