// Prospects: possible clients who have asked for an appraisal and have none
// yet, in one shared table. A prospect becomes a new appraisal whose client
// record is filled from it.
#pragma once

#include <QDate>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "xbase/error.h"
#include "xbase/value.h"

namespace platform {
class Clock;
}
namespace xbase {
class Table;
}
namespace appraisals {
struct CreateOptions;
}

namespace prospects {

struct ProspectRow {
    std::uint32_t recno = 0;
    QString firstName, lastName;
};
// Every live prospect, in the table's order.
xbase::Result<std::vector<ProspectRow>> prospectList(xbase::Table &prospect);
// "Add New": an empty prospect, made current.
xbase::Status addProspect(xbase::Table &prospect);
// The first prospect, in last-name order, whose upper-cased last name begins
// with the upper-cased text; nothing when none does.
xbase::Result<std::optional<std::uint32_t>> findProspect(xbase::Table &prospect, const QString &text);
xbase::Status deleteProspect(xbase::Table &prospect, std::uint32_t recno);

// The fields a prospect hands to the client record of a new appraisal (the
// client block's names, so they copy by name).
const std::vector<std::string> &clientFields();
// The current prospect's values of those fields.
xbase::Result<std::map<std::string, xbase::Value>> captureProspect(xbase::Table &prospect);

// The map of the prospect's address: the map service's address with the
// address as its query parameter (never spliced into the path).
QUrl mapUrl(const QString &address1, const QString &city, const QString &state, const QString &zip);

// Creates the appraisal (the same name rules and checks as every new
// appraisal) and fills its client record from the captured prospect: the
// client id is the new name, the start date today (the follow-up date is not
// carried over).
xbase::Status createAppraisalFromProspect(const std::filesystem::path &root, const QString &name,
                                          const appraisals::CreateOptions &options,
                                          const std::map<std::string, xbase::Value> &prospect,
                                          const platform::Clock &clock);

}  // namespace prospects
