// The practice's appraisers (sharedfiles/appraiserinfo.dbf): in multi-user mode
// also the user accounts. The built-in administrator account is never listed.
#pragma once

#include <QString>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "xbase/error.h"

namespace xbase {
class Table;
}

namespace admin {

// The fields the form edits, in its order, with their captions.
struct AppraiserField {
    const char *field;
    QString caption;
};
const std::vector<AppraiserField> &appraiserFields();

struct Appraiser {
    std::uint32_t recno = 0;
    int id = 0;
    std::map<std::string, QString> text;  // by field name
    bool admin = false;
    QString image, sig;
    bool hasPassword = false;  // the stored hash is never handed out
};

class Appraisers {
public:
    explicit Appraisers(std::filesystem::path sharedFolder) : folder_(std::move(sharedFolder)) {}

    // By name; the "ADMIN" account (any case) left out.
    xbase::Result<std::vector<Appraiser>> list() const;
    // A blank appraiser with the next free id; its record number.
    xbase::Result<std::uint32_t> add() const;
    // Writes the edited fields. A new password (typed twice, the same both times)
    // is stored as a salted hash; an empty one leaves the stored one alone.
    xbase::Status save(const Appraiser &a, const QString &password = {}, const QString &again = {}) const;
    // Deletes the appraiser. The objects of the open appraisal (objects, may be
    // null) that name them get reassignTo, or no appraiser.
    xbase::Status remove(const Appraiser &a, xbase::Table *objects,
                         const std::optional<QString> &reassignTo) const;

private:
    std::filesystem::path folder_;
};

inline const QString kPasswordsDiffer =
    QStringLiteral("The two passwords are not the same, please type them again...");

}  // namespace admin
