// curavel-cli tables: every table of the catalogue, as JSON.
#include <cstdio>

#include "cli/command.h"
#include "cli/json.h"
#include "store/catalogue.h"

namespace cli {

namespace {

// Turns a table's home into the word shown as "folder" in the JSON. The switch has no default, so
// a compiler that warns about unhandled enum values can point at a newly added Home; until it gets
// a case here it falls through to the empty string after the switch.
const char *homeName(store::Home h)
{
    switch (h) {
        case store::Home::Appraisal:
            return "appraisal";
        case store::Home::Shared:
            return "shared";
        case store::Home::SharedAndTemplate:
            return "shared+template";
        case store::Home::TemplateOnly:
            return "template";
        case store::Home::BackupStaging:
            return "backup";
        case store::Home::Configuration:
            return "configuration";
    }
    return "";
}

// Works from store::catalogue() alone, so unlike the time and expense commands it takes no data
// folder and opens no table.
class TablesCmd : public Command {
public:
    const char *name() const override { return "tables"; }
    const char *synopsis() const override { return "(the table catalogue as JSON)"; }
    int run(const QStringList &args) override
    {
        if (!args.isEmpty()) {
            printError(11, QStringLiteral("tables takes no arguments"));
            return kUsage;
        }
        // The whole array is built in memory and printed once at the end, where the closing
        // bracket is added.
        std::string out = "[";
        bool firstTable = true;
        for (const auto &def : store::catalogue()) {
            JsonObjectWriter w;
            w.string("name", QString::fromStdString(def.name));
            w.string("folder", QString::fromLatin1(homeName(def.home)));
            w.boolean("single_record", def.singleRecord);
            std::string fields = "[";
            // The comma goes before each element except the first, so no fields give [] and two
            // give [a,b].
            for (std::size_t i = 0; i < def.fields.size(); ++i)
                fields += (i ? "," : "") + fieldJson(def.fields[i]);
            // The list is already JSON text, hence raw instead of string.
            w.raw("fields", fields + "]");
            std::string tags = "[";
            for (std::size_t i = 0; i < def.tags.size(); ++i) {
                JsonObjectWriter tw;
                tw.string("name", QString::fromStdString(def.tags[i].name));
                tw.string("expr", QString::fromStdString(def.tags[i].keyExpr));
                tags += (i ? "," : "") + tw.finish();
            }
            w.raw("tags", tags + "]");
            // The line break in the separator starts each later table on a new line.
            out += (firstTable ? "" : ",\n") + w.finish();
            firstTable = false;
        }
        std::printf("%s]\n", out.c_str());
        return kOk;
    }
};

}  // namespace

std::unique_ptr<Command> tablesCommand()
{
    return std::make_unique<TablesCmd>();
}

}  // namespace cli
