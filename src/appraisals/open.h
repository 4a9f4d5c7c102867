// Opening an appraisal: the shared tables and all of the appraisal's own, each
// in its order, and the lookup lists of the drop-downs. Single-user opening is
// exclusive and mends on the way; multi-user opening is shared.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/ui.h"
#include "xbase/table.h"

namespace appraisals {

class OpenAppraisal {
public:
    std::filesystem::path root;  // the root data folder
    QString global;              // folder name of the current appraisal
    bool noadd = false;          // objects may not be added, edited or deleted
    std::map<std::string, std::unique_ptr<xbase::Table>> tables;

    // nullptr when the table is not open.
    xbase::Table *table(const std::string &name) const
    {
        auto it = tables.find(name);
        return it == tables.end() ? nullptr : it->second.get();
    }
    void closeAll() { tables.clear(); }
};

// The appraisal's appraiser in the shared list: the appraiserinfo record whose
// name is preferences.appraiser (trimmed, any case), made current; nullptr when
// there is none.
xbase::Table *findAppraisalAppraiser(const OpenAppraisal &open);

// The object order the preferences ask for: sort key, else own number, else id.
const char *objectOrder(bool useSort, bool useNumber);

// The drop-down lists built after opening.
const QStringList &reportFonts();
const QStringList &valueTypes();
const QStringList &calcValueTypes();

struct OpenResult {
    enum class Outcome {
        Opened,           // as asked, or the Sample appraisal when the asked one was missing
        SharedProblem,    // the shared files are damaged: the program ends
        AppraisalProblem  // the appraisal is damaged: the next start opens Sample; the program ends
    } outcome = Outcome::Opened;
    bool fellBackToSample = false;
};

// Opens `name` below root into `into` (closing what it held). A table held by
// someone else is an error returned as it is: no recovery runs for a passing lock.
// In multi-user mode loginName's appraiserinfo row records a fall-back to Sample.
xbase::Result<OpenResult> openAppraisal(const std::filesystem::path &root, const QString &name,
                                        bool multiUser, platform::Ui &ui, OpenAppraisal &into,
                                        const QString &loginName = {});

// The id the objects of the open appraisal carry in app_id: the client record's
// customerid, or the appraisal's folder name when that is empty.
QString appraisalId(OpenAppraisal &open);

}  // namespace appraisals
