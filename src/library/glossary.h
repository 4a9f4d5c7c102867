// The glossary: the shared library of terms by type (glossarylib,
// glossarylibtype) and each appraisal's own glossary built from it.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui.h"
#include "xbase/error.h"

namespace appraisals {
class OpenAppraisal;
}
namespace xbase {
class Table;
}

namespace library {

// ---- import: a CSV file of type, term and definition per row.
struct GlossaryImport {
    int appended = 0;
    int typesAdded = 0;
    bool headerSkipped = false;
    QStringList problems;  // "Line 7: ...", one per row that was not imported
};
// The file is read whole first: nothing is appended when it cannot be read.
xbase::Result<GlossaryImport> importGlossary(xbase::Table &lib, xbase::Table &types, const QString &file);
// The same from the file's bytes.
xbase::Result<GlossaryImport> importGlossaryBytes(xbase::Table &lib, xbase::Table &types,
                                                  const QByteArray &bytes);
// Every library type not yet in the type list is added (in use); the number added.
xbase::Result<int> addMissingTypes(xbase::Table &lib, xbase::Table &types);
// A type still used by library entries cannot be deleted.
bool typeInUse(xbase::Table &lib, const QString &type);
// The type names, in their order.
QStringList glossaryTypes(xbase::Table &types);
// A library entry (and its type when new).
xbase::Status addToGlossaryLibrary(xbase::Table &lib, xbase::Table &types, const QString &type,
                                   const QString &term, const QString &define);

// ---- the build of an appraisal's glossary.
// The other texts searched besides the objects (the workspace's check boxes,
// shared with the artist/maker page).
struct ExtraTexts {
    bool transmittal = false;
    bool certification = false;
    bool setDetails = false;
    bool coverDocuments = false;
    bool addendumDocuments = false;
    bool comparables = false;
};
// Removes the built entries (hand-made ones stay), then adds every library
// term of a type in use found in the objects and, when asked, the other texts.
// The number of entries the glossary holds afterwards.
xbase::Result<int> buildGlossary(appraisals::OpenAppraisal &open, const ExtraTexts &extra, platform::Ui &ui);

// The texts of the extra areas, merged where the report merges them.
std::vector<QString> extraTexts(appraisals::OpenAppraisal &open, const char *area);

}  // namespace library
